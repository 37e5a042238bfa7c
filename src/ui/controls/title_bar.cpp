#include "ui/controls/title_bar.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/host/win_graphics.h"
#include "ui/controls/control_refs.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"
#include "util/text/jn_encoding.h"

namespace {

constexpr uint32 kTitleFont = 0xe2b14587;
constexpr uint32 kTitleFallbackFont = 0x68963c4c;
constexpr uint32 kTitleButtons = 0xe2b14589;
constexpr uint32 kTitleEllipsisText = 0x5377be31;

} // namespace

// The bar is the window's handle, as on any desktop: a press on it to drag the window leaves the
// keyboard in the field that has it (the window itself takes it when it had none inside).
cKWWinGenTitleBar::cKWWinGenTitleBar() {
    mFlags &= ~uint32(kWinFlagAcceptFocus);
}

cKWWinGenTitleBar::~cKWWinGenTitleBar() {
    cKWWinGenTitleBar::Shutdown();
}

bool cKWWinGenTitleBar::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinGenTitleBarIID) {
        *out = static_cast<cIKWWinGenTitleBar*>(this);
        AddRef();
        return true;
    }
    return cKWWinFlatRect::QueryInterface(iid, out);
}

bool cKWWinGenTitleBar::GetDisplayCaption(cIKWString** out) {
    if (out == nullptr)
        return false;
    *out = new cJNString(mDisplayCaption);
    (*out)->AddRef();
    return true;
}

bool cKWWinGenTitleBar::GetGutters(int32& left, int32& top, int32& right, int32& bottom) {
    left = top = right = bottom = 4;
    return true;
}

bool cKWWinGenTitleBar::GetTitleFont(uint32 iid, void** out) {
    return mpFont != nullptr && mpFont->QueryInterface(iid, out);
}

cIKWWinBtn* cKWWinGenTitleBar::Button(uint32 id) {
    return id == kCloseID ? mpClose : id == kMinMaxID ? mpMinMax : id == kGoBackID ? mpGoBack : nullptr;
}

bool cKWWinGenTitleBar::SetTitleBarFlag(uint32 flag, bool on) {
    auto apply = [&](cIKWWinBtn* button, uint32 windowFlag, bool value) {
        if (button != nullptr)
            button->AsIKWWin()->SetFlag(windowFlag, value);
    };
    if ((flag & (kCloseVisible | kMinMaxVisible | kGoBackVisible)) != 0) {
        if ((flag & kCloseVisible) != 0)
            apply(mpClose, kWinFlagVisible, on);
        if ((flag & kMinMaxVisible) != 0)
            apply(mpMinMax, kWinFlagVisible, on);
        if ((flag & kGoBackVisible) != 0)
            apply(mpGoBack, kWinFlagVisible, on);
    }
    if ((flag & kCloseDisabled) != 0)
        apply(mpClose, kWinFlagEnabled, !on);
    if ((flag & kMinMaxDisabled) != 0)
        apply(mpMinMax, kWinFlagEnabled, !on);
    if ((flag & kGoBackDisabled) != 0)
        apply(mpGoBack, kWinFlagEnabled, !on);
    mTitleFlags = on ? (mTitleFlags | flag) : (mTitleFlags & ~flag);
    if ((flag & (kCloseVisible | kMinMaxVisible | kGoBackVisible)) != 0)
        place_controls();
    return true;
}

bool cKWWinGenTitleBar::SetTitleFont(cIKWFont* font) {
    if (font == mpFont)
        return true;
    nKWControls::ExchangeRef(mpFont, font);
    // What fits beside the buttons is measured in the font: the caption is cut again in the new one.
    calc_display_caption();
    InvalidateSelfAndParents();
    return true;
}

void cKWWinGenTitleBar::GetMinSize(int32& width, int32& height) {
    width = 128;
    height = 8;
    if (mpFont != nullptr)
        height = std::max(height, int32(mpFont->CharHeight(nullptr, 0)) + 8);
    if (mpClose != nullptr)
        height = std::max(height, mpClose->AsIKWWin()->GetH() + 2);
}

bool cKWWinGenTitleBar::AutoSize(const cJNRect& rect) {
    if (mpFont == nullptr)
        return false;
    cKWWinFlatRect::AutoSize(rect);
    int32 minWidth = 0, minHeight = 0;
    GetMinSize(minWidth, minHeight);
    if (GetH() < minHeight)
        SetH(minHeight);
    mCaptionX = 4;
    mCaptionY = (GetH() - int32(mpFont->CharHeight(nullptr, 0))) / 2;
    return true;
}

void cKWWinGenTitleBar::place_controls() {
    // Summed in 64 bits: a bar of any size a script gives keeps its buttons in the int32 range.
    int32 x = JNSaturateToInt32(int64(GetW()) - 4);
    for (cIKWWinBtn* button : {mpClose, mpGoBack, mpMinMax}) {
        if (button == nullptr)
            continue;
        cIKWWin* w = button->AsIKWWin();
        if (!w->IsVisible())
            continue;
        const int32 bw = w->GetW(), bh = w->GetH();
        const int32 left = JNSaturateToInt32(int64(x) - bw);
        const int32 top = JNSaturateToInt32((int64(GetH()) - bh) / 2);
        w->SetArea(left, top, x, JNSaturateToInt32(int64(top) + bh));
        w->SetFlag(kWinFlagSortable, true);
        ChildToBack(w);
        w->SetFlag(kWinFlagSortable, false);
        x = left;
    }
    const int32 previous = mCaptionRight;
    mCaptionRight = x;
    if (x >= 1 && x != previous)
        calc_display_caption();
}

bool cKWWinGenTitleBar::calc_display_caption() {
    mDisplayCaption.Copy(mCaption);
    if (mpFont == nullptr)
        return false;
    const char* text = mCaption.Data();
    const uint32 length = mCaption.Strlen();
    if (GetGlyphCountFromString(text, length, kJNCodePageUTF8) <= 1)
        return true;
    const int32 room = mCaptionRight - mCaptionX;
    if (room < 1) {
        mDisplayCaption = "";
        return true;
    }
    const uint32 fits = mpFont->CalculateCharsToFitInWidth(text, length, uint32(room), nullptr);
    if (fits == 0) {
        mDisplayCaption = "";
        return true;
    }
    if (fits >= length)
        return true;
    cJNString ellipsis("...");
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        if (const cIKWString* text = wcm->DefaultText(kTitleEllipsisText))
            ellipsis.Copy(*text);
    const int32 ellipsisWidth = mpFont->GetStringWidth(ellipsis.Data(), ellipsis.Strlen());
    if (ellipsisWidth >= room) {
        mDisplayCaption = "";
        return true;
    }
    const uint32 keep = mpFont->CalculateCharsToFitInWidth(text, length, uint32(room - ellipsisWidth), nullptr);
    mDisplayCaption = cJNString(text, keep);
    mDisplayCaption.RTrim();
    mDisplayCaption.Append(ellipsis);
    return true;
}

bool cKWWinGenTitleBar::SetCaption(const cIKWString& caption) {
    cKWWin::SetCaption(caption);
    calc_display_caption();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinGenTitleBar::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const bool resized = int64(right) - left != int64(mArea.right) - mArea.left ||
                         int64(bottom) - top != int64(mArea.bottom) - mArea.top;
    const bool done = cKWWin::SetArea(left, top, right, bottom);
    if (resized)
        place_controls();
    return done;
}

bool cKWWinGenTitleBar::KWPaint() {
    cKWWinFlatRect::KWPaint();
    if (mpFont != nullptr && mDisplayCaption.Strlen() > 0) {
        const cJNRect& a = *GetAreaToDrawTo();
        mpFont->DrawTextLine(GetBufferToDrawTo(), a.left + mCaptionX, a.top + mCaptionY, mDisplayCaption.Data(),
                             mDisplayCaption.Strlen(), cIKWFont::kFontColor, cIKWFont::kNoBackground, &a, nullptr);
    }
    return true;
}

bool cKWWinGenTitleBar::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (wcm == nullptr)
        return false;
    cIKWFont* font = wcm->SystemFont(kTitleFont);
    SetTitleFont(font != nullptr ? font : wcm->SystemFont(kTitleFallbackFont));
    cJNAutoRefCount<cIKWBuffer> bitmap(wcm->SystemBMP(kTitleButtons));
    if (!bitmap) {
        cIKWBuffer* made = nullptr;
        if (!nKWWinHost::Graphics().CreateBuffer(&made) || made == nullptr)
            return false;
        cJNAutoRefCount<cIKWBuffer> white(made);
        made->Release();
        const cKWBufferColorType screen = MakeColorType(cKWBufferColorType::kColorTypeARGB8888);
        if (!white->Init(64, 64, screen) || !white->Lock(0x8001))
            return false;
        white->Fill(0xffffffffu, nullptr);
        white->Unlock(0x8001);
        bitmap = white;
    }
    const int32 quarter = int32(bitmap->Height()) / 4;
    bool all = true;
    int32 top = 0;
    struct Slot {
        cIKWWinBtn** button;
        uint32 id;
        uint32 visible;
        uint32 disabled;
    };
    const Slot slots[] = {{&mpClose, kCloseID, kCloseVisible, kCloseDisabled},
                          {&mpGoBack, kGoBackID, kGoBackVisible, kGoBackDisabled},
                          {&mpMinMax, kMinMaxID, kMinMaxVisible, kMinMaxDisabled}};
    for (const Slot& s : slots) {
        const cJNRect source(0, top, int32(bitmap->Width()), top + quarter);
        top += quarter;
        cIKWWinBtn* button = wcm->CreateButton(2, s.id, cJNString(""), bitmap, &source, 0);
        if (button == nullptr) {
            all = false;
            continue;
        }
        cIKWWin* w = button->AsIKWWin();
        w->SetFlag(kWinFlagVisible, (mTitleFlags & s.visible) != 0);
        w->SetFlag(kWinFlagEnabled, (mTitleFlags & s.disabled) == 0);
        // The bar's buttons are the mouse's, as on any desktop: Tab passes them by, and a click on
        // one leaves the keyboard where it was.
        w->SetFlag(kWinFlagAcceptFocus, false);
        if (!ChildAdd(w)) {
            button->Release();
            all = false;
            continue;
        }
        w->SetNotificationTarget(mpParent);
        button->SetBtnFlag(0x4, false);
        *s.button = button;
    }
    if (!all)
        return false;
    cKWWin::Init();
    place_controls();
    return true;
}

bool cKWWinGenTitleBar::Shutdown() {
    nKWControls::DropRef(mpClose);
    nKWControls::DropRef(mpGoBack);
    nKWControls::DropRef(mpMinMax);
    mDisplayCaption = "";
    HideWindow();
    nKWControls::DropRef(mpFont);
    return cKWWin::Shutdown();
}
