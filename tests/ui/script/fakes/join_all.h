// The fake controls joined to the scripts, as each control's own code joins itself.
#pragma once

#include "ui/script/fakes/fake_controls.h"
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

namespace uiscripttest {

inline void JoinFakeControls() {
    JoinKWWinFlatRectScript<FakeFlatRect>();
    JoinKWWinTextScript<FakeText>();
    JoinKWWinBtnScript<FakeButton>();
    JoinKWWinBMPScript<FakeBitmap>();
    JoinKWWinSliderScript<FakeSlider>();
    JoinKWWinScrollbarScript<FakeScrollbar>();
    JoinKWWinTextEditScript<FakeTextEdit>();
    JoinKWWinListBoxScript<FakeListBox>();
    JoinKWWinComboScript<FakeCombo>();
    JoinKWWinLineInputScript<FakeLineInput>();
    JoinKWWinOptGrpScript<FakeOptGrp, FakeButton>();
    JoinKWWinSpinnerScript<FakeSpinner>();
    JoinKWWinOutlineScript<FakeOutline>();
    JoinKWWinTextTickerScript<FakeTextTicker>();
    JoinPQ3WinGenScript<FakeGen>();
    JoinKWWinFoldersScript<FakeFolders>();
    JoinKWWinFileBrowserScript<FakeFileBrowser>();
    JoinKWWinTreeViewScript<FakeTreeView>();
    JoinKWWinGridScript<FakeGrid>();
}

} // namespace uiscripttest
