// Controls made by class id, as UI scripts make them, start with the styles the window classes
// give them: a script names only the flags it changes, so a different starting style changes every
// scripted control that leaves them alone. The control manager's default text edit starts there too.
#include <gtest/gtest.h>

#include "controls_world.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_interface.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/controls/grid_interface.h"
#include "ui/controls/text/text_edit.h"

namespace {

using namespace ctltest;

class WindowClassStyles : public ControlsWorld {};

TEST_F(WindowClassStyles, TextEditsAndGridsMadeByClassIdStartWithTheirClassStyles) {
    cJNAutoRefCount<cIKWWinTextEditControl> edit;
    ASSERT_TRUE(KWCOM()->GetClassObject(kKWWinTextEditCLSID, nKWControlIDs::kITextEdit, edit.AsPPVoidParam()));
    ASSERT_TRUE(edit);
    // Editable, wrapped, the vertical scroll bar (a wrapped edit has no horizontal one), outline,
    // opaque, caret, insert, undo and the clipboard.
    constexpr uint32 kClassStyle = 0x11ffu & ~uint32(cKWWinTextEdit::kHScrollBar);
    EXPECT_EQ(edit->GetFlags(), kClassStyle);

    cJNAutoRefCount<cIKWWinGrid> grid;
    ASSERT_TRUE(KWCOM()->GetClassObject(kKWWinGridCLSID, kIKWWinGridIID, grid.AsPPVoidParam()));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetFlags(), 0x19bffu);

    // The default text edit of the control manager: the class style without the single-line flag.
    void* out = nullptr;
    ASSERT_TRUE(controls->CreateCtrl(0xe8963e41, nKWControlIDs::kITextEdit, &out));
    cJNAutoRefCount<cIKWWinTextEditControl> made(static_cast<cIKWWinTextEditControl*>(out));
    made->Release();
    EXPECT_EQ(made->GetFlags(), kClassStyle);
    ASSERT_TRUE(controls->CreateCtrl(0x68963e45, nKWControlIDs::kITextEdit, &out));
    cJNAutoRefCount<cIKWWinTextEditControl> line(static_cast<cIKWWinTextEditControl*>(out));
    line->Release();
    EXPECT_EQ(line->GetFlags(), (kClassStyle | cKWWinTextEdit::kSingleLine) & ~uint32(cKWWinTextEdit::kWrapped));
}

} // namespace
