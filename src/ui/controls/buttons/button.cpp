#include "ui/controls/buttons/button.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "framework/messages/kw_message.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/color_slots.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/controls_host.h"
#include "ui/controls/tool_tip_info.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kBtnDefaultFont = 0x68963c4c;
constexpr uint32 kBtnCaptionFont = 0x68963c54;
constexpr uint32 kBtnStripImage = 0xe8963ef1;
constexpr int32 kBtnUnbounded = 0x7fffffff;

int16 Clamp16(int64 v) {
    return int16(std::clamp<int64>(v, INT16_MIN, INT16_MAX));
}

} // namespace

cIKWUnknown* cKWWinBtn::CreateNewObject() {
    return static_cast<cIKWWin*>(new cKWWinBtn);
}

cKWWinBtn::cKWWinBtn() {
    mFlags &= ~uint32(kWinFlagSortable);
    cKWWin::SetFillColor(cJNColor(0xffc0c0c0u));
}

cKWWinBtn::~cKWWinBtn() {
    cKWWinBtn::Shutdown();
    mFlashTimer.Stop();
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
}

bool cKWWinBtn::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kIButton) {
        *out = static_cast<cIKWWinBtnControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- Flags, style and image ----

bool cKWWinBtn::SetBtnFlag(uint32 mask, bool on) {
    const uint32 next = on ? mBtnFlags | mask : mBtnFlags & ~mask;
    if (next == mBtnFlags)
        return true;
    mBtnFlags = next;
    switch (mask) {
    case kFlagOn:
        post(kOnChanged, on ? 1 : 0);
        on_layout(GetW(), GetH());
        break;
    case kFlagPressed:
        post(kPressedChanged, on ? 1 : 0);
        on_layout(GetW(), GetH());
        break;
    case kFlagHovered:
        post(kHoverChanged, on ? 1 : 0);
        on_layout(GetW(), GetH());
        break;
    case kFlagCaption:
    case kFlagAutoSize:
    case kFlagWrapCaption:
        on_layout(GetW(), GetH());
        break;
    case kFlagStateless:
        InvalidateSelfAndParents();
        break;
    default:
        break;
    }
    return true;
}

bool cKWWinBtn::SetStyle(uint32 style, cIKWBuffer* image, const cJNRect* strip) {
    if (style == 0)
        return false;
    mStyle = style;
    if (style == kStyleLabel) {
        mStripKind = 0;
        return true;
    }
    int32 frames = 0;
    if (style == kStylePush || style == kStyleToggle) {
        mStripKind = 1;
        frames = 4;
    } else if (style == kStyleCheck) {
        mStripKind = 2;
        frames = 8;
        SetBtnFlag(kFlagShiftCaption, false);
    } else {
        return false;
    }
    nKWControls::ExchangeRef(mpImage, image);
    if (strip != nullptr) {
        // A script's strip may span the whole int32 range: the first frame's right edge lies
        // between the strip's edges.
        mFrame = cJNRect(strip->left, strip->top,
                         int32(strip->left + (int64(strip->right) - strip->left) / frames), strip->bottom);
    } else if (image != nullptr) {
        mFrame = cJNRect(0, 0, int32(image->Width()) / frames, int32(image->Height()));
    } else {
        mStripKind = 0;
        mCurrentFrame = -1;
        return false;
    }
    return on_layout(GetW(), GetH());
}

bool cKWWinBtn::SetButtonStyle(uint32 style) {
    const int32 frames = mStyle == kStyleCheck ? 8 : mStyle == kStylePush || mStyle == kStyleToggle ? 4 : 1;
    const cJNRect strip(mFrame.left, mFrame.top,
                        JNSaturateToInt32(mFrame.left + int64(mFrame.Width()) * frames), mFrame.bottom);
    const bool done = SetStyle(style, mpImage, &strip);
    InvalidateSelfAndParents();
    return done;
}

bool cKWWinBtn::GetImageArea(cJNRect& frame) {
    frame = mFrame;
    return true;
}

bool cKWWinBtn::SetBuffer(cIKWBuffer* image) {
    const bool done = SetStyle(mStyle, image, nullptr);
    InvalidateSelfAndParents();
    return done;
}

bool cKWWinBtn::GetBuffer(cIKWBuffer*& image) {
    image = mpImage;
    return true;
}

// ---- Font and colours ----

bool cKWWinBtn::SetFont(cIKWFont* font) {
    if (font == mpFont)
        return true;
    nKWControls::ExchangeRef(mpFont, font);
    if (mpFont != nullptr) {
        for (uint32 i = 0; i < 6; ++i)
            if (mFontColors[i] == kUnsetColor)
                mFontColors[i] = i % 2 == 0 ? mpFont->GetFontColor() : mpFont->GetFontBackgroundColor();
    }
    on_layout(GetW(), GetH());
    return true;
}

bool cKWWinBtn::SetFontStyle(uint32 id) {
    mFontStyle = id;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (wcm == nullptr || (!GetFlag(kWinFlagInit) && mpFont == nullptr))
        return true;
    // A style the manager has no font for keeps the font the button has.
    if (cIKWFont* font = wcm->SystemFont(id != 0 ? id : kBtnDefaultFont))
        SetFont(font);
    return true;
}

bool cKWWinBtn::SetFontColor(uint32 index, uint32 color) {
    return nKWControls::SetColorSlot(*this, mFontColors, index, color);
}

bool cKWWinBtn::GetFontColor(uint32 index, uint32& color) {
    return nKWControls::GetColorSlot(mFontColors, index, kUnsetColor, color);
}

bool cKWWinBtn::GetFontColor(uint32 index, cJNColor& color) {
    uint32 native = 0;
    if (!GetFontColor(index, native))
        return false;
    color = cJNColor(ConvertNativeToPackedRGB(native));
    return true;
}

bool cKWWinBtn::SetCaptionStyle(uint32 style) {
    mCaptionStyle = int32(style);
    if (style == 0)
        mJustification = 1;
    else if (style == 1)
        mJustification = 0;
    else if (style == 2)
        mJustification = 2;
    on_layout(GetW(), GetH());
    return true;
}

bool cKWWinBtn::GetCaptionStyle(uint32& style) {
    style = uint32(mCaptionStyle);
    return true;
}

bool cKWWinBtn::SetGutters(uint8 left, uint8 top, uint8 right, uint8 bottom) {
    mGutters[0] = left;
    mGutters[1] = top;
    mGutters[2] = right;
    mGutters[3] = bottom;
    on_layout(GetW(), GetH());
    return true;
}

bool cKWWinBtn::GetGutters(int32& left, int32& top) {
    left = mGutters[0];
    top = mGutters[1];
    return true;
}

bool cKWWinBtn::GetGutters(int32& left, int32& top, int32& right, int32& bottom) {
    left = mGutters[0];
    top = mGutters[1];
    right = mGutters[2];
    bottom = mGutters[3];
    return true;
}

// ---- Size ----

bool cKWWinBtn::GetMinMaxInfo(cJNRect& limits) {
    const int32 a = mTextW + mGutters[0] + mGutters[2];
    const int32 b = mTextH + mGutters[1] + mGutters[3];
    const int32 fw = mFrame.Width(), fh = mFrame.Height();
    const bool caption = GetBtnFlag(kFlagCaption);
    auto bound = [](int32 v) { return v < 1 ? kBtnUnbounded : v; };
    if (mStyle == kStyleLabel) {
        limits = cJNRect(a, b, kBtnUnbounded, kBtnUnbounded);
    } else if (mStyle == kStyleCheck) {
        if (!caption) {
            limits = cJNRect(fw, fh, bound(fw), bound(fh));
        } else {
            const int32 h = std::max(fh, b);
            limits = cJNRect(a + fw, h, kBtnUnbounded, bound(h));
        }
    } else if (mStyle == kStylePush || mStyle == kStyleToggle) {
        if (caption)
            limits = cJNRect(GetBtnFlag(kFlagWrapCaption) ? GetW() : std::max(a, fw), std::max(b, fh),
                             kBtnUnbounded, kBtnUnbounded);
        else
            limits = cJNRect(fw, fh, kBtnUnbounded, kBtnUnbounded);
    } else {
        int32 w = 0, h = 0;
        if (mpImage != nullptr) {
            w = fw;
            h = fh;
            if (caption) {
                w = std::max<int32>(w, mTextW);
                h = std::max<int32>(h, mTextH);
            }
        } else if (caption) {
            w = mTextW;
            h = mTextH;
        } else {
            w = GetW();
            h = GetH();
        }
        limits = cJNRect(w, h, bound(w), bound(h));
    }
    return true;
}

bool cKWWinBtn::FitSizeToContent() {
    cJNRect limits;
    if (!GetMinMaxInfo(limits) || (limits.left == 0 && limits.top == 0))
        return true;
    return SetSize(limits.left, limits.top);
}

bool cKWWinBtn::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    // A script may give any corners: the sizes and the far corner stay in the int32 range.
    const int32 width = JNSaturateToInt32(std::max<int64>(int64(right) - left, 0));
    const int32 height = JNSaturateToInt32(std::max<int64>(int64(bottom) - top, 0));
    cKWWin::SetArea(left, top, JNSaturateToInt32(int64(left) + width),
                    JNSaturateToInt32(int64(top) + height));
    return on_layout(width, height);
}

bool cKWWinBtn::SetCaption(const cIKWString& caption) {
    cKWWin::SetCaption(caption);
    if (mCaption.Strlen() != 0)
        mBtnFlags |= kFlagCaption;
    else
        mBtnFlags &= ~uint32(kFlagCaption);
    return on_layout(GetW(), GetH());
}

void cKWWinBtn::SetKeyEquivalent(uint32 key) {
    cKWWin::SetKeyEquivalent(key);
    const cJNString caption(mCaption);
    SetCaption(caption);
}

uint32 cKWWinBtn::SetFlag(uint32 flag, bool on) {
    const uint32 result = cKWWin::SetFlag(flag, on);
    // A button hidden or disabled under the pointer is told of no leave until the pointer moves:
    // its tip, which may be one kept until stopped, goes with it now.
    if (!on && (flag == kWinFlagEnabled || flag == kWinFlagVisible))
        hide_tip();
    if (flag == kWinFlagEnabled)
        on_layout(GetW(), GetH());
    if (flag == kWinFlagEnabled || flag == kWinFlagVisible)
        InvalidateSelfAndParents();
    return result;
}

// ---- Layout ----

int32 cKWWinBtn::strip_frame() const {
    const bool enabled = (mFlags & kWinFlagEnabled) != 0;
    const bool lit = (mFlashCount & 1) != 0;
    const bool pressed = (mBtnFlags & kFlagPressed) != 0;
    const bool hovered = (mBtnFlags & kFlagHovered) != 0;
    const bool on = (mBtnFlags & kFlagOn) != 0;
    if (mStripKind == 1) {
        if (!enabled)
            return 0;
        if (lit)
            return 3;
        if (pressed || (mStyle == kStyleToggle && on))
            return 2;
        return hovered ? 3 : 1;
    }
    if (!enabled)
        return on ? 6 : 7;
    if (lit || (!pressed && hovered))
        return on ? 2 : 3;
    if (pressed)
        return on ? 4 : 5;
    return on ? 0 : 1;
}

bool cKWWinBtn::on_layout(int32 width, int32 height) {
    InvalidateSelfAndParents();
    update_text_size();
    const int32 fw = mFrame.Width(), fh = mFrame.Height();
    cJNRect box(mGutters[0], mGutters[1], width - mGutters[2], height - mGutters[3]);
    mCurrentFrame = -1;
    if (mStripKind == 1) {
        mCurrentFrame = strip_frame();
        mSourceX = JNSaturateToInt32(mFrame.left + int64(mCurrentFrame) * fw);
        mImageX = mImageY = 0;
    } else if (mStripKind == 2) {
        mCurrentFrame = strip_frame();
        mSourceX = JNSaturateToInt32(mFrame.left + int64(mCurrentFrame) * fw);
        if (mCaptionStyle < 0 || mCaptionStyle > 2)
            return false;
        mImageX = mCaptionStyle == 1 ? JNSaturateToInt32(int64(width) - fw) : 0;
        mImageY = JNSaturateToInt32((int64(height) - fh) / 2);
        const int32 x = mCaptionStyle == 1 ? mGutters[0] : fw + mGutters[0];
        box = cJNRect(x, mGutters[1], x + mTextW, mGutters[1] + mTextH);
    }
    if (GetBtnFlag(kFlagCaption))
        update_text_pos(box);
    return true;
}

void cKWWinBtn::update_text_size() {
    if (mpFont == nullptr) {
        if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
            cIKWFont* font = mFontStyle != 0 ? wcm->SystemFont(mFontStyle) : nullptr;
            if (font == nullptr)
                font = wcm->SystemFont(kBtnCaptionFont);
            if (font == nullptr)
                font = wcm->SystemFont(kBtnDefaultFont);
            // Held without taking the font's colours: the unset colours stay unset.
            nKWControls::ExchangeRef(mpFont, font);
        }
    }
    mTextW = mTextH = 0;
    if (mpFont == nullptr || !GetBtnFlag(kFlagCaption))
        return;
    const char* text = mCaption.Data();
    const uint32 length = mCaption.Strlen();
    cJNRect area;
    if (!GetBtnFlag(kFlagWrapCaption)) {
        if (mpFont->TextArea(text, length, area)) {
            mTextW = Clamp16(area.Width());
            mTextH = Clamp16(area.Height());
        }
        return;
    }
    int64 available = int64(GetW()) - mGutters[0] - mGutters[2];
    if (mStyle == kStyleCheck)
        available -= mFrame.Width();
    const uint32 lines = mpFont->CalculateNumberOfLines(text, length, uint32(std::max<int64>(available, 0)));
    // The paragraph steps down by the line height (the character height and the font's line
    // spacing): measured by the character height alone, a font with line spacing had its last
    // lines fall below the box and go undrawn.
    const int32 lineHeight = mpFont->GetLineHeight();
    const int64 height = int64(lines) * (lineHeight > 0 ? lineHeight : int32(mpFont->CharHeight(nullptr, 0)));
    mTextH = Clamp16(height);
    if (lines == 1) {
        if (mpFont->TextArea(text, length, area))
            mTextW = Clamp16(area.Width());
    } else {
        mTextW = Clamp16(mpFont->CalculateWidthOfLines(text, length, uint32(std::max<int64>(height, 0))));
    }
}

void cKWWinBtn::update_text_pos(const cJNRect& box) {
    switch (mCaptionStyle) {
    case 1:
        mTextX = Clamp16(box.left);
        break;
    case 2:
        mTextX = Clamp16(int64(box.right) - mTextW);
        break;
    case 0:
        mTextX = Clamp16(box.left + (int64(box.Width()) - mTextW) / 2);
        break;
    default:
        mTextX = mTextY = 0;
        return;
    }
    mTextY = Clamp16(box.top + (int64(box.Height()) - mTextH) / 2);
}

// ---- Painting ----

bool cKWWinBtn::KWPaint() {
    const cJNRect area = mAreaToDrawTo;
    if (mpImage != nullptr && mStripKind != 0)
        btn_paint_bmp(area);
    else
        btn_paint_flat(area);
    if (GetBtnFlag(kFlagCaption))
        btn_paint_label(area);
    if (ShowsKeyboardFocus())
        btn_paint_focus(area);
    return true;
}

void cKWWinBtn::btn_paint_bmp(const cJNRect& area) {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return;
    const int32 fw = mFrame.Width(), fh = mFrame.Height();
    const cJNRect source(mSourceX, mFrame.top, mSourceX + fw, mFrame.top + fh);
    // Frames may be partly transparent (round marks over the panel): each pixel is blended by its
    // own alpha (white modulation keeps the colours).
    context->SetColor(0xffffffffu);
    context->SetBltModulate(true);
    context->SetAlphaBlend(1);
    if ((GetBtnFlag(kFlagAutoSize) && !GetBtnFlag(kFlagCaption)) || GetW() == fw || mStyle == kStyleCheck) {
        const int32 x = area.left + mImageX, y = area.top + mImageY;
        context->Blt(mpImage, source, cJNRect(x, y, x + fw, y + fh));
    } else {
        const cJNRect cell(mSourceX, mFrame.top, mSourceX + fw / 3, mFrame.top + fh / 3);
        gfx2d::JNDrawBltEdge(context, mpImage, cell, area, true);
    }
    context->SetAlphaBlend(0);
    context->SetBltModulate(false);
}

void cKWWinBtn::btn_paint_flat(const cJNRect& area) {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr || GetBtnFlag(kFlagNoFill))
        return;
    const bool pressed = GetBtnFlag(kFlagPressed);
    bool raised = true;
    if (mStyle == kStylePush)
        raised = !pressed;
    else if (mStyle == kStyleToggle || mStyle == kStyleCheck)
        raised = !pressed && !GetBtnFlag(kFlagOn);
    gfx2d::JNDrawRaisedRect(context, area, GetFillColorRGB() & 0xffffffu, raised, true);
    if (GetBtnFlag(kFlagHovered))
        gfx2d::JNDrawRectangleOutline(
            context, cJNRect(area.left + 1, area.top + 1, area.right - 2, area.bottom - 2), 0xffffffffu, 1);
}

uint32 cKWWinBtn::caption_color() {
    uint32 text = mFontColors[kColorNormal];
    if ((mFlags & kWinFlagEnabled) == 0)
        text = mFontColors[kColorDisabled];
    else if (GetBtnFlag(kFlagHovered))
        text = mFontColors[kColorHover];
    if (text == kUnsetColor && mpFont != nullptr)
        text = mpFont->GetFontColor();
    return text == kUnsetColor ? 0xff000000u : 0xff000000u | text;
}

// The keyboard's place, as Tab left it: a one-pixel frame in the caption's colour around the
// caption of a check box, or three pixels inside the edge of a push button (on the edge itself of
// a button too small for that).
void cKWWinBtn::btn_paint_focus(const cJNRect& area) {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return;
    cJNRect frame(area.left + 3, area.top + 3, area.right - 4, area.bottom - 4);
    if (mStyle == kStyleCheck && GetBtnFlag(kFlagCaption) && mTextW > 0)
        frame =
            cJNRect(std::max(area.left, area.left + mTextX - 2), std::max(area.top, area.top + mTextY - 1),
                    std::min(area.right - 1, area.left + mTextX + mTextW + 1),
                    std::min(area.bottom - 1, area.top + mTextY + mTextH));
    if (frame.right <= frame.left || frame.bottom <= frame.top)
        frame = cJNRect(area.left, area.top, area.right - 1, area.bottom - 1);
    gfx2d::JNDrawRectangleOutline(context, frame, caption_color(), 1);
}

void cKWWinBtn::btn_paint_label(const cJNRect& area) {
    if (mpFont == nullptr || mCaption.Strlen() == 0)
        return;
    uint32 text = mFontColors[kColorNormal], back = mFontColors[kColorNormalBack];
    if (!IsEnabled()) {
        text = mFontColors[kColorDisabled];
        back = mFontColors[kColorDisabledBack];
    } else if (GetBtnFlag(kFlagHovered)) {
        text = mFontColors[kColorHover];
        back = mFontColors[kColorHoverBack];
    }
    const int32 shift = GetBtnFlag(kFlagShiftCaption) && GetBtnFlag(kFlagPressed) ? 1 : 0;
    const int32 x = area.left + mTextX + shift, y = area.top + mTextY + shift;
    if (GetBtnFlag(kFlagWrapCaption)) {
        const cJNRect box(x, std::max(y, area.top), x + mTextW, y + mTextH);
        mpFont->DrawTextParagraph(GetBufferToDrawTo(), box, mCaption.Data(), mCaption.Strlen(),
                                  mJustification, text, back, &area, nullptr);
    } else {
        mpFont->DrawTextLine(GetBufferToDrawTo(), x, y, mCaption.Data(), mCaption.Strlen(), text, back, &area,
                             nullptr);
    }
}

// ---- Life cycle ----

bool cKWWinBtn::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (GetBtnFlag(kFlagCaption) && mpFont == nullptr && wcm != nullptr)
        SetFont(wcm->SystemFont(mFontStyle != 0 ? mFontStyle : kBtnDefaultFont));
    if (mStyle == 0) {
        cIKWBuffer* strip = wcm != nullptr ? wcm->SystemBMP(kBtnStripImage) : nullptr;
        if (strip != nullptr) {
            cJNRect whole;
            strip->GetBufferArea(whole);
            SetStyle(kStylePush, strip, &whole);
        } else {
            SetStyle(kStylePush, nullptr, nullptr);
        }
    }
    if (GetBtnFlag(kFlagAutoSize))
        FitSizeToContent();
    if (wcm != nullptr)
        for (uint32 kind = 0; kind < 3; ++kind)
            if (mSounds[kind] == 0)
                mSounds[kind] = wcm->SystemSndID(kind);
    return true;
}

bool cKWWinBtn::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    mFlashTimer.Stop();
    hide_tip();
    HideWindow();
    nKWControls::DropRef(mpImage);
    nKWControls::DropRef(mpFont);
    return cKWWin::Shutdown();
}

// ---- Messages ----

void cKWWinBtn::post(uint32 code, uint32 value) {
    PostMsg(GetNotificationTarget(), nKWWinMsg::kCommand, code, GetID(), value);
}

void cKWWinBtn::ButtonActivated() {
    post(kActivated, GetBtnFlag(kFlagOn) ? 1 : 0);
}

void cKWWinBtn::ButtonRightClicked() {
    post(kRightClicked, 0);
}

void cKWWinBtn::activate(bool withSound) {
    if (withSound)
        play_sound(kSoundActivate);
    SetBtnFlag(kFlagOn, !GetBtnFlag(kFlagOn));
    ButtonActivated();
}

void cKWWinBtn::play_sound(uint32 kind) {
    nKWControlsHost::PlaySound(mSounds[kind]);
}

bool cKWWinBtn::SetSoundID(uint32 kind, uint32 id) {
    if (kind > 2)
        return false;
    mSounds[kind] = id;
    return true;
}

bool cKWWinBtn::KWOnMouseDownL(int32, int32, uint32) {
    if (GetBtnFlag(kFlagPressed))
        return true;
    play_sound(kSoundPress);
    KWSetCapture();
    hide_tip();
    mPressButton = 1;
    SetBtnFlag(kFlagPressed, true);
    if (GetBtnFlag(kFlagTriggerOnDown) && !GetBtnFlag(kFlagRightActivates))
        activate(true);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinBtn::KWOnMouseDownR(int32, int32, uint32) {
    if (GetBtnFlag(kFlagPressed))
        return true;
    play_sound(kSoundPress);
    KWSetCapture();
    hide_tip();
    mPressButton = 2;
    SetBtnFlag(kFlagPressed, true);
    if (GetBtnFlag(kFlagTriggerOnDown)) {
        if (GetBtnFlag(kFlagRightActivates))
            activate(true);
        else
            ButtonRightClicked();
    }
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinBtn::end_press(int32 x, int32 y, bool right) {
    // With both buttons down the second one's press was ignored: its release is too, and the press
    // goes on until its own button comes up.
    if (GetBtnFlag(kFlagPressed) && mPressButton != 0 && mPressButton != (right ? 2 : 1))
        return true;
    mPressButton = 0;
    const bool wasPressed = GetBtnFlag(kFlagPressed);
    if (wasPressed) {
        play_sound(kSoundRelease);
        SetBtnFlag(kFlagPressed, false);
    }
    if (KWAmCapturing()) {
        if (!GetBtnFlag(kFlagTriggerOnDown) && wasPressed && IsPointInWindowWindowCoordinates(x, y)) {
            if (!right || GetBtnFlag(kFlagRightActivates))
                activate(true);
            else
                ButtonRightClicked();
        }
        KWReleaseCapture();
    }
    if (wasPressed)
        InvalidateSelfAndParents();
    return true;
}

bool cKWWinBtn::KWOnMouseUpL(int32 x, int32 y, uint32) {
    return end_press(x, y, false);
}

bool cKWWinBtn::KWOnMouseUpR(int32 x, int32 y, uint32) {
    return end_press(x, y, true);
}

bool cKWWinBtn::KWOnMouseEnter(cIKWWin*) {
    if (GetBtnFlag(kFlagPressed))
        return true;
    SetBtnFlag(kFlagHovered, true);
    show_tip();
    return true;
}

bool cKWWinBtn::KWOnMouseExit(cIKWWin*) {
    SetBtnFlag(kFlagHovered, false);
    hide_tip();
    return true;
}

bool cKWWinBtn::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    if (next == static_cast<cIKWWin*>(this))
        return true;
    // A space press is a click held through the capture: it ends here too, or the space's release,
    // which now goes elsewhere, would be waited for and every later space press ignored.
    mBtnFlags &= ~uint32(kFlagSpaceHeld);
    mPressButton = 0;
    SetBtnFlag(kFlagHovered, false);
    SetBtnFlag(kFlagPressed, false);
    hide_tip();
    return true;
}

// The keys go elsewhere from now on, the space's release with them: a space press still held ends
// as a lost capture ends it, activating nothing.
bool cKWWinBtn::KWOnKillFocus(cIKWWin* next) {
    const bool handled = cKWWin::KWOnKillFocus(next);
    if (GetBtnFlag(kFlagSpaceHeld)) {
        mBtnFlags &= ~uint32(kFlagSpaceHeld);
        if (KWAmCapturing())
            KWReleaseCapture();
    }
    return handled;
}

bool cKWWinBtn::KWOnKeyDown(uint32 key, uint32 flags) {
    if (key == 0x20) {
        if (!GetBtnFlag(kFlagSpaceHeld)) {
            mBtnFlags |= kFlagSpaceHeld;
            SendMsg(this, nKWWinMsg::kMouseDownL, nKWWinMsg::Word(1), nKWWinMsg::Word(1),
                    uintptr_t(flags) << 16);
        }
        return true;
    }
    if (key == 0x0d) {
        ButtonActivated();
        return true;
    }
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
}

bool cKWWinBtn::KWOnKeyUp(uint32 key, uint32 flags) {
    if (key == 0x20) {
        mBtnFlags &= ~uint32(kFlagSpaceHeld);
        SendMsg(this, nKWWinMsg::kMouseUpL, nKWWinMsg::Word(1), nKWWinMsg::Word(1), uintptr_t(flags) << 16);
        return true;
    }
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
}

// ---- Tips ----

bool cKWWinBtn::SetTipText(const cIKWString& text) {
    if (text.Strlen() != 0) {
        mTipText = cJNString(text.Data(), text.Strlen());
        mBtnFlags |= kFlagTips;
    } else {
        mBtnFlags &= ~uint32(kFlagTips);
        ClearTipText();
    }
    return true;
}

bool cKWWinBtn::GetTipText(cJNString& text) {
    if (mTipText.Strlen() == 0)
        return false;
    text = mTipText;
    return true;
}

bool cKWWinBtn::ClearTipText() {
    hide_tip();
    mTipText = "";
    return true;
}

bool cKWWinBtn::SetTipPlacementType(uint32 type) {
    mTipPlacement = type;
    return true;
}

bool cKWWinBtn::GetTipPlacementType(uint32& type) {
    type = mTipPlacement;
    return true;
}

bool cKWWinBtn::SetTipPlacementOffsets(int32 x, int32 y) {
    mTipOffsetX = int16(x);
    mTipOffsetY = int16(y);
    return true;
}

bool cKWWinBtn::GetTipPlacementOffsets(int32& x, int32& y) {
    x = mTipOffsetX;
    y = mTipOffsetY;
    return true;
}

bool cKWWinBtn::SetTipColor(uint32 index, uint8 r, uint8 g, uint8 b) {
    if (index > 2)
        return false;
    mTipColors[index] = (uint32(r) << 16) | (uint32(g) << 8) | b;
    return true;
}

bool cKWWinBtn::GetTipColor(uint32 index, uint8& r, uint8& g, uint8& b) {
    if (index > 2)
        return false;
    r = uint8(mTipColors[index] >> 16);
    g = uint8(mTipColors[index] >> 8);
    b = uint8(mTipColors[index]);
    return true;
}

void cKWWinBtn::show_tip() {
    cIKWMessageServer* server = JN::MS();
    if (!GetBtnFlag(kFlagTips) || mTipText.Strlen() == 0 || server == nullptr)
        return;
    tKWTipInfo info;
    info.flags = (GetBtnFlag(kFlagTipAtOnce) ? nKWToolTips::kShowAtOnce : 0) |
                 (GetBtnFlag(kFlagTipNoTimeout) ? nKWToolTips::kNoTimeout : 0) | mTipPlacement;
    info.text = &mTipText;
    if ((info.flags & nKWToolTips::kAtPoint) != 0) {
        int32 x = mTipOffsetX, y = mTipOffsetY;
        WindowToScreenCoordinates(x, y);
        info.left = info.right = x;
        info.top = info.bottom = y;
    } else {
        info.left = mAreaAbsolute.left;
        info.top = mAreaAbsolute.top;
        info.right = mAreaAbsolute.right;
        info.bottom = mAreaAbsolute.bottom;
    }
    info.textColor = mTipColors[0];
    info.backgroundColor = mTipColors[1];
    info.outlineColor = mTipColors[2];
    server->MessageSend(cKWMessage{nKWToolTips::kStartTip, nKWWinMsg::Word(&info), 0, 0});
    mTipID = info.tipID;
}

void cKWWinBtn::hide_tip() {
    // Only the button's own tip is stopped: a button that shows none leaves other controls' tips.
    if (mTipID == 0)
        return;
    const uint32 id = mTipID;
    mTipID = 0;
    if (cIKWMessageServer* server = JN::MS())
        server->MessageSend(cKWMessage{nKWToolTips::kStopTip, id, 0, 0});
}

// ---- Flashing ----

bool cKWWinBtn::Flash(uint32 count, uint32 period) {
    mFlashTimer.Stop();
    mFlashCount = count;
    on_layout(GetW(), GetH());
    mFlashTimer.SetCallbackFunction(&cKWWinBtn::flash_timer_callback, static_cast<void*>(this));
    return mFlashTimer.StartPeriodic(period, nullptr);
}

void cKWWinBtn::flash_timer_callback(void* context) {
    auto* button = static_cast<cKWWinBtn*>(context);
    if (cIKWWinMgr* manager = button->GetWindowManager())
        manager->PostMessageToTarget(button, cKWMessage{kFlashTick, 0, 0, 0});
}

bool cKWWinBtn::DoMessage(cKWMessage& message) {
    if (message.type != kFlashTick)
        return cKWWin::DoMessage(message);
    on_layout(GetW(), GetH());
    if (mFlashCount == 0)
        mFlashTimer.Stop();
    else if (mFlashCount == 0xffffffffu)
        mFlashCount = 0xfffffffeu;
    else if (mFlashCount == 0xfffffffeu)
        mFlashCount = 0xffffffffu;
    else
        --mFlashCount;
    return true;
}
