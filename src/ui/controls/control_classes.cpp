#include "ui/controls/control_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "ui/controls/browser/file_browser.h"
#include "ui/controls/browser/file_list_grid.h"
#include "ui/controls/browser/file_list_view.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/buttons/option_group.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control_scripts.h"
#include "ui/controls/dialogs/display_picker_dialog.h"
#include "ui/controls/dialogs/message_box.h"
#include "ui/controls/flat_rect.h"
#include "ui/controls/folders.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/knob.h"
#include "ui/controls/list_box.h"
#include "ui/controls/menus/pie_menu.h"
#include "ui/controls/outline.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/scroll_bar2.h"
#include "ui/controls/slider.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/static_text.h"
#include "ui/controls/text/text_edit.h"
#include "ui/controls/text/text_ticker.h"
#include "ui/controls/tips/tool_tip_manager.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/controls/views/bitmap_window.h"
#include "ui/controls/window_location_saver.h"

namespace {

// A new control, its count still 0, seen as the window the object model starts from.
template <typename tClass> cIKWUnknown* Make() {
    return static_cast<cIKWWin*>(new tClass);
}

// The text edit made by class id, as UI scripts and the control manager make it: editable, wrapped,
// both scroll bars (wrapped, the edit keeps only the vertical one), outline, opaque, caret, insert,
// undo and the clipboard. Scripts name only the flags they change from this style.
cIKWUnknown* MakeTextEdit() {
    return static_cast<cIKWWin*>(new cKWWinTextEdit(0x11ff));
}

cIKWUnknown* MakeLocationSaver() {
    return static_cast<cIQPWinLocationSaver*>(new cQPWinLocationSaver);
}

} // namespace

bool KWRegisterControlClasses() {
    cJNCOMDllDirector* windows = GetKWWinCOMDllDirector();
    bool all = windows->ReplaceCls(kKWWinFlatRectCLSID, &Make<cKWWinFlatRect>);
    all &= windows->ReplaceCls(kKWWinSliderCLSID, &cKWWinSlider::CreateNewObject);
    // The driver's display picker asks for its map dialog by this id (the toolkit adds it).
    windows->AddCls(kDisplayMapDialogCLSID, &Make<cKWDisplayPickerDlg>);
    all &= windows->ReplaceCls(kKWWinScrollbarCLSID, &cKWWinScrollbar::CreateNewObject);
    all &= windows->ReplaceCls(kKWWinListBoxCLSID, &Make<cKWWinListBox>);
    all &= windows->ReplaceCls(kKWWinTextEditCLSID, &MakeTextEdit);
    all &= windows->ReplaceCls(kKWWinGenCLSID, &Make<cKWWinGen>);
    all &= windows->ReplaceCls(kKWWinBtnCLSID, &cKWWinBtn::CreateNewObject);
    all &= windows->ReplaceCls(kKWWinTextCLSID, &Make<cKWWinText>);
    all &= windows->ReplaceCls(kKWWinOptGrpCLSID, &Make<cKWWinOptGrp>);
    all &= windows->ReplaceCls(kKWWinLineInputCLSID, &Make<cKWWinLineInput>);
    all &= windows->ReplaceCls(kKWWinSpinnerCLSID, &cKWWinSpinner::CreateNewObject);
    all &= windows->ReplaceCls(kKWWinScrollbar2CLSID, &cKWWinScrollbar2::CreateNewObject);
    all &= windows->ReplaceCls(kKWWinOutlineCLSID, &Make<cKWWinOutline>);
    all &= windows->ReplaceCls(kKWWinComboCLSID, &Make<cKWWinCombo>);
    all &= windows->ReplaceCls(kKWWinMsgBoxClassID, &Make<cKWWinMsgBox>);
    all &= windows->ReplaceCls(kKWWinFoldersCLSID, &Make<cKWWinFolders>);
    all &= windows->ReplaceCls(kKWWinTextTickerCLSID, &Make<cKWWinTextTicker>);
    if (!windows->ReplaceCls(kKWWinBMPCLSID, &Make<cKWWinBMP>))
        windows->AddCls(kKWWinBMPCLSID, &Make<cKWWinBMP>);
    all &= windows->ReplaceCls(kKWWinTreeViewCLSID, &Make<cKWWinTreeView>);
    all &= windows->ReplaceCls(kKWWinFileBrowserCLSID, &Make<cKWWinFileBrowser>);
    if (!windows->ReplaceCls(kKWWinPieMenuCLSID, &Make<cKWWinPieMenu>))
        windows->AddCls(kKWWinPieMenuCLSID, &Make<cKWWinPieMenu>);
    if (!windows->ReplaceCls(kKWWinGridCLSID, &Make<cKWWinGrid>))
        windows->AddCls(kKWWinGridCLSID, &Make<cKWWinGrid>);
    // The file browser shows its rows in grids.
    nKWFileBrowserHost::SetListMaker(&MakeFileBrowserGrid);
    // The window location saver is no window; the game's tables do not list it, so it is added.
    windows->AddCls(kQPWinLocationSaverCLSID, &MakeLocationSaver);
    if (!windows->ReplaceCls(kKWWinToolTipMgrCLSID, &cKWWinToolTipMgr::CreateNewObject))
        windows->AddCls(kKWWinToolTipMgrCLSID, &cKWWinToolTipMgr::CreateNewObject);
    // The knob is served by the game's scripted-window director.
    all &= VX9GetVX9ScriptedWindowCOMDirector()->ReplaceCls(kKWWinKnobCLSID, &Make<cKWWinKnob>);
    KWJoinControlScripts();
    return all;
}
