#include "ui/controls/buttons/option_group.h"

#include <algorithm>
#include <unordered_map>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/color_slots.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/text/static_text.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kGroupFont = 0xc8963c5c;
constexpr uint32 kGroupFallbackFont = 0x68963c4c;
constexpr uint32 kLabelKind = 0x48963e33;
constexpr uint32 kRadioKind = 0xa8963e4b;
constexpr int32 kGroupUnbounded = 0xffff;

cIKWFont* GroupFont() {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (wcm == nullptr)
        return nullptr;
    cIKWFont* font = wcm->SystemFont(kGroupFont);
    return font != nullptr ? font : wcm->SystemFont(kGroupFallbackFont);
}

} // namespace

cKWWinOptGrp::cKWWinOptGrp() = default;

cKWWinOptGrp::~cKWWinOptGrp() {
    cKWWinOptGrp::Shutdown();
    nKWControls::DropRef(mpBackImage);
    nKWControls::DropRef(mpLabelFont);
    nKWControls::DropRef(mpButtonFont);
}

bool cKWWinOptGrp::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kIOptGrp) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWWinOptGrpControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

cIKWWinTextControl* cKWWinOptGrp::Caption() {
    cIKWWin* child = GetChildWindowFromID(kCaptionID);
    if (child == nullptr)
        return nullptr;
    void* face = nullptr;
    if (!child->QueryInterface(nKWControlIDs::kIText, &face))
        return nullptr;
    auto* text = static_cast<cIKWWinTextControl*>(face);
    text->Release(); // the child list holds it
    return text;
}

// ---- Flags, fonts and colours ----

bool cKWWinOptGrp::SetOptGrpFlag(uint32 mask, bool on) {
    mGroupFlags = on ? mGroupFlags | mask : mGroupFlags & ~mask;
    if (mask == kFlagMainCaption) {
        if (on)
            create_main_caption();
        else if (cIKWWin* caption = GetChildWindowFromID(kCaptionID))
            ChildDelete(caption);
        // The caption comes to its place and the buttons under it, or up into its room.
        on_layout(GetW(), GetH());
    } else if (mask == kFlagFill || mask == kFlagOutline) {
        InvalidateSelfAndParents();
    }
    return true;
}

bool cKWWinOptGrp::SetGutters(uint8 x, uint8 y) {
    mGutterX = x;
    mGutterY = y;
    AutoSize();
    return true;
}

bool cKWWinOptGrp::GetGutters(int32& x, int32& y) {
    x = mGutterX;
    y = mGutterY;
    return true;
}

bool cKWWinOptGrp::check_label_font() {
    if (mpLabelFont != nullptr)
        return true;
    cIKWFont* font = GroupFont();
    if (font == nullptr)
        return false;
    for (uint32 i = 0; i < 2; ++i)
        if (mFontColors[i] == kUnsetColor)
            mFontColors[i] = font->GetFontColor();
    SetLabelFont(font);
    return mpLabelFont != nullptr;
}

bool cKWWinOptGrp::check_btn_font() {
    if (mpButtonFont != nullptr)
        return true;
    cIKWFont* font = GroupFont();
    if (font == nullptr)
        return false;
    for (uint32 i = 2; i < 5; ++i)
        if (mFontColors[i] == kUnsetColor)
            mFontColors[i] = font->GetFontColor();
    SetBtnFont(font);
    return mpButtonFont != nullptr;
}

bool cKWWinOptGrp::SetLabelFont(cIKWFont* font) {
    nKWControls::ExchangeRef(mpLabelFont, font);
    if (GetOptGrpFlag(kFlagMainCaption))
        if (cIKWWinTextControl* caption = Caption()) {
            caption->SetFont(font);
            caption->FitWindowToText(false, false);
            // The caption's new height moves the buttons under it.
            on_layout(GetW(), GetH());
        }
    update_label_color();
    return true;
}

bool cKWWinOptGrp::SetBtnFont(cIKWFont* font) {
    nKWControls::ExchangeRef(mpButtonFont, font);
    for (uint32 id : mButtons)
        if (cIKWWinBtnControl* button = GetOptBtn(id)) {
            button->SetFont(font);
            button->Release();
        }
    update_button_colors();
    return true;
}

bool cKWWinOptGrp::SetFontColor(uint32 index, uint32 color) {
    if (index > 4)
        return false;
    mFontColors[index] = color;
    if (index < 2)
        update_label_color();
    else
        update_button_colors();
    return true;
}

bool cKWWinOptGrp::GetFontColor(uint32 index, uint32& color) {
    return nKWControls::GetColorSlot(mFontColors, index, kUnsetColor, color);
}

bool cKWWinOptGrp::ClearFontColor(uint32 index) {
    cIKWFont* font = index < 2 ? mpLabelFont : mpButtonFont;
    if (index > 4 || font == nullptr)
        return false;
    return SetFontColor(index, font->GetFontColor());
}

void cKWWinOptGrp::update_label_color() {
    const uint32 own = mpLabelFont != nullptr ? mpLabelFont->GetFontColor() : kUnsetColor;
    auto differs = [&](uint32 i) { return mFontColors[i] != kUnsetColor && mFontColors[i] != own; };
    mGroupFlags =
        differs(0) ? mGroupFlags | kFlagLabelNormalColor : mGroupFlags & ~uint32(kFlagLabelNormalColor);
    mGroupFlags =
        differs(1) ? mGroupFlags | kFlagLabelDisabledColor : mGroupFlags & ~uint32(kFlagLabelDisabledColor);
    cIKWWinTextControl* caption = GetOptGrpFlag(kFlagMainCaption) ? Caption() : nullptr;
    if (caption != nullptr) {
        // A state whose colour is the font's own shows the font's colour again (rather than the
        // colour the other state left behind).
        if (IsEnabled())
            GetOptGrpFlag(kFlagLabelNormalColor) ? caption->SetTextColor(0, mFontColors[0])
                                                 : caption->ClearTextColor(0);
        else
            GetOptGrpFlag(kFlagLabelDisabledColor) ? caption->SetTextColor(0, mFontColors[1])
                                                   : caption->ClearTextColor(0);
    }
    InvalidateSelfAndParents();
}

std::vector<cJNAutoRefCount<cIKWWin>> cKWWinOptGrp::button_windows() {
    std::unordered_map<uint32, cIKWWin*> byID;
    {
        cChildReadLock lock(this);
        byID.reserve(lock.Children().size());
        for (cIKWWin* child : lock.Children())
            byID.try_emplace(child->GetID(), child); // the first child of an id, as a lookup finds it
    }
    std::vector<cJNAutoRefCount<cIKWWin>> windows;
    windows.reserve(mButtons.size());
    for (uint32 id : mButtons) {
        auto it = byID.find(id);
        windows.emplace_back(it != byID.end() ? it->second : nullptr);
    }
    return windows;
}

void cKWWinOptGrp::update_button_colors() {
    const uint32 own = mpButtonFont != nullptr ? mpButtonFont->GetFontColor() : kUnsetColor;
    static constexpr uint32 kPairFlags[3] = {kFlagButtonNormalColor, kFlagButtonHilitedColor,
                                             kFlagButtonDisabledColor};
    for (uint32 p = 0; p < 3; ++p) {
        const uint32 c = mFontColors[2 + p];
        const bool differs = c != kUnsetColor && c != own;
        mGroupFlags = differs ? mGroupFlags | kPairFlags[p] : mGroupFlags & ~kPairFlags[p];
    }
    for (const cJNAutoRefCount<cIKWWin>& window : button_windows()) {
        cIKWWinBtnControl* button = nullptr;
        if (!window || !window->QueryInterface(nKWControlIDs::kIButton, reinterpret_cast<void**>(&button)) ||
            button == nullptr)
            continue;
        for (uint32 p = 0; p < 3; ++p) {
            if (GetOptGrpFlag(kPairFlags[p])) {
                button->SetFontColor(2 * p, mFontColors[2 + p]);
                button->SetFontColor(2 * p + 1, mFontColors[2 + p]);
            } else {
                button->ClearFontColor(2 * p);
                button->ClearFontColor(2 * p + 1);
            }
        }
        button->Release();
    }
    InvalidateSelfAndParents();
}

bool cKWWinOptGrp::create_main_caption() {
    if (GetChildWindowFromID(kCaptionID) != nullptr)
        return true;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (!check_label_font() || wcm == nullptr)
        return false;
    cJNAutoRefCount<cIKWWinTextControl> caption;
    if (!wcm->CreateCtrl(kLabelKind, nKWControlIDs::kIText, caption.AsPPVoidParam()) || !caption)
        return false;
    cIKWWin* window = caption->AsIKWWin();
    window->SetID(kCaptionID);
    window->SetCaption(mCaption);
    caption->SetFont(mpLabelFont);
    caption->SetWinTextFlag(cKWWinText::kFlagWrap, false);
    caption->SetBackgroundOpaque(false);
    caption->FitWindowToText(false, false);
    if (!ChildAdd(window))
        return false;
    update_label_color();
    return true;
}

// ---- Buttons and value ----

bool cKWWinOptGrp::SetValue(int32 id) {
    // An id that names no button changes nothing: the button that is on stays on.
    cIKWWinBtnControl* next = GetOptBtn(uint32(id));
    if (next == nullptr)
        return false;
    if (cIKWWinBtnControl* current = mValue != 0 ? GetOptBtn(mValue) : nullptr) {
        current->SetBtnFlag(cKWWinBtn::kFlagOn, false);
        current->Release();
    }
    mValue = uint32(id);
    next->SetBtnFlag(cKWWinBtn::kFlagOn, true);
    next->Release();
    PostMsg(GetNotificationTarget(), nKWWinMsg::kCommand, kValueChanged, GetID(), mValue);
    return true;
}

bool cKWWinOptGrp::KWOnCommand(uint32 code, uintptr_t id) {
    if (code != cKWWinBtn::kActivated)
        return false;
    SetValue(int32(uint32(id)));
    return true;
}

bool cKWWinOptGrp::OptBtnAdd(uint32 id, const cIKWString& caption, uint32, cIKWBuffer* image,
                             const cJNRect* strip) {
    if (id == 0 || GetChildWindowFromID(id) != nullptr)
        return false;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (!check_btn_font() || wcm == nullptr)
        return false;
    cJNAutoRefCount<cIKWWinBtnControl> button;
    if (!wcm->CreateCtrl(kRadioKind, nKWControlIDs::kIButton, button.AsPPVoidParam()) || !button)
        return false;
    if (image != nullptr)
        button->SetStyle(cKWWinBtn::kStyleCheck, image, strip);
    cIKWWin* window = button->AsIKWWin();
    window->SetID(id);
    window->SetCaption(caption);
    button->SetFont(mpButtonFont);
    button->SetBtnFlag(cKWWinBtn::kFlagCaption, GetOptGrpFlag(kFlagItemCaptions));
    // Enabled with the group, as the buttons it has are: one added to a disabled group would look
    // as if it could be chosen.
    window->SetFlag(kWinFlagEnabled, IsEnabled());
    if (!ChildAdd(window))
        return false;
    mButtons.push_back(id);
    update_button_colors();
    on_layout(GetW(), GetH());
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinOptGrp::OptBtnDelete(uint32 id) {
    cIKWWin* child = GetChildWindowFromID(id);
    if (child == nullptr || !IsWindowValid(child))
        return false;
    ChildDelete(child);
    mButtons.erase(std::remove(mButtons.begin(), mButtons.end(), id), mButtons.end());
    if (mValue == id)
        mValue = 0;
    // The buttons after it close up, as any later layout would have them.
    on_layout(GetW(), GetH());
    InvalidateAllParents();
    return true;
}

bool cKWWinOptGrp::OptBtnMoveTo(uint32 id, int32 x, int32 y) {
    cIKWWin* child = GetChildWindowFromID(id);
    return child != nullptr && IsWindowValid(child) && child->KWWinMoveTo(x, y);
}

bool cKWWinOptGrp::OptBtnSize(uint32 id, int32 width, int32 height) {
    cIKWWin* child = GetChildWindowFromID(id);
    return child != nullptr && IsWindowValid(child) && child->SetSize(width, height);
}

bool cKWWinOptGrp::GetOptBtn(uint32 id, cIKWWinBtnControl** out) {
    return out != nullptr && GetChildAs(id, nKWControlIDs::kIButton, reinterpret_cast<void**>(out));
}

bool cKWWinOptGrp::GetOptBtn(uint32 id, cIKWWinBtn** out) {
    cIKWWinBtnControl* button = nullptr;
    if (out == nullptr || !GetOptBtn(id, &button))
        return false;
    *out = button;
    return true;
}

cIKWWinBtnControl* cKWWinOptGrp::GetOptBtn(uint32 id) {
    cIKWWinBtnControl* button = nullptr;
    return GetOptBtn(id, &button) ? button : nullptr;
}

// ---- Look ----

bool cKWWinOptGrp::SetBackBMP(cIKWBuffer* image) {
    nKWControls::ExchangeRef(mpBackImage, image);
    return true;
}

bool cKWWinOptGrp::SetOutlineColors(uint32 left, uint32 top, uint32 right, uint32 bottom) {
    const uint32 colors[4] = {left, top, right, bottom};
    for (uint32 i = 0; i < 4; ++i)
        mOutlineColors[i] = ConvertNativeToPackedRGB(colors[i]);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinOptGrp::GetOutlineColors(uint32& left, uint32& top, uint32& right, uint32& bottom) {
    left = ConvertPackedRGBToNative(mOutlineColors[0]);
    top = ConvertPackedRGBToNative(mOutlineColors[1]);
    right = ConvertPackedRGBToNative(mOutlineColors[2]);
    bottom = ConvertPackedRGBToNative(mOutlineColors[3]);
    return true;
}

bool cKWWinOptGrp::SetBtnCLSID(uint32 clsid) {
    mButtonClass = clsid;
    return true;
}

bool cKWWinOptGrp::SetAutoFillType(int32 type, int32 size) {
    mFillType = type;
    mFillSize = std::max(size, 1);
    return true;
}

bool cKWWinOptGrp::GetAutoFillType(int32& type, int32& size) {
    type = mFillType;
    size = mFillSize;
    return true;
}

bool cKWWinOptGrp::SetCaption(const cIKWString& caption) {
    cIKWWin* child = GetChildWindowFromID(kCaptionID);
    if (child != nullptr)
        child->SetCaption(caption);
    const bool done = cKWWin::SetCaption(caption);
    // The layout fits the caption to its new text; left alone it keeps the old text's width.
    if (child != nullptr)
        on_layout(GetW(), GetH());
    return done;
}

uint32 cKWWinOptGrp::SetFlag(uint32 flag, bool on) {
    const uint32 result = cKWWin::SetFlag(flag, on);
    if (flag == kWinFlagEnabled) {
        for (uint32 id : mButtons)
            if (cIKWWinBtnControl* button = GetOptBtn(id)) {
                button->AsIKWWin()->SetFlag(kWinFlagEnabled, on);
                button->Release();
            }
        update_label_color();
    }
    return result;
}

// ---- Size and layout ----

int32 cKWWinOptGrp::caption_bottom(bool fit) {
    if (!GetOptGrpFlag(kFlagMainCaption))
        return mGutterY;
    cIKWWinTextControl* caption = Caption();
    if (caption == nullptr)
        return mGutterY;
    if (fit)
        caption->FitWindowToText(false, false);
    return mGutterY + caption->AsIKWWin()->GetH() + mGutterY;
}

void cKWWinOptGrp::column_walk(int32 y0, int32 limit, bool place, int32& right, int32& bottom) {
    // Sums in 64 bits, positions held to the 32-bit range: button sizes may come from scripts.
    int64 x = mGutterX, y = y0, column = 0, farRight = x, farBottom = y0;
    for (const cJNAutoRefCount<cIKWWin>& button : button_windows()) {
        if (!button)
            continue;
        const int32 w = button->GetW(), h = button->GetH();
        // A button that does not fit below the last one starts a new column after the widest button
        // of this column; a column holds at least one button.
        if (y + h > limit && y > y0) {
            x = gfx2d::Saturate32(x + column + mGutterX);
            column = 0;
            y = y0;
        }
        column = std::max<int64>(column, w);
        if (place)
            button->KWWinMoveTo(int32(x), gfx2d::Saturate32(y));
        y += h;
        farRight = std::max(farRight, x + column);
        farBottom = std::max(farBottom, y);
    }
    right = gfx2d::Saturate32(farRight);
    bottom = gfx2d::Saturate32(farBottom);
}

void cKWWinOptGrp::on_layout(int32, int32 height) {
    int32 y0 = mGutterY;
    if (GetOptGrpFlag(kFlagMainCaption))
        if (cIKWWinTextControl* caption = Caption()) {
            caption->FitWindowToText(false, false);
            caption->AsIKWWin()->KWWinMoveTo(mGutterX, mGutterY);
            y0 = caption_bottom(false);
        }
    if (mFillType == 1)
        return;
    int32 right = 0, bottom = 0;
    column_walk(y0, height - mGutterY, true, right, bottom);
    InvalidateSelfAndParents();
}

bool cKWWinOptGrp::GetMinMaxInfo(cJNRect& limits) {
    int32 minW = mGutterX, minH = mGutterY;
    if (mFillType != 0) {
        minW = minH = 0;
        cChildReadLock lock(this);
        for (cIKWWin* child : lock.Children()) {
            minW = std::max(minW, child->GetR());
            minH = std::max(minH, child->GetB());
        }
    } else {
        int32 y0 = mGutterY;
        if (GetOptGrpFlag(kFlagMainCaption))
            if (cIKWWinTextControl* caption = Caption()) {
                caption->FitWindowToText(false, false);
                minW = std::max(minW, mGutterX + caption->AsIKWWin()->GetW());
                y0 = caption_bottom(false);
                minH = std::max(minH, y0 - mGutterY);
            }
        int32 right = 0, bottom = 0;
        column_walk(y0, mFillSize - mGutterY, false, right, bottom);
        minW = std::max(minW, right);
        minH = std::max(minH, bottom);
    }
    limits = cJNRect(gfx2d::Saturate32(int64(minW) + mGutterX), gfx2d::Saturate32(int64(minH) + mGutterY),
                     kGroupUnbounded, kGroupUnbounded);
    return true;
}

bool cKWWinOptGrp::AutoSize() {
    cJNRect limits;
    if (!GetMinMaxInfo(limits))
        return false;
    // An empty group is only brought up to its minimum, never shrunk to it: that would make its
    // gutters the height its columns fill, and the buttons added next (a script adds them after
    // Init, which fits the group) would each start a column, in a row outside the group.
    if (mButtons.empty())
        return SetSize(std::max(limits.left, GetW()), std::max(limits.top, GetH()));
    return SetSize(limits.left, limits.top);
}

bool cKWWinOptGrp::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    // A script may give any corners: the sizes and the far corner stay in the int32 range.
    int32 width = std::max(JNSaturateToInt32(int64(right) - left), 1);
    int32 height = std::max(JNSaturateToInt32(int64(bottom) - top), 1);
    if (width != GetW() || height != GetH()) {
        if (mFillType == 0)
            mFillSize = height;
        cJNRect limits;
        if (GetMinMaxInfo(limits)) {
            width = std::clamp(width, limits.left, std::max(limits.left, limits.right));
            height = std::clamp(height, limits.top, std::max(limits.top, limits.bottom));
        }
        // The columns fill no more than the height the group keeps.
        if (mFillType == 0)
            mFillSize = std::min(mFillSize, height);
    }
    const bool done = cKWWin::SetArea(left, top, JNSaturateToInt32(int64(left) + width),
                                      JNSaturateToInt32(int64(top) + height));
    on_layout(width, height);
    return done;
}

// ---- Life cycle, painting, keys ----

bool cKWWinOptGrp::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!check_btn_font() || !check_label_font())
        return false;
    if (GetOptGrpFlag(kFlagMainCaption) && !create_main_caption())
        return false;
    if (mFillType == 0)
        AutoSize();
    else
        on_layout(GetW(), GetH());
    return cKWWin::Init();
}

bool cKWWinOptGrp::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    HideWindow();
    nKWControls::DropRef(mpBackImage);
    nKWControls::DropRef(mpLabelFont);
    nKWControls::DropRef(mpButtonFont);
    mButtons.clear();
    return cKWWin::Shutdown();
}

bool cKWWinOptGrp::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect a = mAreaToDrawTo;
    if (mpBackImage != nullptr) {
        cJNRect whole;
        mpBackImage->GetBufferArea(whole);
        context->BltTiled(mpBackImage, whole, a, 0, 0);
    } else if (GetOptGrpFlag(kFlagFill)) {
        context->SetColor(0xff000000u | GetFillColorRGB());
        context->Fill(a);
    }
    if (GetOptGrpFlag(kFlagOutline)) {
        auto side = [&](int32 i, int32 x1, int32 y1, int32 x2, int32 y2) {
            context->SetColor(0xff000000u | mOutlineColors[i]);
            context->Line(x1, y1, x2, y2);
        };
        side(0, a.left, a.top, a.left, a.bottom - 1);
        side(1, a.left, a.top, a.right - 1, a.top);
        side(2, a.right - 1, a.top, a.right - 1, a.bottom - 1);
        side(3, a.left, a.bottom - 1, a.right - 1, a.bottom - 1);
    }
    return true;
}

bool cKWWinOptGrp::KWOnKeyDown(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
}

bool cKWWinOptGrp::KWOnKeyUp(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
}
