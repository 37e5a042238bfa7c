#include "ui/controls/spinner.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_clock.h"
#include "ui/controls/color_slots.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/pointer_position.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"
#include "util/system/language/jn_language_utility.h"
#include "util/system/language/kw_language_manager.h"

namespace {

constexpr uint32 kSpinnerImage = 0x68963ed6;
constexpr uint32 kSpinnerFont = 0x68963c4c;

} // namespace

cIKWUnknown* cKWWinSpinner::CreateNewObject() {
    return static_cast<cIKWWinSpinnerControl*>(new cKWWinSpinner);
}

cKWWinSpinner::cKWWinSpinner() = default;

cKWWinSpinner::~cKWWinSpinner() {
    cKWWinSpinner::Shutdown();
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
}

bool cKWWinSpinner::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kISpinner) {
        *out = static_cast<cIKWWinSpinnerControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- Value, range and caption ----

bool cKWWinSpinner::SetValue(int32 value) {
    // Raised to the minimum, then lowered to the maximum: an inverted range keeps the maximum.
    value = std::min(std::max(value, mMinimum), mMaximum);
    if (value == mValue)
        return true;
    mValue = value;
    update_caption();
    SendMsg(GetNotificationTarget(), kValueChanged, GetID(), nKWWinMsg::Word(value), 0);
    return true;
}

bool cKWWinSpinner::SetMinMax(int32 minimum, int32 maximum) {
    mMinimum = minimum;
    mMaximum = maximum;
    return true;
}

bool cKWWinSpinner::GetMinMax(int32& minimum, int32& maximum) {
    minimum = mMinimum;
    maximum = mMaximum;
    return true;
}

bool cKWWinSpinner::SetStepSize(int32 step) {
    mStep = step;
    return true;
}

void cKWWinSpinner::step(int32 part) {
    const int64 next = int64(mValue) + (part == kPartIncrease ? int64(mStep) : -int64(mStep));
    SetValue(int32(std::clamp<int64>(next, INT32_MIN, INT32_MAX)));
}

void cKWWinSpinner::update_caption() {
    if (!GetSpinnerFlag(kFlagNumber))
        return;
    cJNString caption;
    bool made = false;
    if (GetSpinnerFlag(kFlagGrouped | kFlagMoney))
        if (cIKWLanguageManager* languages = JN::LM())
            if (cIKWLanguageUtility* utility = languages->GetLanguageUtility(0))
                made = GetSpinnerFlag(kFlagGrouped) ? utility->MakeNumberString(mValue, caption)
                                                    : utility->MakeMoneyString(mValue, caption, nullptr);
    if (!made) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", int(mValue));
        caption = digits;
    }
    cKWWin::SetCaption(caption);
    InvalidateSelfAndParents();
}

// ---- Type and flags ----

bool cKWWinSpinner::SetSpinnerType(uint32 type) {
    if (type > kTypeTextRight)
        return false;
    if (type != kTypeButtons && mpFont == nullptr)
        SetFontStyle(mFontStyle);
    mType = type;
    reapply_area();
    return true;
}

bool cKWWinSpinner::GetSpinnerType(uint32& type) {
    type = mType;
    return true;
}

bool cKWWinSpinner::SetSpinnerFlag(uint32 flag, bool on) {
    const uint32 before = mSpinFlags;
    mSpinFlags = on ? mSpinFlags | flag : mSpinFlags & ~flag;
    if (on && (flag & kFlagGrouped) != 0)
        mSpinFlags &= ~uint32(kFlagMoney);
    else if (on && (flag & kFlagMoney) != 0)
        mSpinFlags &= ~uint32(kFlagGrouped);
    const uint32 changed = before ^ mSpinFlags;
    if ((changed & kFlagImageArea) != 0) {
        recalc_button_size();
        reapply_area();
    }
    if ((changed & (kFlagOutline | kFlagFill)) != 0)
        InvalidateSelfAndParents();
    if ((changed & (kFlagNumber | kFlagGrouped | kFlagMoney)) != 0)
        update_caption();
    return true;
}

// ---- Image and font ----

void cKWWinSpinner::recalc_button_size() {
    if (mpImage == nullptr)
        return;
    cJNRect used = mImageArea;
    if (!GetSpinnerFlag(kFlagImageArea))
        mpImage->GetBufferArea(used);
    mButtonW = used.Width() / 4;
    mButtonH = used.Height() / 2;
    mImageX = uint16(std::max(used.left, 0));
    mImageY = uint16(std::max(used.top, 0));
}

void cKWWinSpinner::reapply_area() {
    SetArea(mArea.left, mArea.top, mArea.right, mArea.bottom);
}

bool cKWWinSpinner::SetImage(cIKWBuffer* image, const cJNRect* area) {
    nKWControls::ExchangeRef(mpImage, image);
    if (area != nullptr) {
        mSpinFlags |= kFlagImageArea;
        mImageArea = *area;
    } else {
        mSpinFlags &= ~uint32(kFlagImageArea);
    }
    recalc_button_size();
    reapply_area();
    return true;
}

bool cKWWinSpinner::SetButtonImage(cIKWBuffer* image) {
    nKWControls::ExchangeRef(mpImage, image);
    recalc_button_size();
    reapply_area();
    return true;
}

bool cKWWinSpinner::SetButtonImageArea(const cJNRect& area) {
    mImageArea = area;
    recalc_button_size();
    reapply_area();
    return true;
}

bool cKWWinSpinner::GetButtonImageArea(cJNRect& area) {
    area = mImageArea;
    return true;
}

bool cKWWinSpinner::SetFont(cIKWFont* font) {
    if (font == mpFont)
        return true;
    nKWControls::ExchangeRef(mpFont, font);
    if (mpFont != nullptr)
        mTextHeight = uint16(std::min<uint32>(mpFont->CharHeight(nullptr, 0), 0xffff));
    reapply_area();
    return true;
}

bool cKWWinSpinner::SetFontStyle(uint32 id) {
    mFontStyle = id;
    if (!GetFlag(kWinFlagInit))
        return true;
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        if (cIKWFont* font = wcm->SystemFont(id))
            SetFont(font);
    return true;
}

// ---- Colours, alignment, gutters ----

bool cKWWinSpinner::SetFontColor(uint32 index, cJNColor color) {
    return nKWControls::SetColorSlot(*this, mFontColors, index, color.value);
}

bool cKWWinSpinner::SetFontColor(uint32 index, uint32 color) {
    return SetFontColor(index, cJNColor(ConvertNativeToPackedRGB(color)));
}

bool cKWWinSpinner::GetFontColor(uint32 index, cJNColor& color) {
    if (index > 2 || mFontColors[index] == kUnsetColor)
        return false;
    color = cJNColor(mFontColors[index]);
    return true;
}

bool cKWWinSpinner::GetFontColor(uint32 index, uint32& color) {
    cJNColor packed;
    if (!GetFontColor(index, packed))
        return false;
    color = ConvertPackedRGBToNative(packed.value);
    return true;
}

bool cKWWinSpinner::ClearFontColor(uint32 index) {
    if (index > 2)
        return false;
    mFontColors[index] = kUnsetColor;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSpinner::SetTextAlignment(uint32 alignment) {
    if (alignment > 2)
        return false;
    mAlignment = uint8(alignment);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSpinner::GetTextAlignment(uint32& alignment) {
    alignment = mAlignment;
    return true;
}

bool cKWWinSpinner::SetGutters(uint8 x, uint8 y) {
    mGutterX = x;
    mGutterY = y;
    reapply_area();
    return true;
}

bool cKWWinSpinner::GetGutters(int32& x, int32& y) {
    x = mGutterX;
    y = mGutterY;
    return true;
}

bool cKWWinSpinner::SetOutlineColors(uint32 left, uint32 top, uint32 right, uint32 bottom) {
    const uint32 colors[4] = {left, top, right, bottom};
    for (uint32 i = 0; i < 4; ++i)
        mOutlineColors[i] = ConvertNativeToPackedRGB(colors[i]);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSpinner::GetOutlineColors(uint32& left, uint32& top, uint32& right, uint32& bottom) {
    left = ConvertPackedRGBToNative(mOutlineColors[0]);
    top = ConvertPackedRGBToNative(mOutlineColors[1]);
    right = ConvertPackedRGBToNative(mOutlineColors[2]);
    bottom = ConvertPackedRGBToNative(mOutlineColors[3]);
    return true;
}

bool cKWWinSpinner::SetOutlineColor(uint32 index, cJNColor color) {
    if (index > 3)
        return false;
    mOutlineColors[index] = color.value;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSpinner::GetOutlineColor(uint32 index, cJNColor& color) {
    if (index > 3)
        return false;
    color = cJNColor(mOutlineColors[index]);
    return true;
}

// ---- Area and life cycle ----

bool cKWWinSpinner::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    // A script may give any corners: the sizes and the far corner stay in the int32 range.
    int32 w = JNSaturateToInt32(int64(right) - left), h = JNSaturateToInt32(int64(bottom) - top);
    const int32 t = mTextHeight;
    const bool text = mType != kTypeButtons;
    if (mpImage != nullptr) {
        if (text) {
            w = std::max(w, mButtonW + 2 * mGutterX);
            h = std::max({h, t + 2 * mGutterY, 2 * mButtonH});
        } else {
            w = std::max(w, mButtonW);
            h = std::max(h, 2 * mButtonH);
        }
    } else if (text) {
        h = std::max(h, t + 2 * mGutterY);
        w = std::max(w, 8 + 2 * mGutterX);
        mButtonH = h / 2;
        mButtonW = std::clamp(h / 2, 8, 16);
    } else {
        w = std::max(w, 8);
        h = std::max(h, 8);
        mButtonH = h / 2;
        mButtonW = w;
    }
    const cJNRect next(left, top, JNSaturateToInt32(int64(left) + w), JNSaturateToInt32(int64(top) + h));
    if (next == mArea)
        return true;
    const bool done = cKWWin::SetArea(next.left, next.top, next.right, next.bottom);
    InvalidateSelfAndParents();
    return done;
}

bool cKWWinSpinner::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (mType > kTypeTextRight)
        return false;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (mpImage == nullptr && wcm != nullptr)
        SetImage(wcm->SystemBMP(kSpinnerImage), nullptr);
    if (mpFont == nullptr && wcm != nullptr && mType != kTypeButtons) {
        cIKWFont* font = wcm->SystemFont(mFontStyle);
        SetFont(font != nullptr ? font : wcm->SystemFont(kSpinnerFont));
    }
    if (GetW() < 1 || GetH() < 1)
        SetSize(std::max(GetW(), 1), std::max(GetH(), 1));
    update_caption();
    return cKWWin::Init();
}

bool cKWWinSpinner::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    HideWindow();
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
    return cKWWin::Shutdown();
}

// ---- Painting ----

bool cKWWinSpinner::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect a = mAreaToDrawTo;
    const int32 x0 = a.left, y0 = a.top, W = GetW(), H = GetH();
    const int32 bw = mButtonW, bh = mButtonH;
    int32 buttonsX = x0;
    cJNRect field;
    if (mType == kTypeTextLeft) {
        buttonsX = x0 + W - bw;
        field = cJNRect(x0, y0, x0 + W - bw - mGutterX, a.bottom);
    } else if (mType == kTypeTextRight) {
        field = cJNRect(x0 + bw + mGutterX, y0, a.right, a.bottom);
    }
    if (mType != kTypeButtons) {
        if (GetSpinnerFlag(kFlagOutline)) {
            auto edge = [&](uint32 i, int32 x1, int32 y1, int32 x2, int32 y2) {
                context->SetColor(0xff000000u | mOutlineColors[i]);
                context->Line(x1, y1, x2, y2);
            };
            edge(0, field.left, field.top, field.left, field.bottom - 1);
            edge(1, field.left, field.top, field.right - 1, field.top);
            edge(2, field.right - 1, field.top, field.right - 1, field.bottom - 1);
            edge(3, field.left, field.bottom - 1, field.right - 1, field.bottom - 1);
            field = cJNRect(field.left + 1, field.top + 1, field.right - 1, field.bottom - 1);
        }
        if (GetSpinnerFlag(kFlagFill)) {
            context->SetColor(0xff000000u | GetFillColorRGB());
            context->Fill(field);
        }
    }
    const bool enabled = IsEnabled();
    auto column = [&](int32 part) {
        if (!enabled)
            return 0;
        if (mHovered == part)
            return mPressed == part ? 2 : mPressed == kPartNone ? 3 : 1;
        return 1;
    };
    if (mpImage != nullptr) {
        for (int32 part : {kPartIncrease, kPartDecrease}) {
            const int32 half = part == kPartIncrease ? y0 : y0 + H / 2;
            const int32 y = half + (H / 2 - bh) / 2;
            const int32 sx = mImageX + column(part) * bw, sy = mImageY + (part == kPartIncrease ? 0 : bh);
            context->Blt(mpImage, cJNRect(sx, sy, sx + bw, sy + bh),
                         cJNRect(buttonsX, y, buttonsX + bw, y + bh));
        }
    } else {
        const bool upSunk = mPressed == kPartIncrease && mHovered == kPartIncrease;
        const bool downSunk = mPressed == kPartDecrease && mHovered == kPartDecrease;
        gfx2d::JNDrawRaisedRect(context, cJNRect(buttonsX, y0, buttonsX + bw, y0 + bh), mFlatColor, !upSunk,
                                true);
        gfx2d::JNDrawRaisedRect(context, cJNRect(buttonsX, y0 + bh, buttonsX + bw, a.bottom), mFlatColor,
                                !downSunk, true);
    }
    if (mpFont != nullptr && mType != kTypeButtons && mCaption.Strlen() != 0) {
        const uint32 index = !enabled ? 2 : mHovered != kPartNone ? 1 : 0;
        const uint32 color = mFontColors[index] == kUnsetColor ? cIKWFont::kFontColor
                                                               : ConvertPackedRGBToNative(mFontColors[index]);
        const int32 top = y0 + (H - mTextHeight) / 2;
        const cJNRect box(field.left + mGutterX, top, field.right - mGutterX, top + mTextHeight);
        mpFont->DrawTextParagraph(GetBufferToDrawTo(), box, mCaption.Data(), mCaption.Strlen(), mAlignment,
                                  color, cIKWFont::kNoBackground, nullptr, nullptr);
    }
    // The repeat rides on painting while a button is held under the pointer. Which button is
    // under it is asked of the pointer as it is now: the spinner may have moved from under a
    // pointer that stayed still (its owner laying out again as the value changes), and no mouse
    // move told it so. A change counts as the pointer's own move would.
    if (mPressed != kPartNone && KWAmCapturing()) {
        int32 x = 0, y = 0;
        if (nKWControls::PointerPosition(this, x, y)) {
            const int32 hovered = PartAt(x, y);
            if (hovered != mHovered) {
                mHovered = hovered;
                mRepeatDelay = kFirstDelay;
                mRepeatStart = nKWWinHost::NowMilliseconds();
            }
        }
    }
    if (mPressed != kPartNone && mPressed == mHovered) {
        const uint32 now = nKWWinHost::NowMilliseconds();
        if (now - mRepeatStart > mRepeatDelay) {
            step(mPressed);
            if (mRepeatDelay > 50)
                mRepeatDelay -= 50;
            mRepeatStart = now;
        }
        InvalidateSelfAndParents();
    }
    return true;
}

// ---- Input ----

int32 cKWWinSpinner::PartAt(int32 x, int32 y) {
    const int32 W = GetW(), H = GetH();
    if (x < 0 || y < 0 || x >= W || y >= H)
        return kPartNone;
    if (mType == kTypeTextLeft && x < W - mButtonW)
        return kPartNone;
    if (mType == kTypeTextRight && x >= mButtonW)
        return kPartNone;
    return y < H / 2 ? kPartIncrease : kPartDecrease;
}

bool cKWWinSpinner::KWOnMouseDownL(int32 x, int32 y, uint32) {
    mPressed = PartAt(x, y);
    mRepeatDelay = kFirstDelay;
    mRepeatStart = nKWWinHost::NowMilliseconds();
    // A press with no move before it (the spinner came up under a pointer standing still) finds
    // the pointer neither seen nor held: a held button keeps the pointer, so that its release is
    // heard wherever it comes up, before the step that the owner may answer by closing the spinner.
    if (mPressed != kPartNone) {
        mHovered = mPressed;
        if (!KWAmCapturing())
            KWSetCapture();
    }
    if (mPressed != kPartNone)
        step(mPressed);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSpinner::KWOnMouseMove(int32 x, int32 y, uint32) {
    const int32 hovered = PartAt(x, y);
    if (hovered == mHovered)
        return true;
    mHovered = hovered;
    if (mPressed != kPartNone) {
        mRepeatDelay = kFirstDelay;
        mRepeatStart = nKWWinHost::NowMilliseconds();
    } else if (hovered != kPartNone) {
        KWSetCapture();
    } else {
        KWReleaseCapture();
    }
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSpinner::KWOnMouseUpL(int32 x, int32 y, uint32) {
    mRepeatDelay = kFirstDelay;
    mPressed = kPartNone;
    if (PartAt(x, y) == kPartNone && KWAmCapturing())
        KWReleaseCapture();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSpinner::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    if (next == static_cast<cIKWWin*>(this))
        return true;
    mPressed = kPartNone;
    // Without the capture the spinner no longer follows the pointer: the part it last saw under
    // it is forgotten, so that the next move over a button takes the capture again. Kept, the next
    // press would be held without the capture, its release missed wherever it came up, and the
    // button would repeat once the pointer passed over it again.
    mHovered = kPartNone;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinSpinner::KWOnKeyDown(uint32 key, uint32 flags) {
    switch (key) {
    case 38:
        step(kPartIncrease);
        return true;
    case 40:
        step(kPartDecrease);
        return true;
    case 36:
        SetValue(mMinimum);
        return true;
    case 35:
        SetValue(mMaximum);
        return true;
    default:
        return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
    }
}

bool cKWWinSpinner::KWOnKeyUp(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
}
