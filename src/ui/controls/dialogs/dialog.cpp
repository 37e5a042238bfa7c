#include "ui/controls/dialogs/dialog.h"

#include "ui/base/manager/kw_win_mgr_interface.h"

cKWWinDlg::~cKWWinDlg() {
    cKWWin::Shutdown();
}

bool cKWWinDlg::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinDlgIID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWWinDlg*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinDlg::KWEndDialog(uint32 result) {
    return mpWinMgr != nullptr &&
           mpWinMgr->KWWinMsgPost(nKWWinMsg::kEndModal, nKWWinMsg::Word(static_cast<cIKWWin*>(this)), result);
}

bool cKWWinDlg::KWOnKeyDown(uint32 key, uint32 modifiers) {
    // A child that does not take the key hands it on to its notification target, this dialog, most
    // often: the key coming back while it is on its way is not handled, rather than handed to the
    // same child again without end.
    if (mHandingKey)
        return false;
    cIKWWin* child = IsChildKeyEquivalent(key, modifiers);
    if (child == nullptr)
        return false;
    if (mpWinMgr != nullptr)
        mpWinMgr->KWSetFocus(child);
    mHandingKey = true;
    const bool handled = SendMsg(child, nKWWinMsg::kKeyDown, key, modifiers, 0);
    mHandingKey = false;
    return handled;
}
