// The standard controls join the UI scripts: each class's interpreter and writer, written in the
// script library as templates over a control's interface, are instantiated here over the real
// interfaces and registered under their interface ids. KWRegisterControlClasses calls it, so the
// classes that can be made by id can also be read from and written to scripts.
#include "ui/controls/control_scripts.h"

#include "ui/base/controls/grid_interface.h"
#include "ui/controls/browser/file_browser.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/buttons/option_group.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/flat_rect.h"
#include "ui/controls/folders.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/list_box.h"
#include "ui/controls/outline.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/slider.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/static_text.h"
#include "ui/controls/text/text_edit.h"
#include "ui/controls/text/text_ticker.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/controls/views/bitmap_window.h"
#include "ui/script/vocabularies/bitmap_vocabulary.h"
#include "ui/script/vocabularies/button_vocabulary.h"
#include "ui/script/vocabularies/file_browser_vocabulary.h"
#include "ui/script/vocabularies/flat_rect_vocabulary.h"
#include "ui/script/vocabularies/folders_vocabulary.h"
#include "ui/script/vocabularies/generic_window_vocabulary.h"
#include "ui/script/vocabularies/grid_vocabulary.h"
#include "ui/script/vocabularies/line_input_vocabulary.h"
#include "ui/script/vocabularies/list_box_vocabulary.h"
#include "ui/script/vocabularies/option_group_vocabulary.h"
#include "ui/script/vocabularies/outline_vocabulary.h"
#include "ui/script/vocabularies/slider_vocabulary.h"
#include "ui/script/vocabularies/spinner_vocabulary.h"
#include "ui/script/vocabularies/text_edit_vocabulary.h"
#include "ui/script/vocabularies/text_vocabulary.h"
#include "ui/script/vocabularies/tree_view_vocabulary.h"

// A script's face is asked for by the script's interface id: each control must answer the same one.
static_assert(kIKWWinFlatRectIID == nKWScriptClasses::kIFlatRect);
static_assert(kIKWWinOutlineIID == nKWScriptClasses::kIOutline);
static_assert(nKWControlIDs::kIText == nKWScriptClasses::kIText);
static_assert(nKWControlIDs::kIButton == nKWScriptClasses::kIButton);
static_assert(nKWControlIDs::kISlider == nKWScriptClasses::kISlider);
static_assert(nKWControlIDs::kIScrollbar == nKWScriptClasses::kIScrollbar);
static_assert(nKWControlIDs::kITextEdit == nKWScriptClasses::kITextEdit);
static_assert(nKWControlIDs::kIListBox == nKWScriptClasses::kIListBox);
static_assert(nKWControlIDs::kILineInput == nKWScriptClasses::kILineInput);
static_assert(nKWControlIDs::kIOptGrp == nKWScriptClasses::kIOptGrp);
static_assert(nKWControlIDs::kISpinner == nKWScriptClasses::kISpinner);
static_assert(nKWControlIDs::kIGen == nKWScriptClasses::kIGen);
static_assert(nKWControlIDs::kIBMP == nKWScriptClasses::kIBMP);
static_assert(kIKWWinComboIID == nKWScriptClasses::kICombo);
static_assert(kIKWWinFoldersIID == nKWScriptClasses::kIFolders);
static_assert(kIKWWinTextTickerIID == nKWScriptClasses::kITextTicker);
static_assert(kIKWWinGridIID == nKWScriptClasses::kIGrid);
static_assert(kIKWWinTreeViewIID == nKWScriptClasses::kITreeView);
static_assert(kIKWWinFileBrowserIID == nKWScriptClasses::kIFileBrowser);

void KWJoinControlScripts() {
    JoinKWWinFlatRectScript<cIKWWinFlatRect>();
    JoinKWWinTextScript<cIKWWinTextControl>();
    JoinKWWinBtnScript<cIKWWinBtnControl>();
    JoinKWWinSliderScript<cIKWWinSliderControl>();
    JoinKWWinScrollbarScript<cIKWWinScrollbarControl>();
    JoinKWWinTextEditScript<cIKWWinTextEditControl>();
    JoinKWWinListBoxScript<cIKWWinListBoxControl>();
    JoinKWWinComboScript<cIKWWinCombo>();
    JoinKWWinFoldersScript<cIKWWinFolders>();
    JoinKWWinLineInputScript<cIKWWinLineInputControl>();
    JoinKWWinOptGrpScript<cIKWWinOptGrpControl, cIKWWinBtnControl>();
    JoinKWWinSpinnerScript<cIKWWinSpinnerControl>();
    JoinKWWinOutlineScript<cIKWWinOutline>();
    JoinKWWinTextTickerScript<cIKWWinTextTicker>();
    JoinKWWinGridScript<cIKWWinGrid>();
    JoinPQ3WinGenScript<cIKWWinGenControl>();
    JoinKWWinBMPScript<cIKWWinBMPControl>();
    JoinKWWinTreeViewScript<cIKWWinTreeView>();
    JoinKWWinFileBrowserScript<cIKWWinFileBrowser>();
}
