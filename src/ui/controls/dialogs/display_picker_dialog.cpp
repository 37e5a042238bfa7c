#include "ui/controls/dialogs/display_picker_dialog.h"

#include <algorithm>
#include <string>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/host/win_clock.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/dialogs/dialog_controls.h"
#include "ui/controls/text/static_text.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr uint32 kPickerKeyTab = 9, kPickerKeyReturn = 13, kPickerKeyEscape = 27;
constexpr int32 kPickerButtonWidth = 100;

constexpr uint32 kMapGround = 0xff4a5898u;
constexpr uint32 kDisplayFill = 0xff888888u;
constexpr uint32 kDisplayFrame = 0xff000000u;
constexpr uint32 kMenuBar = 0xffe8e8e8u;
constexpr uint32 kNumberColour = 0xffffffffu;
constexpr uint32 kFocusRing = 0xff3c8cffu;

// Digits 0-9 as 3 x 5 cells, a row in each three bits (the leftmost cell the highest bit).
constexpr uint8 kDigitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// How far each of the top (and bottom) four rows of a rounded rectangle is cut in at either side:
// corners of 8 x 8 pixels.
constexpr int32 kCornerInset[4] = {3, 2, 1, 1};

void FillRounded(cIKWDrawContext* context, const cJNRect& r, uint32 colour) {
    context->SetColor(colour);
    if (r.Width() < 8 || r.Height() < 8) {
        context->Fill(r);
        return;
    }
    for (int32 row = 0; row < 4; ++row) {
        const int32 in = kCornerInset[row];
        context->Fill(cJNRect(r.left + in, r.top + row, r.right - in, r.top + row + 1));
        context->Fill(cJNRect(r.left + in, r.bottom - row - 1, r.right - in, r.bottom - row));
    }
    context->Fill(cJNRect(r.left, r.top + 4, r.right, r.bottom - 4));
}

// The number drawn in cells of `cell` pixels, centred on (cx, cy).
void DrawNumber(cIKWDrawContext* context, uint32 number, int32 cx, int32 cy, int32 cell) {
    const std::string digits = std::to_string(number);
    const int32 width = int32(digits.size()) * 4 * cell - cell;
    int32 x = cx - width / 2;
    const int32 y = cy - 5 * cell / 2;
    context->SetColor(kNumberColour);
    for (char c : digits) {
        const uint8* rows = kDigitRows[c - '0'];
        for (int32 row = 0; row < 5; ++row)
            for (int32 column = 0; column < 3; ++column)
                if (rows[row] & (4 >> column))
                    context->Fill(cJNRect(x + column * cell, y + row * cell, x + (column + 1) * cell,
                                          y + (row + 1) * cell));
        x += 4 * cell;
    }
}

} // namespace

cKWDisplayPickerDlg::~cKWDisplayPickerDlg() {
    ReleaseChildren();
}

bool cKWDisplayPickerDlg::QueryInterface(uint32 iid, void** out) {
    if (iid == kIDisplayMapDialogIID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIDisplayMapDialog*>(this);
        AddRef();
        return true;
    }
    return cKWWinDlg::QueryInterface(iid, out);
}

bool cKWDisplayPickerDlg::SetDisplays(const std::vector<DisplayPicker::DisplayInfo>& displays, int32 highlighted,
                                      bool remember) {
    if (displays.empty())
        return false;
    mDisplays = displays;
    mStartHighlight = highlighted;
    mStartRemember = remember;
    return true;
}

bool cKWDisplayPickerDlg::RememberChecked() const {
    return mpRemember != nullptr ? mpRemember->IsChecked() : mStartRemember;
}

int32 cKWDisplayPickerDlg::ShowDisplayMap(const std::vector<DisplayPicker::DisplayInfo>& displays,
                                          int32 highlighted, bool& remember, int32& chosen) {
    cIKWWinMgr* windows = JN::WM();
    if (windows == nullptr || windows->GetMainWindow() == nullptr || !SetDisplays(displays, highlighted, remember))
        return DisplayPicker::kStatusNoDialog;
    cJNAutoRefCount<cIKWWin> held(static_cast<cIKWWin*>(this));
    const uint32 result = windows->DoModalWin(this);
    const bool checked = RememberChecked();
    const int32 pick = mMap != nullptr ? mMap->Highlighted() : -1;
    Shutdown();
    if (result == kOK && pick >= 0) {
        remember = checked;
        chosen = pick;
        return 0;
    }
    if (result == kCancel) {
        remember = checked;
        return DisplayPicker::kStatusCancelled;
    }
    return DisplayPicker::kStatusNoDialog;
}

void cKWDisplayPickerDlg::ReleaseChildren() {
    nKWControls::DropRef(mpTitle);
    nKWControls::DropRef(mpPrompt);
    nKWControls::DropRef(mpOK);
    nKWControls::DropRef(mpCancel);
    nKWControls::DropRef(mpRemember);
}

cIKWWinText* cKWDisplayPickerDlg::AddLabel(const char* text, int32 y) {
    cIKWWinText* label = nKWDialogControls::MakeLabel(cJNString(text));
    cIKWWin* window = label->AsIKWWin();
    label->SetWinTextFlag(0x2, true);
    if (!ChildAdd(window)) {
        label->Release();
        return nullptr;
    }
    window->SetW(kWidth - 16);
    label->FitWindowToText(false, false);
    window->KWWinMoveTo(8, y);
    return label;
}

cIKWWinBtnControl* cKWDisplayPickerDlg::AddButton(uint32 id, const char* caption) {
    const bool check = id == kRemember;
    cIKWWinBtnControl* button = nKWDialogControls::MakeButton(id, cJNString(caption), check);
    cIKWWin* window = button->AsIKWWin();
    window->SetCaption(cJNString(caption));
    if (!check)
        window->SetFillColor(uint8(id == kOK ? 0 : 192), uint8(id == kOK ? 192 : 0), uint8(0));
    button->FitSizeToContent();
    if (!check) {
        button->SetBtnFlag(cKWWinBtn::kFlagAutoSize, false);
        window->SetW(kPickerButtonWidth);
    }
    // The keys are the dialog's whatever was clicked: Return answers OK and Escape Cancel, as the
    // header says. A button given the keyboard by a click would take Return as its own (the check
    // box as a click that changes nothing), and the dialog would not end.
    window->SetFlag(kWinFlagAcceptFocus, false);
    if (!ChildAdd(window)) {
        button->Release();
        return nullptr;
    }
    return button;
}

bool cKWDisplayPickerDlg::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (mDisplays.empty())
        return false;
    ReleaseChildren();
    mpTitle = AddLabel("Choose a display", 8);
    if (mpTitle == nullptr)
        return false;
    mpPrompt = AddLabel("This computer has more than one display. Click the one to play on.",
                        8 + mpTitle->AsIKWWin()->GetH() + 8);
    if (mpPrompt == nullptr)
        return false;
    cJNRect prompt;
    mpPrompt->AsIKWWin()->GetArea(prompt);
    mMapArea = {8, prompt.bottom + 8, kWidth - 8, prompt.bottom + 8 + kMapHeight};
    mMap = std::make_unique<DisplayPicker::cDisplayMap>(mDisplays, mStartHighlight,
                                                        DisplayPicker::MapRect{mMapArea.left + 4, mMapArea.top + 4,
                                                                               mMapArea.right - 4,
                                                                               mMapArea.bottom - 4});

    mpRemember = AddButton(kRemember, "Always use this display");
    mpOK = AddButton(kOK, "OK");
    mpCancel = AddButton(kCancel, "Cancel");
    if (mpRemember == nullptr || mpOK == nullptr || mpCancel == nullptr)
        return false;
    mpRemember->SetChecked(mStartRemember);
    cIKWWin* remember = mpRemember->AsIKWWin();
    remember->KWWinMoveTo(8, mMapArea.bottom + 8);
    const int32 buttonsTop = mMapArea.bottom + 8 + remember->GetH() + 8;
    cIKWWin* ok = mpOK->AsIKWWin();
    cIKWWin* cancel = mpCancel->AsIKWWin();
    cancel->KWWinMoveTo(kWidth - 8 - cancel->GetW(), buttonsTop);
    ok->KWWinMoveTo(kWidth - 8 - cancel->GetW() - 8 - ok->GetW(), buttonsTop);
    SetArea(cJNRect(0, 0, kWidth, buttonsTop + std::max(ok->GetH(), cancel->GetH()) + 8));

    SetFlag(kWinFlagPBuff, true);
    cIKWWin* main = GetMainWindow();
    if (main == nullptr)
        return false;
    KWWinMoveTo((main->GetW() - GetW()) / 2, (main->GetH() - GetH()) / 2);
    SetFillColor(uint8(124), uint8(144), uint8(255));
    SetID(kDialogID);
    return cKWWinDlg::Init();
}

bool cKWDisplayPickerDlg::Shutdown() {
    ReleaseChildren();
    mMap.reset();
    HideWindow();
    SetFlag(kWinFlagPBuff, false);
    return cKWWinDlg::Shutdown();
}

void cKWDisplayPickerDlg::DrawMap(cIKWDrawContext* context, int32 left, int32 top) {
    const cJNRect ground(left + mMapArea.left, top + mMapArea.top, left + mMapArea.right, top + mMapArea.bottom);
    context->SetColor(kMapGround);
    context->Fill(ground);
    gfx2d::JNDraw3DRectangleOutline(context, ground, 0xff808080u, 0xffffffffu);
    if (mMap == nullptr)
        return;
    const std::vector<DisplayPicker::MapRect>& rects = mMap->Rects();
    for (size_t i = 0; i < rects.size(); ++i) {
        const DisplayPicker::MapRect& m = rects[i];
        const cJNRect r(left + m.left, top + m.top, left + m.right, top + m.bottom);
        if (r.Width() <= 2 || r.Height() <= 2)
            continue;
        FillRounded(context, r, kDisplayFrame);
        const cJNRect inside(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        FillRounded(context, inside, kDisplayFill);
        // The main display carries the menu bar along its top.
        if (mDisplays[i].id == 0 && inside.Height() > 12) {
            context->SetColor(kMenuBar);
            for (int32 row = 0; row < 7; ++row) {
                const int32 in = row < 4 ? kCornerInset[row] : 0;
                context->Fill(cJNRect(inside.left + in, inside.top + row, inside.right - in, inside.top + row + 1));
            }
            context->SetColor(kDisplayFrame);
            context->Fill(cJNRect(inside.left, inside.top + 7, inside.right, inside.top + 8));
        }
        const int32 cell = std::clamp(std::min(inside.Width() / 12, inside.Height() / 10), 1, 5);
        DrawNumber(context, uint32(i + 1), (inside.left + inside.right) / 2, (inside.top + inside.bottom) / 2 + 3,
                   cell);
        if (int32(i) == mMap->Highlighted() && inside.Width() > 12 && inside.Height() > 12) {
            // The focus ring: two pixels wide, four inside the display's edge.
            const cJNRect ring(r.left + 4, r.top + 4, r.right - 4, r.bottom - 4);
            context->SetColor(kFocusRing);
            context->Fill(cJNRect(ring.left, ring.top, ring.right, ring.top + 2));
            context->Fill(cJNRect(ring.left, ring.bottom - 2, ring.right, ring.bottom));
            context->Fill(cJNRect(ring.left, ring.top + 2, ring.left + 2, ring.bottom - 2));
            context->Fill(cJNRect(ring.right - 2, ring.top + 2, ring.right, ring.bottom - 2));
        }
    }
}

bool cKWDisplayPickerDlg::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& a = *GetAreaToDrawTo();
    context->SetColor(0xff000000u | GetFillColorRGB());
    context->Fill(a);
    gfx2d::JNDraw3DRectangleOutline(context, a, 0xffffffffu, 0xff808080u);
    DrawMap(context, a.left, a.top);
    return true;
}

bool cKWDisplayPickerDlg::KWOnKeyDown(uint32 key, uint32 modifiers) {
    if (key == kPickerKeyTab && mMap != nullptr) {
        mMap->Tab((modifiers & nKWWinMsg::kFlagShift) != 0);
        InvalidateSelf();
        return true;
    }
    if (key == kPickerKeyReturn)
        return KWEndDialog(kOK) || true;
    if (key == kPickerKeyEscape)
        return KWEndDialog(kCancel) || true;
    return cKWWinDlg::KWOnKeyDown(key, modifiers);
}

bool cKWDisplayPickerDlg::KWOnMouseDownL(int32 x, int32 y, uint32) {
    if (mMap == nullptr)
        return true;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    const uint32 doubleClick = wcm != nullptr ? wcm->GetDoubleClickTimeMilliseconds() : 500;
    switch (mMap->Click(x, y, nKWWinHost::NowMilliseconds(), doubleClick)) {
    case DisplayPicker::cDisplayMap::eClick::kChosen: KWEndDialog(kOK); break;
    case DisplayPicker::cDisplayMap::eClick::kHandled: InvalidateSelf(); break;
    case DisplayPicker::cDisplayMap::eClick::kNotHandled: break;
    }
    return true;
}

bool cKWDisplayPickerDlg::KWOnCommand(uint32 code, uintptr_t data) {
    if (code != cKWWinBtn::kActivated)
        return false;
    if (data == kOK || data == kCancel)
        KWEndDialog(uint32(data));
    return true;
}
