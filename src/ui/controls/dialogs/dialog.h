// cKWWinDlg, the base of modal dialog windows: a key goes to the child whose key equivalent it is
// (which also takes the focus), characters and key releases stop here, and KWEndDialog ends the
// modal run of this window with a result by posting the window manager's end-modal message.
#pragma once

#include "ui/base/win/kw_win.h"

inline constexpr uint32 kIKWWinDlgIID = 0xc12e57e2;

class cIKWWinDlg : public cIKWUnknown {
public:
    virtual bool KWEndDialog(uint32 result) = 0;

protected:
    ~cIKWWinDlg() = default;
};

class cKWWinDlg : public cKWWin, public cIKWWinDlg {
public:
    cKWWinDlg() = default;
    ~cKWWinDlg() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    // False when the window has no window manager to end its run.
    bool KWEndDialog(uint32 result) override;

    bool KWOnCharacter(char) override { return true; }
    bool KWOnKeyDown(uint32 key, uint32 modifiers) override;
    // Tab goes round the controls of a dialog.
    bool IsTabRing() override { return true; }
    bool KWOnKeyUp(uint32, uint32) override { return true; }

private:
    bool mHandingKey = false; // a key is on its way to the child it is the equivalent of
};
