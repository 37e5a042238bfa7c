// Whole branches changed under the input they hold: a panel disabled with the focus or the capture
// inside it, a window moved to another parent while it has the focus, the capture and the mouse,
// the z-order changed by a handler of the mouse message going down, and a main window sized to
// nothing and to the ends of the range with its windows inside.
#include <gtest/gtest.h>

#include <climits>

#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class BranchChanges : public ToolkitWorld {};

TEST_F(BranchChanges, DisablingAPanelTakesTheFocusAndTheCaptureFromTheWindowsInsideIt) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40});
    ProbeWin* field = Add("field", {0, 0, 10, 10}, panel);
    ProbeWin* slider = Add("slider", {10, 10, 20, 20}, panel);
    manager->KWSetFocus(field);
    slider->KWSetCapture();
    ASSERT_EQ(manager->KWGetFocus(), field);
    ASSERT_EQ(manager->KWGetCapture(), slider);

    panel->SetFlag(cIKWWin::kWinFlagEnabled, false);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    // The panel's notification target is the main window, which takes the focus.
    EXPECT_EQ(manager->KWGetFocus(), Main());
    ClearJournal();
    Press('a');
    Route(kMouseDownL, 15, 15);
    Route(kMouseUpL, 15, 15);
    EXPECT_FALSE(Said("field key 97")) << "a field of a disabled panel took the key";
    EXPECT_FALSE(Said("slider downL 5,5")) << "a slider of a disabled panel took the press";

    // Enabled again, the panel's windows take input as before.
    panel->SetFlag(cIKWWin::kWinFlagEnabled, true);
    Route(kMouseDownL, 5, 5);
    EXPECT_EQ(manager->KWGetFocus(), field);
    ClearJournal();
    Press('a');
    EXPECT_TRUE(Said("field key 97"));
}

// A window moved to another parent leaves the focus, the capture and the mouse behind as it leaves
// the old one, and takes input in the new one at its new place.
TEST_F(BranchChanges, AWindowMovedToAnotherParentTakesInputAtItsNewPlace) {
    ProbeWin* left = Add("left", {0, 0, 30, 40});
    ProbeWin* right = Add("right", {30, 0, 60, 40});
    ProbeWin* field = Add("field", {0, 0, 10, 10}, left);
    Route(kMouseMove, 5, 5);
    manager->KWSetFocus(field);
    field->KWSetCapture();
    ClearJournal();

    ASSERT_TRUE(right->ChildAdd(field));
    EXPECT_EQ(field->GetParentWin(), right);
    EXPECT_EQ(field->GetNotificationTarget(), right);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_TRUE(Said("field exit to none"));
    EXPECT_TRUE(manager->IsWindowValid(manager->KWGetFocus()));
    EXPECT_NE(manager->KWGetFocus(), field);
    EXPECT_FALSE(left->ChildExists(field));

    ClearJournal();
    Route(kMouseMove, 5, 5);
    EXPECT_FALSE(Said("field move 5,5")) << "the old place still hit the window";
    Route(kMouseMove, 35, 5);
    EXPECT_TRUE(Said("field move 5,5"));
    Route(kMouseDownL, 35, 5);
    EXPECT_EQ(manager->KWGetFocus(), field);
    ClearJournal();
    Press('b');
    EXPECT_TRUE(Said("field key 98"));
}

// A window's mouse handler that brings another window over the point makes the next message at the
// same point reach that window.
TEST_F(BranchChanges, AZOrderChangeMadeByAMouseHandlerSendsTheNextMessageToTheWindowInFront) {
    Add("back", {0, 0, 20, 20});
    ProbeWin* front = Add("front", {0, 0, 20, 20});
    front->onMessage = [&](ProbeWin&) {
        if (journal.back() == "front move 5,5")
            front->SendToBack();
    };
    Route(kMouseMove, 5, 5);
    ASSERT_TRUE(Said("front move 5,5"));
    ClearJournal();
    Route(kMouseMove, 5, 5);
    EXPECT_TRUE(Said("back move 5,5"));
    EXPECT_FALSE(Said("front move 5,5"));
}

// The main window sized to nothing and to the ends of the range, with children of every kind of
// area inside it, takes input and paints without harm and comes back whole.
TEST_F(BranchChanges, AMainWindowSizedToNothingOrTheRangeEndsComesBackWhole) {
    ProbeWin* panel = Add("panel", {4, 4, 40, 40});
    ProbeWin* field = Add("field", {2, 2, 12, 12}, panel);
    ProbeWin* far = Add("far", {INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX}, panel);
    panel->SetFlag(cIKWWin::kWinFlagPBuff, true);
    const cJNRect sizes[] = {
        {0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
    };
    for (const cJNRect& size : sizes) {
        Main()->SetArea(size);
        manager->Plot();
        for (int32 p : {INT_MIN, -1, 0, 7, 47, INT_MAX}) {
            Route(kMouseMove, p, p);
            Route(kMouseDownL, p, p);
            Route(kMouseUpL, p, p);
        }
        far->IsPointInWindowScreenCoordinates(INT_MAX - 1, INT_MAX - 1);
    }
    Main()->SetArea(0, 0, kScreenWidth, kScreenHeight);
    cJNRect absolute;
    field->GetAreaAbsolute(absolute);
    EXPECT_EQ(absolute, cJNRect(6, 6, 16, 16));
    field->InvalidateSelfAndParents();
    ClearJournal();
    manager->Plot();
    EXPECT_TRUE(Said("field paint"));
    Route(kMouseDownL, 8, 8);
    EXPECT_TRUE(Said("field downL 2,2"));
}

} // namespace
