#include "gameui/lnd_terrain_dialogs.h"

#include "app_interface/vx9_app_interface.h"
#include "app_interface/vx9_preferences.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "gameui/vx9_screen_support.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/buttons/option_group.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/window_location_saver.h"

// The helpers have a namespace of their own: the game's window files are compiled several to a unit.
namespace {
namespace terraindialogs {

cILNDTerrainDialogs* gInstalled = nullptr;

// Each dialog runs on a controller of its own, held for the run.
template <class Dialog, class... Args> bool RunDialog(Args&... args) {
    auto* dialog = new Dialog;
    dialog->AddRef();
    const bool answer = dialog->DoDialog(args...);
    dialog->Release();
    return answer;
}

} // namespace terraindialogs
} // namespace

cLNDTerrainDialog::cLNDTerrainDialog(uint32 windowId, std::initializer_list<uint32> endButtons)
    : mWindowId(windowId) {
    size_t i = 0;
    for (uint32 id : endButtons)
        if (i < 2)
            mEndButtons[i++] = id;
}

bool cLNDTerrainDialog::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid != kIKWUnknownIID && iid != kIKWWinMessageFilterIID) {
        *out = nullptr;
        return false;
    }
    *out = static_cast<cIKWWinMessageFilter*>(this);
    AddRef();
    return true;
}

bool cLNDTerrainDialog::DoMessage(cIKWWin* window, cKWMessage& message) {
    if (window == nullptr || window->GetID() != mWindowId || message.type != nKWWinMsg::kCommand ||
        uint32(message.data1) != cKWWinBtn::kActivated)
        return false;
    const uint32 code = uint32(message.data2);
    // The close box and the end button are the frame's: it ends the run with their id.
    if (code == cKWWinGen::kCloseBtnID || code == cKWWinGen::kEndBtnID)
        return false;
    for (uint32 button : mEndButtons)
        if (button != 0 && code == button)
            if (cIKWWinMgr* manager = JN::WM())
                manager->EndModal(window, code);
    return true;
}

bool cLNDTerrainDialog::Run(uint32 script, uint32& result) {
    result = 0;
    cIKWWinMgr* manager = JN::WM();
    cIKWWin* main = manager != nullptr ? manager->GetMainWindow() : nullptr;
    if (main == nullptr)
        return false;
    // The window with the keyboard gets it back afterwards if it still exists; the reference keeps
    // it asking-safe until then.
    cIKWWin* focus = manager->KWGetFocus();
    if (focus != nullptr)
        focus->AddRef();
    cIKWWin* window = nVX9GameUI::CreateCentredScriptWindow(main, script, mWindowId);
    if (window != nullptr) {
        window->AddMessageFilter(this);
        // The window is driven by this filter and its frame alone.
        if (auto* framed = dynamic_cast<cIKWWinGenControl*>(window))
            framed->SetWinProc(nullptr);
        Prepare(window);
        if (QP::spWinLocationSaver != nullptr)
            QP::spWinLocationSaver->RestoreWindowLocation(window, true);
        result = manager->DoModalWin(window);
        if (QP::spWinLocationSaver != nullptr)
            QP::spWinLocationSaver->SaveWindowLocation(window);
        Finish(window);
        window->RemoveMessageFilter(this);
        manager->DestroyWindow(window);
        window->Release();
    }
    if (focus != nullptr) {
        if (manager->IsWindowValid(focus))
            manager->KWSetFocus(focus);
        focus->Release();
    }
    return window != nullptr;
}

cLNDChangeTerrainUI::cLNDChangeTerrainUI()
    : cLNDTerrainDialog(nLNDTerrainDialogIDs::kChangeTerrainWindowID,
                        {nLNDTerrainDialogIDs::kChangeTerrainOK}) {}

void cLNDChangeTerrainUI::Prepare(cIKWWin* window) {
    mOption = 0;
    if (auto* options = dynamic_cast<cIKWWinOptGrpControl*>(
            window->GetChildWindowFromIDRecursive(nLNDTerrainDialogIDs::kChangeTerrainOptions)))
        options->SetValue(mType == 0 ? nLNDTerrainDialogIDs::kOptionFirstType
                                     : nLNDTerrainDialogIDs::kOptionKeepType);
}

void cLNDChangeTerrainUI::Finish(cIKWWin* window) {
    if (auto* options = dynamic_cast<cIKWWinOptGrpControl*>(
            window->GetChildWindowFromIDRecursive(nLNDTerrainDialogIDs::kChangeTerrainOptions)))
        mOption = options->GetValue();
}

bool cLNDChangeTerrainUI::DoDialog(int32& type) {
    mType = type;
    uint32 result = 0;
    if (!Run(nLNDTerrainDialogIDs::kChangeTerrainScript, result) ||
        result != nLNDTerrainDialogIDs::kChangeTerrainOK)
        return false;
    // Only the first option names a type; the other keeps the terrain's.
    if (mOption == nLNDTerrainDialogIDs::kOptionFirstType)
        mType = 0;
    type = mType;
    return true;
}

cLNDEdgeReconcileInformMismatch::cLNDEdgeReconcileInformMismatch()
    : cLNDTerrainDialog(nLNDTerrainDialogIDs::kReconcileWindowID,
                        {nLNDTerrainDialogIDs::kButtonYes, nLNDTerrainDialogIDs::kButtonNo}) {}

void cLNDEdgeReconcileInformMismatch::Finish(cIKWWin* window) {
    auto* box = dynamic_cast<cIKWWinBtnControl*>(
        window->GetChildWindowFromIDRecursive(nLNDTerrainDialogIDs::kDontAskAgain));
    mChecked = box != nullptr && box->IsChecked();
}

bool cLNDEdgeReconcileInformMismatch::DoDialog(bool& dontAskAgain) {
    mChecked = false;
    uint32 result = 0;
    if (!Run(nLNDTerrainDialogIDs::kMismatchScript, result))
        return false;
    dontAskAgain = mChecked;
    return result == nLNDTerrainDialogIDs::kButtonYes;
}

cLNDEdgeReconcileInformNoMismatch::cLNDEdgeReconcileInformNoMismatch()
    : cLNDTerrainDialog(nLNDTerrainDialogIDs::kReconcileWindowID, {nLNDTerrainDialogIDs::kButtonYes}) {}

bool cLNDEdgeReconcileInformNoMismatch::DoDialog() {
    cIKWWinMgr* manager = JN::WM();
    if (manager == nullptr || manager->GetMainWindow() == nullptr)
        return false;
    uint32 result = 0;
    Run(nLNDTerrainDialogIDs::kNoMismatchScript, result);
    return true;
}

cLNDEdgeReconcileInformDamage::cLNDEdgeReconcileInformDamage()
    : cLNDTerrainDialog(nLNDTerrainDialogIDs::kReconcileWindowID,
                        {nLNDTerrainDialogIDs::kButtonYes, nLNDTerrainDialogIDs::kButtonNo}) {}

bool cLNDEdgeReconcileInformDamage::DoDialog() {
    uint32 result = 0;
    return Run(nLNDTerrainDialogIDs::kDamageScript, result) && result == nLNDTerrainDialogIDs::kButtonYes;
}

bool cLNDTerrainDialogs::PopupsEnabled() {
    return QP::spVX9 != nullptr && QP::spVX9->GetPopupDialogsEnabled();
}

bool cLNDTerrainDialogs::GetReconcileEdgesAtStart() {
    return QP::spPreferences == nullptr || QP::spPreferences->app.showEdgeMismatchNotice != 0;
}

void cLNDTerrainDialogs::SetReconcileEdgesAtStart(bool on) {
    if (QP::spPreferences == nullptr || (QP::spPreferences->app.showEdgeMismatchNotice != 0) == on)
        return;
    QP::spPreferences->app.showEdgeMismatchNotice = on ? 1 : 0;
    if (QP::spVX9 != nullptr)
        QP::spVX9->SavePreferences();
}

bool cLNDTerrainDialogs::IsModalWindowUp() {
    cIKWWinMgr* manager = JN::WM();
    return manager != nullptr && manager->IsModal();
}

bool cLNDTerrainDialogs::InformNoMismatch() {
    return terraindialogs::RunDialog<cLNDEdgeReconcileInformNoMismatch>();
}

bool cLNDTerrainDialogs::AskMismatch(bool& dontAskAgain) {
    return terraindialogs::RunDialog<cLNDEdgeReconcileInformMismatch>(dontAskAgain);
}

bool cLNDTerrainDialogs::AskDamage() {
    return terraindialogs::RunDialog<cLNDEdgeReconcileInformDamage>();
}

bool cLNDTerrainDialogs::ChangeTerrainType(int32& type) {
    return terraindialogs::RunDialog<cLNDChangeTerrainUI>(type);
}

void LNDInstallTerrainDialogs() {
    static cLNDTerrainDialogs dialogs;
    terraindialogs::gInstalled = &dialogs;
    LNDSetTerrainDialogs(&dialogs);
}

void LNDRemoveTerrainDialogs() {
    if (terraindialogs::gInstalled != nullptr && LNDGetTerrainDialogs() == terraindialogs::gInstalled)
        LNDSetTerrainDialogs(nullptr);
    terraindialogs::gInstalled = nullptr;
}
