// Modal loops on a scripted event queue: results, nesting with ends that arrive out of order, the
// window given a parent for the loop, input kept inside the modal window, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "os/system_lock.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/fakes/reused_win.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

// Notes the modal begin and end messages of the legacy message server.
class ModalNotes : public cIKWMessageTarget, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cKWMessage& m) override {
        notes.push_back((m.type == kKWModalBeginMessage ? "begin " : "end ") + std::to_string(m.data1) +
                        " nest " + std::to_string(m.data3));
        return true;
    }
    std::vector<std::string> notes;
};

class WinModal : public ToolkitWorld {
protected:
    WinModal() {
        notes = new ModalNotes;
        messages->AddNotification(notes, kKWModalBeginMessage);
        messages->AddNotification(notes, kKWModalEndMessage);
    }
    ~WinModal() override {
        messages->RemoveNotification(notes, kKWModalBeginMessage);
        messages->RemoveNotification(notes, kKWModalEndMessage);
    }
    cJNAutoRefCount<ModalNotes> notes;
};

TEST_F(WinModal, ALoopRunsTheGameUntilItsEndArrivesAndAnswersTheCode) {
    ProbeWin* owner = Add("owner", {0, 0, 10, 10});
    ProbeWin* dialog = Add("dialog", {20, 20, 40, 40}, nullptr, 5);
    dialog->HideWindow();
    manager->KWSetFocus(owner);
    bool modalSeen = false;
    queue.Then([&] {
        modalSeen = manager->IsModal() && manager->GetModalNestCount() == 1 &&
                    dialog->GetFlag(cIKWWin::kWinFlagModal) && dialog->IsVisible() &&
                    manager->KWGetFocus() == dialog && Main()->GetChildWindowFromID(5) == dialog;
        // Posted window messages keep flowing: the framework idles after every wait.
        dialog->PostMsg(dialog, kCommand, 77, 0, 0);
    });
    queue.Then([&] { manager->EndModal(dialog, 42); });
    EXPECT_EQ(manager->DoModalWin(dialog), 42u);
    EXPECT_TRUE(modalSeen);
    EXPECT_FALSE(manager->IsModal());
    EXPECT_FALSE(dialog->GetFlag(cIKWWin::kWinFlagModal));
    EXPECT_EQ(manager->KWGetFocus(), owner) << "the focus goes back";
    EXPECT_EQ(dialog->GetParentWin(), Main()) << "a window that had a parent keeps it";
    EXPECT_EQ(notes->notes, (std::vector<std::string>{"begin 5 nest 0", "end 5 nest 0"}));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "dialog command 77"), journal.end());
    ASSERT_FALSE(queue.posts.empty());
    EXPECT_EQ(queue.posts.back().number, cKWWinMgr::kEndModalMessageNumber);
    EXPECT_EQ(queue.posts.back().word1, Word(dialog)) << "the window travels whole";
}

// The events of a modal loop are dispatches of their own: a window let go of in one goes when that
// event is over, while the window whose handler runs the loop stays until its own dispatch ends.
TEST_F(WinModal, EachEventOfALoopLetsGoOfTheWindowsItReachedWhileTheLoopsOwnerStays) {
    ProbeWin* owner = Add("owner", {0, 0, 10, 10});
    ProbeWin* dialog = Add("dialog", {20, 20, 40, 40});
    ProbeWin* popup = Add("popup", {0, 0, 4, 4});
    popup->onMessage = [&](ProbeWin& self) { Main()->ChildRemove(&self); };
    std::vector<bool> inLoop;
    queue.Then([&] {
        cKWMessage m{kCommand, 1, 0, 0};
        popup->DoMessage(m);
        Main()->ChildRemove(owner); // the owner's last reference, while its handler runs the loop
    });
    queue.Then([&] {
        inLoop.push_back(Said("popup dies"));
        inLoop.push_back(manager->IsWindowValid(owner) && !Said("owner dies"));
        manager->EndModal(dialog, 4);
    });
    owner->onMessage = [&](ProbeWin&) { EXPECT_EQ(manager->DoModalWin(dialog), 4u); };
    ClearJournal();
    EXPECT_TRUE(owner->SendMsg(owner, kCommand, 2, 0, 0));
    EXPECT_EQ(inLoop, (std::vector<bool>{true, true}));
    EXPECT_TRUE(Said("owner dies"));
}

// A paced loop idles the game once a frame, however many events come between frames; an end, a
// window gone from the tree and a quit still end it at the first look, frame or not. A posted
// message that posts itself again shows the idle passes: the manager delivers posted messages when
// the game idles.
TEST_F(WinModal, ALoopIdlesTheGameOncePerFrameNotOncePerEvent) {
    ProbeWin* dialog = Add("dialog", {20, 20, 40, 40});
    const auto idles = [&] { return std::count(journal.begin(), journal.end(), "dialog command 1"); };
    dialog->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "dialog command 1")
            self.PostMsg(&self, kCommand, 1, 0, 0);
    };
    dialog->PostMsg(dialog, kCommand, 1, 0, 0);
    const uint32 start = queue.waits;
    queue.framesDue = [&](uint32 wait) { return wait - start == 3 || wait - start == 6; };
    for (int i = 0; i < 7; ++i)
        queue.Then([] {});
    long idlesInLoop = -1;
    queue.Then([&] {
        idlesInLoop = idles();
        manager->EndModal(dialog, 2);
    });
    EXPECT_EQ(manager->DoModalWin(dialog), 2u);
    EXPECT_EQ(idlesInLoop, 2) << "7 events came, 2 frames were due";
    EXPECT_EQ(queue.waits - start, 9u) << "the end is taken at the next wait, with no frame due";

    queue.framesDue = [](uint32) { return false; };
    ProbeWin* gone = Add("gone", {20, 20, 40, 40});
    queue.Then([&] { Main()->ChildDelete(gone); });
    const uint32 beforeGone = queue.waits;
    EXPECT_EQ(manager->DoModalWin(gone), kKWModalFailed);
    EXPECT_EQ(queue.waits - beforeGone, 1u) << "it ends on the pass it went";
    ProbeWin* box = Add("box", {20, 20, 40, 40});
    queue.Then([&] { fw->Quit(0); });
    const uint32 beforeQuit = queue.waits;
    EXPECT_EQ(manager->DoModalWin(box), kKWModalFailed);
    EXPECT_EQ(queue.waits - beforeQuit, 1u);
}

// While the system is locked (the program in the background) a modal loop still takes its events
// but idles the game no more than the frame loop does; once unlocked the frames idle again.
TEST_F(WinModal, ALoopDoesNotIdleTheGameWhileTheSystemIsLocked) {
    ProbeWin* dialog = Add("dialog", {20, 20, 40, 40});
    const auto idles = [&] { return std::count(journal.begin(), journal.end(), "dialog command 1"); };
    dialog->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "dialog command 1")
            self.PostMsg(&self, kCommand, 1, 0, 0);
    };
    dialog->PostMsg(dialog, kCommand, 1, 0, 0);
    long lockedIdles = -1;
    long unlockedIdles = -1;
    queue.Then([] { MacGlobals::LockSystem(); });
    for (int i = 0; i < 3; ++i)
        queue.Then([] {});
    queue.Then([&] {
        lockedIdles = idles();
        MacGlobals::UnlockSystem();
    });
    queue.Then([] {});
    queue.Then([&] {
        unlockedIdles = idles();
        manager->EndModal(dialog, 3);
    });
    EXPECT_EQ(manager->DoModalWin(dialog), 3u);
    EXPECT_FALSE(MacGlobals::IsSystemLocked());
    EXPECT_EQ(lockedIdles, 0) << "every wait had a frame due, but the system was locked";
    EXPECT_GT(unlockedIdles, 0);
}

TEST_F(WinModal, EndingAnOuterLoopWhileAnInnerRunsEndsThemInOrder) {
    ProbeWin* outer = Add("outer", {0, 0, 30, 30});
    ProbeWin* inner = Add("inner", {5, 5, 25, 25}, outer);
    std::vector<std::string> order;
    queue.Then([&] {
        // The outer dialog opens an inner one; its loop runs inside this event.
        queue.Then([&] {
            manager->EndModal(outer, 7); // arrives first, while the inner loop runs
            manager->EndModal(inner, 3);
        });
        const uint32 code = manager->DoModalWin(inner);
        order.push_back("inner " + std::to_string(code) + " nest " + std::to_string(manager->GetModalNestCount()));
    });
    const uint32 code = manager->DoModalWin(outer);
    order.push_back("outer " + std::to_string(code) + " nest " + std::to_string(manager->GetModalNestCount()));
    EXPECT_EQ(order, (std::vector<std::string>{"inner 3 nest 1", "outer 7 nest 0"}));
    EXPECT_EQ(queue.Pending(), 0u);
}

// A dialog run again from inside its own loop (a pop-up opened anew while it runs) has two loops;
// both their ends given while a third window's loop runs are kept, and each ends one of them.
TEST_F(WinModal, TwoEndsForADialogRunTwiceThatArriveWhileAnotherLoopRunsEndBothItsLoops) {
    ProbeWin* dialog = Add("dialog", {0, 0, 30, 30});
    ProbeWin* other = Add("other", {30, 0, 60, 30});
    std::vector<std::string> order;
    queue.Then([&] {
        queue.Then([&] {
            queue.Then([&] {
                manager->EndModal(dialog, 1);
                manager->EndModal(dialog, 2);
                manager->EndModal(other, 3);
            });
            order.push_back("other " + std::to_string(manager->DoModalWin(other)));
        });
        order.push_back("inner " + std::to_string(manager->DoModalWin(dialog)));
    });
    order.push_back("outer " + std::to_string(manager->DoModalWin(dialog)));
    EXPECT_EQ(order, (std::vector<std::string>{"other 3", "inner 1", "outer 2"}));
    EXPECT_EQ(manager->GetModalNestCount(), 0u);
}

// Two ends for a dialog run once, given while another window's loop runs (two answers in one
// frame), end that run with the last of them; none is left over to end the dialog's next run.
TEST_F(WinModal, TwoEndsForADialogRunOnceThatArriveWhileAnotherLoopRunsEndOnlyThatRun) {
    ProbeWin* dialog = Add("dialog", {0, 0, 30, 30});
    ProbeWin* other = Add("other", {30, 0, 60, 30});
    queue.Then([&] {
        queue.Then([&] {
            manager->EndModal(dialog, 1);
            manager->EndModal(dialog, 2);
            manager->EndModal(other, 3);
        });
        EXPECT_EQ(manager->DoModalWin(other), 3u);
    });
    EXPECT_EQ(manager->DoModalWin(dialog), 2u);
    queue.Then([&] { manager->EndModal(dialog, 5); });
    EXPECT_EQ(manager->DoModalWin(dialog), 5u);
    EXPECT_EQ(queue.Pending(), 0u);
}

// An end given to a window before its loop starts ends that loop at once, as the queue hands it to
// the loop when no loop runs; an outer loop that takes it first keeps it for the window, and a code
// kept so is used once: it does not end a later loop of the window.
TEST_F(WinModal, AnEndGivenBeforeTheLoopStartsEndsItAlsoWhenAnOuterLoopTookIt) {
    ProbeWin* dialog = Add("dialog", {20, 20, 40, 40});
    manager->EndModal(dialog, 3);
    EXPECT_EQ(manager->DoModalWin(dialog), 3u);

    ProbeWin* outer = Add("outer", {0, 0, 30, 30});
    ProbeWin* inner = Add("inner", {0, 0, 10, 10});
    std::vector<uint32> codes;
    queue.Then([&] {
        manager->EndModal(dialog, 4); // the outer loop takes it before the dialog's loop runs
        queue.Then([&] {
            codes.push_back(manager->DoModalWin(dialog));
            // Run again, with a loop inside it: the end taken above is spent.
            queue.Then([&] {
                queue.Then([&] { manager->EndModal(outer, 6); }); // the inner loop keeps it
                queue.Then([&] { manager->EndModal(inner, 0); });
                codes.push_back(manager->DoModalWin(inner));
                queue.Then([&] { manager->EndModal(dialog, 5); });
            });
            codes.push_back(manager->DoModalWin(dialog));
        });
    });
    EXPECT_EQ(manager->DoModalWin(outer), 6u);
    EXPECT_EQ(codes, (std::vector<uint32>{4, 0, 5}));
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST_F(WinModal, AnEndForAWindowThatWentEndsNoLoopOfAWindowMadeWhereItLived) {
    // The end is posted through EndModal, or as the manager's message 15 as game code posts it.
    for (const bool asMessage : {false, true}) {
        SCOPED_TRACE(asMessage ? "message 15" : "EndModal");
        auto* gone = new ReusedWin(journal, "gone");
        ASSERT_TRUE(Main()->ChildAdd(gone));
        // Still in the queue when the window goes.
        EXPECT_TRUE(asMessage ? manager->KWWinMsgPost(nKWWinMsg::kEndModal, nKWWinMsg::Word(gone), 9)
                              : manager->EndModal(gone, 9));
        Main()->ChildRemove(gone);
        auto* dialog = new ReusedWin(journal, "dialog");
        ASSERT_EQ(static_cast<cIKWWin*>(dialog), static_cast<cIKWWin*>(gone));
        ASSERT_TRUE(Main()->ChildAdd(dialog));
        queue.Then([&] { manager->EndModal(dialog, 5); });
        EXPECT_EQ(manager->DoModalWin(dialog), 5u);
        EXPECT_EQ(queue.Pending(), 0u);
        Main()->ChildRemove(dialog);
    }
}

TEST_F(WinModal, AnEndThatNoLoopTookDoesNotSwallowTheEndOfAWindowMadeWhereItsWindowLived) {
    auto* gone = new ReusedWin(journal, "gone");
    ASSERT_TRUE(Main()->ChildAdd(gone));
    EXPECT_TRUE(manager->EndModal(gone, 9)); // the window runs no loop: the frame loop drops the end
    cIKWWinEventQueue::tPosted dropped;
    ASSERT_EQ(queue.WaitAndDispatch(0, dropped), cIKWWinEventQueue::eWait::kPosted);
    Main()->ChildRemove(gone);
    auto* dialog = new ReusedWin(journal, "dialog");
    ASSERT_EQ(static_cast<cIKWWin*>(dialog), static_cast<cIKWWin*>(gone));
    ASSERT_TRUE(Main()->ChildAdd(dialog));
    // The same code, posted by the dialog itself: its loop ends with it.
    queue.Then([&] { manager->EndModal(dialog, 9); });
    EXPECT_EQ(manager->DoModalWin(dialog), 9u);
    EXPECT_EQ(queue.Pending(), 0u);
    Main()->ChildRemove(dialog);
}

TEST_F(WinModal, ASecondEndLeftInTheQueueEndsNoLoopOfTheNextWindowMadeWhereItLived) {
    // Two ends reach a dialog within one frame (a double click on OK, a close and a key): the first
    // ends its loop, the second is still in the queue when the next dialog's loop starts. The next
    // dialog's ends may come in its loop or before it starts (from a window told of its start), and
    // may include that same code after the end that ends its loop.
    const struct {
        const char* what;
        bool beforeItsLoop;
        std::vector<uint32> nextEnds;
    } cases[] = {
        {"another code, in its loop", false, {5}},
        {"another code, before its loop", true, {5}},
        {"the same code after its own, in its loop", false, {5, 4}},
        {"the same code after its own, before its loop", true, {5, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* first = new ReusedWin(journal, "first");
        ASSERT_TRUE(Main()->ChildAdd(first));
        queue.Then([&] {
            manager->EndModal(first, 3);
            manager->EndModal(first, 4);
        });
        EXPECT_EQ(manager->DoModalWin(first), 3u);
        Main()->ChildRemove(first);
        auto* next = new ReusedWin(journal, "next");
        ASSERT_EQ(static_cast<cIKWWin*>(next), static_cast<cIKWWin*>(first));
        ASSERT_TRUE(Main()->ChildAdd(next));
        const auto giveEnds = [&] {
            for (uint32 code : c.nextEnds)
                manager->EndModal(next, code);
        };
        if (c.beforeItsLoop)
            giveEnds();
        else
            queue.Then(giveEnds);
        EXPECT_EQ(manager->DoModalWin(next), 5u) << "the first dialog's second end ended the next one";
        EXPECT_EQ(queue.Pending(), c.nextEnds.size() - 1);
        Main()->ChildRemove(next);
        // The frame loop drops the ends no loop took.
        for (cIKWWinEventQueue::tPosted dropped; queue.Pending() != 0;)
            queue.WaitAndDispatch(0, dropped);
    }
}

TEST_F(WinModal, AWindowWithoutAParentBelongsToTheMainWindowForTheLoopOnly) {
    auto* box = new ProbeWin(journal, "box", 8);
    box->SetArea(cJNRect(0, 0, 10, 10));
    box->AddRef();
    bool childOfMain = false;
    queue.Then([&] {
        childOfMain = box->GetParentWin() == Main();
        manager->EndModal(box, 1);
    });
    EXPECT_EQ(manager->DoModalWin(box), 1u);
    EXPECT_TRUE(childOfMain);
    EXPECT_EQ(box->GetParentWin(), nullptr);
    EXPECT_EQ(Main()->GetChildCount(), 0u);
    box->Release();
}

TEST_F(WinModal, OnlyTheModalWindowHearsTheMouse) {
    ProbeWin* behind = Add("behind", {0, 0, 64, 48});
    ProbeWin* dialog = Add("dialog", {20, 20, 40, 40});
    manager->KWSetFocus(behind);
    bool pressedOutside = true;
    bool pressedInside = false;
    queue.Then([&] {
        ClearJournal();
        cKWMessage outside{kMouseDownL, Word(5), Word(5), 0};
        pressedOutside = manager->ProcessMouseMessage(outside);
        cKWMessage inside{kMouseDownL, Word(25), Word(26), 0};
        pressedInside = manager->ProcessMouseMessage(inside);
        manager->EndModal(dialog, 0);
    });
    manager->DoModalWin(dialog);
    EXPECT_FALSE(pressedOutside);
    EXPECT_TRUE(pressedInside);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "behind downL 5,5"), 0);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "dialog downL 5,6"), journal.end());
}

// A dialog closed while its loop is being set up (the window that loses the capture to it closes
// the panel holding it, or the dialog itself) is not run: it is neither told of the focus nor
// given it once closed, no loop waits on the queue, and the keyboard stays where it was.
TEST_F(WinModal, ADialogClosedAsItsLoopOpensRunsNoLoop) {
    for (const bool closesParent : {true, false}) {
        SCOPED_TRACE(closesParent ? "with its panel" : "itself");
        ProbeWin* field = Add("field", {0, 0, 10, 10});
        ProbeWin* panel = Add("panel", {20, 0, 60, 40});
        ProbeWin* dialog = Add("dialog", {5, 5, 30, 30}, panel);
        manager->KWSetFocus(field);
        field->KWSetCapture();
        field->onMessage = [&](ProbeWin&) {
            if (journal.back() != "field capture field>none")
                return;
            if (closesParent)
                Main()->ChildDelete(panel);
            else
                panel->ChildDelete(dialog);
        };
        dialog->onMessage = [&](ProbeWin& self) {
            const std::string& last = journal.back();
            const bool leaving =
                last.find(" blur to ") != std::string::npos || last.find(" exit to ") != std::string::npos;
            if (!self.GetFlag(cIKWWin::kWinFlagInit) && !leaving)
                ADD_FAILURE() << "the closed dialog heard: " << last;
        };
        ClearJournal();
        queue.waits = 0;
        EXPECT_EQ(manager->DoModalWin(dialog), kKWModalFailed);
        EXPECT_TRUE(Said("dialog dies"));
        EXPECT_FALSE(manager->IsModal());
        EXPECT_EQ(manager->GetModalNestCount(), 0u);
        EXPECT_EQ(queue.waits, 0u) << "no loop waited for events";
        EXPECT_EQ(manager->KWGetFocus(), field);
        EXPECT_EQ(notes->notes.back(), "end 0 nest 0") << "the loop's end is told as its beginning was";
        field->onMessage = nullptr;
        Main()->ChildDelete(field);
        if (manager->IsWindowValid(panel))
            Main()->ChildDelete(panel);
    }
}

// The field that had the keyboard closed while the loop is set up (by the window losing the
// capture to the dialog) is not given the keyboard back when the loop ends.
TEST_F(WinModal, AFieldClosedAsALoopOpensIsNotGivenTheKeyboardBack) {
    ProbeWin* field = Add("field", {0, 0, 10, 10});
    ProbeWin* holder = Add("holder", {10, 0, 20, 10});
    ProbeWin* dialog = Add("dialog", {20, 20, 40, 40});
    manager->KWSetFocus(field);
    holder->KWSetCapture();
    holder->onMessage = [&](ProbeWin&) {
        if (journal.back() == "holder capture holder>none")
            Main()->ChildDelete(field);
    };
    field->onMessage = [&](ProbeWin& self) {
        if (!self.GetFlag(cIKWWin::kWinFlagInit) && journal.back().find(" blur to ") == std::string::npos)
            ADD_FAILURE() << "the closed field heard: " << journal.back();
    };
    queue.Then([&] { manager->EndModal(dialog, 2); });
    ClearJournal();
    EXPECT_EQ(manager->DoModalWin(dialog), 2u);
    EXPECT_TRUE(Said("field dies"));
    EXPECT_TRUE(manager->KWGetFocus() == nullptr || manager->IsWindowValid(manager->KWGetFocus()));
    holder->onMessage = nullptr;
}

// A dialog that closes itself (or goes with its parent) instead of ending its loop can no longer be
// reached to end it: its loop ends with the failure code rather than keep the game waiting.
TEST_F(WinModal, AWindowDestroyedWhileItRunsALoopEndsTheLoop) {
    ProbeWin* owner = Add("owner", {0, 0, 60, 60});
    ProbeWin* dialog = Add("dialog", {20, 20, 40, 40});
    ProbeWin* inner = Add("inner", {5, 5, 15, 15}, owner);
    dialog->onMessage = [&](ProbeWin& self) { Main()->ChildDelete(&self); };
    queue.Then([&] { dialog->SendMsg(dialog, kCommand, 1, 0, 0); });
    ClearJournal();
    EXPECT_EQ(manager->DoModalWin(dialog), kKWModalFailed);
    EXPECT_FALSE(manager->IsModal());
    EXPECT_TRUE(Said("dialog dies")) << "gone once the loop lets go of it";

    queue.Then([&] { Main()->ChildDelete(owner); });
    EXPECT_EQ(manager->DoModalWin(inner), kKWModalFailed);
    EXPECT_TRUE(Said("inner dies"));

    // One that ends its loop on its way out still answers its code.
    ProbeWin* box = Add("box", {20, 20, 40, 40});
    bool closing = false;
    box->onMessage = [&](ProbeWin& self) {
        if (!closing)
            return;
        closing = false;
        manager->EndModal(&self, 6);
        Main()->ChildDelete(&self);
    };
    queue.Then([&] {
        closing = true;
        box->SendMsg(box, kCommand, 1, 0, 0);
    });
    EXPECT_EQ(manager->DoModalWin(box), 6u);
    EXPECT_EQ(queue.Pending(), 0u);
}

// The player keeps moving the mouse: the queue never runs dry, and the loop of a dialog that closed
// itself must end on the pass it closed, not wait for a quiet moment while the game stays blocked.
// An end given on the way out still comes first through the same stream.
TEST_F(WinModal, AWindowDestroyedWhileInputStreamsInEndsTheLoopOnThatPass) {
    int movesAfterClose = 0;
    bool closed = false;
    int movesLeft = 200;
    std::function<void()> move = [&] {
        if (closed)
            ++movesAfterClose;
        if (--movesLeft > 0)
            queue.Then(move);
    };
    for (bool endsOnItsWay : {false, true}) {
        SCOPED_TRACE(endsOnItsWay ? "ends on its way out" : "just closes");
        ProbeWin* dialog = Add("dialog", {20, 20, 40, 40});
        closed = false;
        movesAfterClose = 0;
        movesLeft = 200;
        bool closing = false;
        dialog->onMessage = [&](ProbeWin& self) {
            if (!std::exchange(closing, false))
                return;
            if (endsOnItsWay)
                manager->EndModal(&self, 9);
            Main()->ChildDelete(&self);
            closed = true;
        };
        queue.Then(move);
        queue.Then(move);
        queue.Then([&] {
            closing = true;
            dialog->SendMsg(dialog, kCommand, 1, 0, 0);
        });
        EXPECT_EQ(manager->DoModalWin(dialog), endsOnItsWay ? 9u : kKWModalFailed);
        EXPECT_FALSE(manager->IsModal());
        EXPECT_LE(movesAfterClose, endsOnItsWay ? 2 : 0) << "the loop kept running after its dialog closed";
        // The rest of the stream is the frame loop's.
        while (queue.Pending() > 0) {
            cIKWWinEventQueue::tPosted posted;
            queue.WaitAndDispatch(0, posted);
        }
    }
}

TEST_F(WinModal, ALoopThatCannotRunFailsWithoutSideEffectsAndAQuitEndsARunningOne) {
    EXPECT_EQ(manager->DoModalWin(nullptr), kKWModalFailed);
    ProbeWin* dead = Add("dead", {0, 0, 1, 1});
    Main()->ChildDelete(dead);
    EXPECT_EQ(manager->DoModalWin(dead), kKWModalFailed);
    EXPECT_TRUE(notes->notes.empty());
    EXPECT_EQ(manager->KWMsgBox(cJNString("text"), cJNString("caption"), 0, false, 0), kKWMsgBoxFailed)
        << "no message box class yet";

    ProbeWin* dialog = Add("dialog", {0, 0, 10, 10});
    queue.Then([&] { fw->Quit(3); });
    EXPECT_EQ(manager->DoModalWin(dialog), kKWModalFailed);
    EXPECT_FALSE(manager->IsModal());
}

} // namespace
