// The terrain's dialogs, made from their UI scripts and run modally over the main window: the
// change-terrain dialog the city view opens, and the three dialogs of edge reconciliation (the edges
// match; the edges differ, match them?; these cells will change, go ahead?). Each controller is the
// message filter of its window: a click on one of the buttons that end it ends the modal run with
// the button's id, every other button's command is swallowed (a check box still toggles), but the
// frame's close box and end button are left to the frame, which ends the run with their own id (the
// answer "no"). The keyboard goes back to the window that had it before the dialog.
//
// cLNDTerrainDialogs serves the terrain's dialog seam from them, with the pop-up setting, the
// modal state of the window manager and the reconcile-edges-at-start preference of the application.
#pragma once

#include <initializer_list>

#include "ground/kw_unknown.h"
#include "terrain/lnd_terrain_seams.h"
#include "ui/base/win/kw_win_interface.h"

// Resource and control ids of the dialogs' UI scripts (type 0, group 0x96a006b0).
namespace nLNDTerrainDialogIDs {
inline constexpr uint32 kScriptGroup = 0x96a006b0;
// The change-terrain dialog: its window, option group (options 1 and 4) and OK button; its Cancel
// is the frame's end button.
inline constexpr uint32 kChangeTerrainScript = 0x69189a5f;
inline constexpr uint32 kChangeTerrainWindowID = 0x10000001;
inline constexpr uint32 kChangeTerrainOptions = 16;
inline constexpr uint32 kChangeTerrainOK = 11;
inline constexpr int32 kOptionFirstType = 1;
inline constexpr int32 kOptionKeepType = 4;
// The reconciliation dialogs share one window id and their buttons' ids.
inline constexpr uint32 kMismatchScript = 0x8a4d0a17;
inline constexpr uint32 kNoMismatchScript = 0x0a4d0c43;
inline constexpr uint32 kDamageScript = 0xca4d0b22;
inline constexpr uint32 kReconcileWindowID = 0x6a4d0a59;
inline constexpr uint32 kButtonYes = 0x6a4d0a6b;
inline constexpr uint32 kButtonNo = 0x6a4d0a71;
inline constexpr uint32 kDontAskAgain = 0x6a4d345b;
} // namespace nLNDTerrainDialogIDs

// What the dialogs share: the modal run of a script window with the controller as its filter.
class cLNDTerrainDialog : public cIKWWinMessageFilter, public cJNRefCount {
public:
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    // A command of a button of the dialog's window: handled; the buttons that end the dialog end its
    // modal run with their id. The frame's close box and end button, and every other message, are
    // not handled here.
    bool DoMessage(cIKWWin* window, cKWMessage& message) override;

protected:
    cLNDTerrainDialog(uint32 windowId, std::initializer_list<uint32> endButtons);
    ~cLNDTerrainDialog() override = default;

    // Builds the script's window under the main window, sets it up (Prepare), runs it modally at
    // its saved position (saved again after), reads it (Finish) and destroys it. False (nothing run)
    // without a main window or when the window cannot be made; `result` is the code that ended the
    // run (0 when none ran).
    bool Run(uint32 script, uint32& result);
    virtual void Prepare(cIKWWin*) {}
    virtual void Finish(cIKWWin*) {}

private:
    uint32 mWindowId;
    uint32 mEndButtons[2] = {0, 0};
};

// The terrain type: option 1 is type 0, option 4 keeps the type as it is.
class cLNDChangeTerrainUI final : public cLNDTerrainDialog {
public:
    cLNDChangeTerrainUI();
    // True when the player chose OK; `type` then holds the choice. Cancel leaves it.
    bool DoDialog(int32& type);

private:
    void Prepare(cIKWWin* window) override;
    void Finish(cIKWWin* window) override;
    int32 mType = 0;
    int32 mOption = 0;
};

// "The edges differ, match them?": true to match; `dontAskAgain` is the check box.
class cLNDEdgeReconcileInformMismatch final : public cLNDTerrainDialog {
public:
    cLNDEdgeReconcileInformMismatch();
    bool DoDialog(bool& dontAskAgain);

private:
    void Finish(cIKWWin* window) override;
    bool mChecked = false;
};

// "The edges match": true whenever there is a main window, shown or not.
class cLNDEdgeReconcileInformNoMismatch final : public cLNDTerrainDialog {
public:
    cLNDEdgeReconcileInformNoMismatch();
    bool DoDialog();
};

// "These cells will change, go ahead?": true to go ahead.
class cLNDEdgeReconcileInformDamage final : public cLNDTerrainDialog {
public:
    cLNDEdgeReconcileInformDamage();
    bool DoDialog();
};

class cLNDTerrainDialogs final : public cILNDTerrainDialogs {
public:
    bool PopupsEnabled() override;
    // The application's preference (on when there is none).
    bool GetReconcileEdgesAtStart() override;
    // Writes the preference; a change saves the application's preferences.
    void SetReconcileEdgesAtStart(bool on) override;
    bool IsModalWindowUp() override;
    bool InformNoMismatch() override;
    bool AskMismatch(bool& dontAskAgain) override;
    bool AskDamage() override;
    bool ChangeTerrainType(int32& type) override;
};

// Installs the dialogs as the terrain's, and takes them away again (main thread).
void LNDInstallTerrainDialogs();
void LNDRemoveTerrainDialogs();
