#include "ui/controls/dialogs/message_box.h"

#include <algorithm>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/dialogs/dialog_controls.h"
#include "ui/controls/text/static_text.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

struct tBoxButton {
    uint32 id;
    const char* caption;
    uint8 r, g, b;
};

constexpr tBoxButton kBoxButtons[] = {
    {cKWWinMsgBox::kAbort, "Abort", 192, 0, 0},     {cKWWinMsgBox::kCancel, "Cancel", 192, 0, 0},
    {cKWWinMsgBox::kIgnore, "Ignore", 192, 192, 0}, {cKWWinMsgBox::kNo, "No", 192, 0, 0},
    {cKWWinMsgBox::kOK, "OK", 0, 192, 0},           {cKWWinMsgBox::kRetry, "Retry", 0, 192, 0},
    {cKWWinMsgBox::kYes, "Yes", 0, 192, 0},
};

// The button sets, left to right: the first is the default button, the last the cancel button.
std::vector<uint32> ButtonSet(uint32 set) {
    using B = cKWWinMsgBox;
    switch (set) {
    case 0:
        return {B::kOK};
    case 1:
        return {B::kOK, B::kCancel};
    case 2:
        return {B::kRetry, B::kCancel};
    case 3:
        return {B::kYes, B::kNo};
    case 4:
        return {B::kYes, B::kNo, B::kCancel};
    case 5:
        return {B::kAbort, B::kRetry, B::kIgnore};
    default:
        return {};
    }
}

constexpr uint32 kBoxKeyTab = 9, kBoxKeyReturn = 13, kBoxKeyEscape = 27, kBoxKeyF4 = 115;

} // namespace

cKWWinMsgBox::cKWWinMsgBox() {
    mTitleFill = MakeFillColor(124, 144, 255);
}

cKWWinMsgBox::~cKWWinMsgBox() {
    DestroyDlg();
}

bool cKWWinMsgBox::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinMsgBoxIID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWWinMsgBox*>(this);
        AddRef();
        return true;
    }
    return cKWWinDlg::QueryInterface(iid, out);
}

void cKWWinMsgBox::release_children() {
    if (mpCancel == mpDefault && mpCancel != nullptr)
        mpCancel->Release(); // a one-button set holds it twice
    else
        nKWControls::DropRef(mpCancel);
    mpCancel = nullptr;
    nKWControls::DropRef(mpDefault);
    nKWControls::DropRef(mpTitle);
    nKWControls::DropRef(mpMessage);
}

bool cKWWinMsgBox::CreateDlg(const cIKWString& text, const cIKWString& caption, uint32 style) {
    SetCaption(caption);
    return CreateDlg(text, style) && SetTitleFillColor(MakeFillColor(124, 144, 255));
}

bool cKWWinMsgBox::CreateDlg(const cIKWString& text, uint32 style) {
    mMessage.FromChar(text.Data(), text.Strlen());
    mStyle = style;
    mTitleFill = 0;
    release_children();
    return true;
}

cIKWWinBtnControl* cKWWinMsgBox::create_and_add_button(uint32 id, int32 widest) {
    const tBoxButton* kind = nullptr;
    for (const tBoxButton& b : kBoxButtons)
        if (b.id == id)
            kind = &b;
    if (kind == nullptr)
        return nullptr;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    const cIKWString* known = wcm != nullptr ? wcm->DefaultText(id) : nullptr;
    const cJNString caption = known != nullptr ? cJNString(known->Data()) : cJNString(kind->caption);

    cIKWWinBtnControl* button = nKWDialogControls::MakeButton(id, cJNString(""), false);
    cIKWWin* window = button->AsIKWWin();
    window->SetCaption(caption);
    window->SetFillColor(kind->r, kind->g, kind->b);
    button->FitSizeToContent();
    button->SetBtnFlag(cKWWinBtn::kFlagAutoSize, false);
    // The caption is the game's text in the player's language, which can run far longer than the
    // English word: the button takes the width it needs, up to `widest`.
    window->SetW(std::clamp(window->GetW(), int32(kButtonWidth), std::max(widest, int32(kButtonWidth))));
    if (!ChildAdd(window)) {
        button->Release();
        return nullptr;
    }
    return button;
}

bool cKWWinMsgBox::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    const std::vector<uint32> buttons = ButtonSet(mStyle & 0xffff);
    if (buttons.empty())
        return false;
    int32 row = int32(buttons.size()) * int32(kButtonWidth) + (int32(buttons.size()) - 1) * 8;
    int32 w = std::max(row, 200);
    cIKWWin* main = GetMainWindow();
    if (main == nullptr)
        return false;

    release_children();
    int32 titleH = 0;
    if (GetCaption()->Strlen() != 0) {
        mpTitle = nKWDialogControls::MakeLabel(*GetCaption());
        cIKWWin* title = mpTitle->AsIKWWin();
        mpTitle->SetBackgroundOpaque(true);
        title->SetFillColor(mTitleFill);
        mpTitle->SetWinTextFlag(0x1, true);
        if (!ChildAdd(title))
            return false;
        mpTitle->FitWindowToText(false, false);
        // A caption wider than the main window is cut rather than widening the box past its edges.
        w = std::max(w, std::min(title->GetW() + 16, main->GetW() - 8));
        titleH = title->GetH();
    }
    mpMessage = nKWDialogControls::MakeLabel(mMessage);
    cIKWWin* message = mpMessage->AsIKWWin();
    mpMessage->SetAlignment(4);
    mpMessage->SetWinTextFlag(0x2, true);
    mpMessage->SetWinTextFlag(0x4, false);
    if (!ChildAdd(message))
        return false;
    message->SetW(w);
    mpMessage->FitWindowToText(false, false);
    // Wider than twice the message's height: a long message makes a wide box, not a tall one. The
    // box stays as narrow as the main window, whose edges would otherwise cut off its buttons (a
    // script's message of any length widened it without end, fitting the whole text at every step):
    // a message that is still too tall at that width takes it at once.
    const int32 widest = std::max(w, main->GetW() - 8);
    if (w < widest) {
        message->SetW(widest);
        mpMessage->FitWindowToText(false, false);
        if (widest <= 2 * message->GetH()) {
            w = widest;
        } else {
            message->SetW(w);
            mpMessage->FitWindowToText(false, false);
            while (w <= 2 * message->GetH() && w + 16 <= widest) {
                w += 16;
                message->SetW(w);
                mpMessage->FitWindowToText(false, false);
            }
        }
    }
    const int32 y = message->GetH() + titleH + 24;
    // What the main window holds of a row, less the box's margins.
    const int32 room = main->GetW() - 24;
    std::vector<cIKWWin*> made;
    for (size_t i = 0; i < buttons.size(); ++i) {
        cIKWWinBtnControl* button = create_and_add_button(buttons[i], room);
        if (button == nullptr)
            return false;
        made.push_back(button->AsIKWWin());
        if (i == 0)
            mpDefault = button;
        if (i + 1 == buttons.size()) {
            if (mpCancel == nullptr && i == 0)
                button->AddRef(); // one button is both
            mpCancel = button;
        } else if (i != 0) {
            button->Release(); // the middle button is the box's child only
        }
    }
    const auto rowWidth = [&made] {
        int32 sum = int32(made.size() - 1) * 8;
        for (cIKWWin* button : made)
            sum += button->GetW();
        return sum;
    };
    // Captions too long for the row together: the buttons within an even share of it keep their
    // width, and the long ones share the rest of it evenly (each 100 wide at least).
    if (rowWidth() > room) {
        std::vector<cIKWWin*> longer = made;
        int32 rest = room - int32(made.size() - 1) * 8;
        for (bool kept = true; kept && !longer.empty();) {
            const int32 share = rest / int32(longer.size());
            const auto fits = [share](cIKWWin* button) { return button->GetW() <= share; };
            kept = false;
            for (cIKWWin* button : longer)
                if (fits(button)) {
                    rest -= button->GetW();
                    kept = true;
                }
            std::erase_if(longer, fits);
        }
        if (!longer.empty()) {
            const int32 share = std::max(int32(kButtonWidth), rest / int32(longer.size()));
            for (cIKWWin* button : longer)
                button->SetW(share);
        }
    }
    // The buttons are 100 wide for the captions the English texts have; a row that longer captions
    // made wider is placed as a row of its width is.
    const int32 laidOut = rowWidth();
    if (laidOut > row) {
        w = std::max(w, laidOut);
        row = laidOut;
    }
    int32 x = (w - row) / 2 + 8;
    for (cIKWWin* button : made) {
        button->KWWinMoveTo(x, y);
        x += button->GetW() + 8;
    }
    cIKWWin* last = made.back();
    cJNRect lastArea;
    last->GetArea(lastArea);
    w = std::max(w, lastArea.right);
    SetArea(cJNRect(0, 0, w + 8, y + last->GetH() + 8));
    if (mpTitle != nullptr) {
        cIKWWin* title = mpTitle->AsIKWWin();
        title->SetW(GetW() - 16);
        title->KWWinMoveTo(8, 8);
        message->SetW(GetW() - 16);
        message->KWWinMoveTo(8, title->GetH() + 8 + 8);
    } else {
        message->SetW(GetW() - 16);
        message->KWWinMoveTo(8, 8);
    }
    // Inside the margins the message is narrower than it was fitted at, and a text that filled its
    // lines there wraps once more: it gets the height for its lines, and the buttons and the box go
    // down by what it grew, so that no line is cut off.
    const int32 fittedHeight = message->GetH();
    mpMessage->FitWindowToText(false, false);
    const int32 more = message->GetH() - fittedHeight;
    if (more > 0) {
        for (uint32 id : buttons)
            if (cIKWWin* button = GetChildWindowFromID(id))
                button->KWWinOffset(0, more);
        SetH(GetH() + more);
    } else {
        message->SetH(fittedHeight);
    }
    // A message taller than the main window can show is cut at the bottom, its first lines shown,
    // so that the box and its buttons stay on the screen.
    const int32 over = GetH() - main->GetH();
    if (over > 0 && message->GetH() > over) {
        message->SetH(message->GetH() - over);
        mpMessage->SetAlignment(3);
        for (uint32 id : buttons)
            if (cIKWWin* button = GetChildWindowFromID(id))
                button->KWWinOffset(0, -over);
        SetH(GetH() - over);
    }
    SetFlag(kWinFlagPBuff, true);
    KWWinMoveTo((main->GetW() - GetW()) / 2, (main->GetH() - GetH()) / 2);
    SetFillColor(uint8(124), uint8(144), uint8(255));
    mLight = 0xffffffffu;
    mDark = 0xff808080u;
    SetID(kBoxID);
    return cKWWinDlg::Init();
}

bool cKWWinMsgBox::Shutdown() {
    release_children();
    HideWindow();
    SetFlag(kWinFlagPBuff, false);
    return cKWWinDlg::Shutdown();
}

bool cKWWinMsgBox::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& a = *GetAreaToDrawTo();
    context->SetColor(0xff000000u | GetFillColorRGB());
    context->Fill(a);
    gfx2d::JNDraw3DRectangleOutline(context, a, mLight, mDark);
    // The button Return answers: a dark frame just outside its edge, in the box's margin.
    if (mpDefault != nullptr) {
        cJNRect b;
        mpDefault->AsIKWWin()->GetArea(b);
        gfx2d::JNDrawRectangleOutline(
            context, cJNRect(a.left + b.left - 1, a.top + b.top - 1, a.left + b.right, a.top + b.bottom),
            0xff000000u, 1);
    }
    return true;
}

bool cKWWinMsgBox::answer_key(uint32 key, uint32 modifiers) {
    cIKWWin* chosen = nullptr;
    if (key == kBoxKeyReturn)
        chosen = mpDefault != nullptr ? mpDefault->AsIKWWin() : nullptr;
    else if (key == kBoxKeyEscape || (key == kBoxKeyF4 && modifiers == nKWWinMsg::kFlagAlt))
        chosen = mpCancel != nullptr ? mpCancel->AsIKWWin() : nullptr;
    else
        return false;
    if (chosen != nullptr)
        KWOnCommand(cKWWinBtn::kActivated, chosen->GetID());
    return true;
}

// Every key stops here but Tab, which the window manager takes round the buttons (with Control or
// Alt it is no move of the keyboard, and stops here too). Space reaches the button that has the
// keyboard, which presses itself.
bool cKWWinMsgBox::KWOnKeyDown(uint32 key, uint32 modifiers) {
    if (key == kBoxKeyTab && (modifiers & (nKWWinMsg::kFlagControl | nKWWinMsg::kFlagAlt)) == 0)
        return false;
    answer_key(key, modifiers);
    return true;
}

// Return, Escape and Alt+F4 are the box's before they reach the button that has the keyboard: a
// button answers Return with itself, and one the player pressed and took back (moving off it before
// letting go) has the keyboard as well.
bool cKWWinMsgBox::DoMessage(cKWMessage& message) {
    if (message.type == nKWWinMsg::kKeyPreview && message.data2 == nKWWinMsg::kKeyDown &&
        message.data3 != 0) {
        auto* target = reinterpret_cast<cIKWWin*>(message.data1);
        const auto* key = reinterpret_cast<const cKWMessage*>(message.data3);
        if (target != nullptr && target != static_cast<cIKWWin*>(this) && target->IsWinInParentChain(this) &&
            answer_key(uint32(key->data1), uint32(key->data2)))
            return true;
    }
    return cKWWinDlg::DoMessage(message);
}

// The keyboard given to the box (as its modal run starts) goes on to the default button, from
// which Tab moves along the row and on which Space presses. Taken from one of its buttons (a press
// on the box to drag it), it goes back to that button: the drag moves no keyboard.
bool cKWWinMsgBox::KWOnSetFocus(cIKWWin* previous) {
    cIKWWin* button = mpDefault != nullptr ? mpDefault->AsIKWWin() : nullptr;
    if (previous != nullptr && previous->GetParentWin() == static_cast<cIKWWin*>(this) &&
        previous->GetFlag(kWinFlagAcceptFocus))
        button = previous;
    if (button != nullptr && button->IsVisible() && button->IsEnabled() && SetFocusTo(button))
        return true;
    return cKWWinDlg::KWOnSetFocus(previous);
}

bool cKWWinMsgBox::KWOnCommand(uint32 code, uintptr_t data) {
    if (code != cKWWinBtn::kActivated)
        return false;
    KWEndDialog(uint32(data));
    return true;
}

bool cKWWinMsgBox::KWOnMouseDownL(int32 x, int32 y, uint32) {
    mPressX = x;
    mPressY = y;
    mDragging = true;
    KWSetCapture();
    return true;
}

bool cKWWinMsgBox::KWOnMouseMove(int32 x, int32 y, uint32) {
    if (!mDragging)
        return false;
    KWWinOffset(x - mPressX, y - mPressY);
    return true;
}

// The capture taken away mid-drag (the game losing the focus) ends the drag: the release goes
// elsewhere, and the box would otherwise follow the pointer with no button held.
bool cKWWinMsgBox::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    if (next != static_cast<cIKWWin*>(this))
        mDragging = false;
    return false;
}

bool cKWWinMsgBox::KWOnMouseUpL(int32, int32, uint32) {
    if (!mDragging)
        return false;
    KWReleaseCapture();
    mDragging = false;
    return true;
}
