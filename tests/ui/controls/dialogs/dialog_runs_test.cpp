// The dialog base ended twice in one run, and a dialog that goes with an end still on its way: the
// second end reaches neither the next dialog's run nor a window that is gone.
#include <gtest/gtest.h>

#include "ui/controls/controls_world.h"
#include "ui/controls/dialogs/dialog.h"

namespace {

using namespace ctltest;

class DialogRuns : public ControlsWorld {};

TEST_F(DialogRuns, EndedTwiceTheRunTakesTheFirstAndTheNextRunIsLeftAlone) {
    auto* first = Add(new cKWWinDlg, cJNRect(10, 10, 200, 100));
    queue.Then([&] {
        EXPECT_TRUE(first->KWEndDialog(7));
        EXPECT_TRUE(first->KWEndDialog(8));
    });
    EXPECT_EQ(manager->DoModalWin(first), 7u);
    auto* second = Add(new cKWWinDlg, cJNRect(20, 20, 200, 100));
    queue.Then([&] { EXPECT_TRUE(second->KWEndDialog(9)); });
    EXPECT_EQ(manager->DoModalWin(second), 9u) << "the first dialog's second end is not the second's";
    // The second dialog ends twice and goes before the posts are read.
    queue.Then([&] {
        second->KWEndDialog(1);
        second->KWEndDialog(2);
    });
    EXPECT_EQ(manager->DoModalWin(second), 1u);
    Main()->ChildDelete(second);
    Main()->ChildDelete(first);
    manager->ProcessPostedMessages();
    auto* third = Add(new cKWWinDlg, cJNRect(20, 20, 200, 100));
    queue.Then([&] { third->KWEndDialog(3); });
    EXPECT_EQ(manager->DoModalWin(third), 3u);
}

// A key whose child closes the dialog it belongs to, in and out of a modal run.
TEST_F(DialogRuns, AKeyEquivalentChildThatClosesItsDialog) {
    for (bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "modal" : "not modal");
        auto* dialog = Add(new cKWWinDlg, cJNRect(10, 10, 200, 100));
        ProbeWin* quit = AddProbe("quit", cJNRect(5, 5, 50, 25), dialog);
        quit->SetKeyEquivalent(quit->MakeKeyEquivalent('Q', 0));
        journal.clear();
        quit->onMessage = [&](ProbeWin&) {
            if (journal.empty() || journal.back() != "quit key 81")
                return;
            if (modal)
                dialog->KWEndDialog(5);
            Main()->ChildDelete(dialog);
        };
        if (modal) {
            queue.Then([&] { Press('Q'); });
            EXPECT_EQ(manager->DoModalWin(dialog), 5u);
        } else {
            manager->KWSetFocus(dialog);
            Press('Q');
        }
        manager->ProcessPostedMessages();
        EXPECT_EQ(CountEntries(journal, "quit key 81"), 1);
        EXPECT_EQ(Main()->GetChildCount(), 0u);
        Press('Q');
    }
}

} // namespace
