// cKWWinMsgBox, the toolkit's message box: an optional caption bar, the message wrapped and
// centred, and a row of one to three coloured buttons from six fixed sets (100 pixels wide, wider
// for a caption in the player's language that needs it), laid out by the box and centred on the
// main window. The window manager makes one by class id, fills it with CreateDlg and
// runs it modally; the run ends with the id of the button pressed.
//
// Return answers the set's first (default) button and Escape or Alt+F4 its last (cancel) button,
// so a box never answers with a button it does not show, whichever button has the keyboard; the
// default button carries a dark frame that says so. The keyboard starts on the default button,
// Tab and Shift+Tab move it along the row, and Space presses the button that has it. The message
// is shown as it stands: it is never read as a format.
#pragma once

#include "ui/base/controls/kw_win_msg_box_interface.h"
#include "ui/controls/dialogs/dialog.h"

class cIKWWinBtnControl;
class cIKWWinText;

class cKWWinMsgBox : public cKWWinDlg, public cIKWWinMsgBox {
public:
    // The buttons' window ids, which are also the box's results.
    static constexpr uint32 kAbort = 0x53018146, kCancel = 0x53018147, kIgnore = 0x53018148,
                            kNo = kKWMsgBoxNo;
    static constexpr uint32 kOK = kKWMsgBoxOK, kRetry = 0x5301814b, kYes = kKWMsgBoxYes;
    static constexpr uint32 kBoxID = 0xa999b756;
    static constexpr uint32 kButtonWidth = 100;

    cKWWinMsgBox();
    ~cKWWinMsgBox() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool CreateDlg(const cIKWString& text, const cIKWString& caption, uint32 style) override;
    // As above, keeping the caption, with no title fill colour.
    bool CreateDlg(const cIKWString& text, uint32 style);
    bool DestroyDlg() { return Shutdown(); }
    bool SetTitleFillColor(uint32 native) {
        mTitleFill = native;
        return true;
    }
    bool SetTitleFillColor(uint8 r, uint8 g, uint8 b) { return SetTitleFillColor(MakeFillColor(r, g, b)); }
    // No reference added.
    cIKWWinBtnControl* GetDefaultButton() const { return mpDefault; }
    cIKWWinBtnControl* GetCancelButton() const { return mpCancel; }
    cIKWWinText* GetTitleText() const { return mpTitle; }
    cIKWWinText* GetMessageText() const { return mpMessage; }

    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 modifiers) override;
    bool KWOnKeyUp(uint32, uint32) override { return true; }
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool KWOnCommand(uint32 code, uintptr_t data) override;
    bool KWOnSetFocus(cIKWWin* previous) override;
    bool DoMessage(cKWMessage& message) override;

private:
    // The button of the id, captioned and coloured, at least kButtonWidth wide and wider for a caption
    // that needs it, up to `widest`; added to the box, with one reference. Null for another id.
    cIKWWinBtnControl* create_and_add_button(uint32 id, int32 widest);
    void release_children();
    // Return, Escape and Alt+F4 answer the box's own buttons; true when the key was one of them.
    bool answer_key(uint32 key, uint32 modifiers);

    cJNString mMessage;
    uint32 mStyle = 0;
    uint32 mTitleFill = 0;
    cIKWWinBtnControl* mpDefault = nullptr;
    cIKWWinBtnControl* mpCancel = nullptr;
    cIKWWinText* mpTitle = nullptr;
    cIKWWinText* mpMessage = nullptr;
    uint32 mLight = 0, mDark = 0;
    bool mDragging = false;
    int32 mPressX = 0, mPressY = 0;
};
