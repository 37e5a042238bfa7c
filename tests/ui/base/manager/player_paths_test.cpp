// What a player does to dialogs and drags with the mouse and keys, sent through the window manager
// as the canvas sends it: modal dialogs hidden, disabled, moved or nested and ended out of order,
// drags armed on a source and ended by a key, a modal loop or a destination that goes, the wheel
// over windows that cannot take it, and paints that change the tree they paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ui/base/tools/kw_win_drag_and_drop_manager.h"
#include "ui/fakes/toolkit_world.h"
#include "util/data/jn_variant.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class PlayerPaths : public ToolkitWorld {
protected:
    PlayerPaths() { screen.canvas = cJNRect(0, 0, kScreenWidth, kScreenHeight); }
};

// A probe that notes the drag messages it hears, by name.
class NamedDragProbe : public ProbeWin {
public:
    using ProbeWin::ProbeWin;
    bool DoMessage(cKWMessage& message) override {
        const char* name = nullptr;
        switch (uint32(message.type)) {
        case nKWDragMsg::kShown: name = "shown"; break;
        case nKWDragMsg::kEnter: name = "enter"; break;
        case nKWDragMsg::kLeave: name = "leave"; break;
        case nKWDragMsg::kMove: name = "dragmove"; break;
        case nKWDragMsg::kDrop: name = "drop"; break;
        case nKWDragMsg::kCancel: name = "cancel"; break;
        default: break;
        }
        if (name != nullptr) {
            mJournal.push_back(this->name + " " + name);
            return true;
        }
        return cKWWin::DoMessage(message);
    }
};

// Three dialogs run one inside another and are ended in every order: each loop answers its own
// code, the loops end inside out, and the manager is left with no modal window.
TEST_F(PlayerPaths, NestedDialogsEndedInAnyOrderAnswerTheirOwnCodes) {
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}};
    for (const auto& order : orders) {
        const std::string name = std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
        ProbeWin* dialogs[3] = {Add("d0", {0, 0, 30, 30}), Add("d1", {5, 5, 35, 35}), Add("d2", {10, 10, 40, 40})};
        uint32 answers[3] = {0, 0, 0};
        std::vector<int> ended;
        std::function<void(int)> run = [&](int level) {
            if (level < 2)
                queue.Then([&, level] { run(level + 1); });
            else
                queue.Then([&] {
                    for (int i : order)
                        manager->EndModal(dialogs[i], 100 + i);
                });
            answers[level] = manager->DoModalWin(dialogs[level]);
            ended.push_back(level);
        };
        run(0);
        EXPECT_EQ(ended, (std::vector<int>{2, 1, 0})) << name;
        EXPECT_EQ((std::vector<uint32>(answers, answers + 3)), (std::vector<uint32>{100, 101, 102})) << name;
        EXPECT_FALSE(manager->IsModal()) << name;
        EXPECT_EQ(queue.Pending(), 0u) << name;
        for (ProbeWin* d : dialogs)
            EXPECT_FALSE(d->GetFlag(cIKWWin::kWinFlagModal)) << name;
        Main()->ChildDeleteAll();
    }
}

// The main window cannot run as a dialog of itself: the request fails and leaves nothing behind.
TEST_F(PlayerPaths, TheMainWindowAsADialogFailsWithoutSideEffects) {
    ProbeWin* field = Add("field", {0, 0, 10, 10});
    manager->KWSetFocus(field);
    queue.Then([&] { manager->EndModal(Main(), 3); });
    EXPECT_EQ(manager->DoModalWin(Main()), kKWModalFailed);
    EXPECT_FALSE(manager->IsModal());
    EXPECT_EQ(manager->GetModalNestCount(), 0u);
    EXPECT_FALSE(Main()->GetFlag(cIKWWin::kWinFlagModal));
    EXPECT_EQ(Main()->GetParentWin(), nullptr);
    EXPECT_EQ(manager->KWGetFocus(), field);
}

// A dialog hidden, disabled or moved into another panel while its loop runs: the player's presses
// reach it only while it is shown and enabled, presses elsewhere reach nothing, and the loop still
// ends with its code and hands the focus back.
TEST_F(PlayerPaths, ADialogHiddenDisabledOrMovedWhileModalKeepsInputInsideAndEnds) {
    struct Case {
        const char* name;
        std::function<void(ProbeWin& dialog, ProbeWin& panel)> change;
        bool pressReaches;
    };
    const Case cases[] = {
        {"hidden", [](ProbeWin& d, ProbeWin&) { d.HideWindow(); }, false},
        {"disabled", [](ProbeWin& d, ProbeWin&) { d.SetFlag(cIKWWin::kWinFlagEnabled, false); }, false},
        {"moved into a panel", [](ProbeWin& d, ProbeWin& p) { p.ChildAdd(&d); }, true},
    };
    for (const Case& c : cases) {
        ProbeWin* owner = Add("owner", {0, 0, 10, 10});
        ProbeWin* panel = Add("panel", {0, 0, 64, 48});
        panel->SendToBack();
        ProbeWin* dialog = Add("dialog", {20, 20, 40, 40});
        manager->KWSetFocus(owner);
        bool pressed = false, outside = true, focusInside = false;
        queue.Then([&] {
            c.change(*dialog, *panel);
            ClearJournal();
            Route(kMouseDownL, 25, 25);
            pressed = Said("dialog downL 5,5");
            Route(kMouseDownL, 5, 5);
            outside = Said("owner downL 5,5") || Said("panel downL 5,5");
            focusInside = manager->KWGetFocus() != owner;
            Press('x');
        });
        queue.Then([&] { manager->EndModal(dialog, 9); });
        EXPECT_EQ(manager->DoModalWin(dialog), 9u) << c.name;
        EXPECT_EQ(pressed, c.pressReaches) << c.name;
        EXPECT_FALSE(outside) << c.name << ": a press outside the dialog reached a window";
        EXPECT_TRUE(focusInside || !c.pressReaches) << c.name;
        EXPECT_FALSE(manager->IsModal()) << c.name;
        EXPECT_EQ(manager->KWGetFocus(), owner) << c.name;
        EXPECT_TRUE(manager->IsWindowValid(dialog)) << c.name;
        Main()->ChildDeleteAll();
    }
}

// A drag armed by a press on a source and shown by the mouse, ended by Escape, by a dialog that
// opens over it, or by the player pressing the other button: the source hears it shown and
// cancelled, the drag window leaves the screen at the next paint, and the next press and key reach
// the windows under the mouse and the focus.
TEST_F(PlayerPaths, ADragShownByTheMouseEndsByAKeyADialogOrAPressAndLeavesInputAsItWas) {
    cJNAutoRefCount<cKWWinDragAndDropManager> drags(new cKWWinDragAndDropManager);
    ASSERT_TRUE(drags->Init());
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"escape", [this] { Press(0x1b); }},
        {"a dialog opens",
         [this] {
             ProbeWin* box = Add("box", {40, 30, 60, 45});
             queue.Then([this, box] { manager->EndModal(box, 1); });
             EXPECT_EQ(manager->DoModalWin(box), 1u);
             manager->DestroyWindow(box);
         }},
        {"the right button", [this] { Route(kMouseDownR, 30, 30); }},
    };
    for (const Case& c : cases) {
        auto* source = Add<NamedDragProbe>("source", {0, 0, 10, 10});
        auto* slot = Add<NamedDragProbe>("slot", {20, 20, 40, 40});
        drags->AddDropSourceProxy(source, true);
        Route(kMouseMove, 2, 2);
        Route(kMouseDownL, 2, 2, kFlagLeftButton);
        Route(kMouseMove, 3, 3, kFlagLeftButton);
        Route(kMouseMove, 30, 30, kFlagLeftButton); // shows the drag
        Route(kMouseMove, 31, 31, kFlagLeftButton); // over the slot
        ASSERT_TRUE(drags->IsDragging()) << c.name;
        EXPECT_TRUE(Said("source shown")) << c.name;
        EXPECT_TRUE(Said("slot enter")) << c.name;
        c.end();
        EXPECT_FALSE(drags->IsDragging()) << c.name;
        EXPECT_TRUE(Said("source cancel")) << c.name;
        EXPECT_FALSE(Said("source drop")) << c.name;
        manager->Plot();
        EXPECT_EQ(drags->GetParentWin(), nullptr) << c.name << ": the drag window left at the paint";
        EXPECT_NE(manager->KWGetCapture(), drags) << c.name;
        ClearJournal();
        Route(kMouseDownL, 31, 31);
        Route(kMouseUpL, 31, 31);
        EXPECT_TRUE(Said("slot downL 11,11")) << c.name;
        EXPECT_EQ(manager->KWGetFocus(), slot) << c.name;
        Press('k');
        EXPECT_TRUE(Said("slot key 107")) << c.name;
        drags->AddDropSourceProxy(source, false);
        Main()->ChildDeleteAll();
        ClearJournal();
    }
    drags->Shutdown();
}

// A drag over a destination that is hidden, disabled for the focus or closed between two moves
// leaves it and finds what is under the mouse; dropped, the drop reaches only live windows.
TEST_F(PlayerPaths, ADragOverADestinationThatChangesFindsTheNextOne) {
    cJNAutoRefCount<cKWWinDragAndDropManager> drags(new cKWWinDragAndDropManager);
    ASSERT_TRUE(drags->Init());
    struct Case {
        const char* name;
        std::function<void(NamedDragProbe&)> change;
        bool leaveHeard;
    };
    const Case cases[] = {
        {"hidden", [](NamedDragProbe& w) { w.HideWindow(); }, true},
        {"refuses the focus", [](NamedDragProbe& w) { w.SetFlag(cIKWWin::kWinFlagAcceptFocus, false); }, true},
        {"ignores the mouse", [](NamedDragProbe& w) { w.SetFlag(cIKWWin::kWinFlagIgnoreMouse, true); }, true},
        {"closed", [this](NamedDragProbe& w) { manager->DestroyWindow(&w); }, false},
    };
    for (const Case& c : cases) {
        auto* source = Add<NamedDragProbe>("source", {0, 0, 10, 10});
        auto* under = Add<NamedDragProbe>("under", {20, 20, 50, 45});
        auto* over = Add<NamedDragProbe>("over", {5, 5, 15, 15}, under);
        drags->AddDropSourceProxy(source, true);
        Route(kMouseDownL, 2, 2, kFlagLeftButton);
        Route(kMouseMove, 3, 3, kFlagLeftButton);
        Route(kMouseMove, 30, 30, kFlagLeftButton);
        Route(kMouseMove, 50, 50, kFlagLeftButton);
        Route(kMouseMove, 50, 50, kFlagLeftButton);
        Route(kMouseMove, 26, 26, kFlagLeftButton);
        ASSERT_EQ(drags->GetDragData()->destination, over) << c.name;
        c.change(*over);
        ClearJournal();
        Route(kMouseMove, 27, 27, kFlagLeftButton);
        EXPECT_EQ(drags->GetDragData()->destination, under) << c.name;
        EXPECT_EQ(Said("over leave"), c.leaveHeard) << c.name;
        EXPECT_TRUE(Said("under enter")) << c.name;
        Route(kMouseUpL, 27, 27);
        EXPECT_TRUE(Said("under drop")) << c.name;
        EXPECT_TRUE(Said("source drop")) << c.name;
        EXPECT_FALSE(Said("over drop")) << c.name;
        drags->AddDropSourceProxy(source, false);
        manager->Plot();
        Main()->ChildDeleteAll();
        ClearJournal();
    }
    drags->Shutdown();
}

// The wheel goes to the front-most window under the mouse that can take it: past hidden, disabled
// and mouse-ignoring windows in front, and never to a child at a point outside its parent.
TEST_F(PlayerPaths, TheWheelSkipsWindowsThatCannotTakeItAndChildrenOutsideTheirParent) {
    Add("back", {0, 0, 64, 48});
    ProbeWin* panel = Add("panel", {10, 10, 30, 30});
    Add("spill", {15, 15, 40, 40}, panel); // reaches out of its panel
    ProbeWin* hidden = Add("hidden", {40, 0, 60, 20});
    hidden->HideWindow();
    ProbeWin* disabled = Add("disabled", {40, 20, 60, 40});
    disabled->SetFlag(cIKWWin::kWinFlagEnabled, false);
    ProbeWin* ignoring = Add("ignoring", {0, 35, 20, 48});
    ignoring->SetFlag(cIKWWin::kWinFlagIgnoreMouse, true);
    struct Case {
        int32 x, y;
        const char* heard;
    };
    const Case cases[] = {
        {50, 10, "back wheel 50,10 0 -120"},
        {50, 30, "back wheel 50,30 0 -120"},
        {5, 40, "back wheel 5,40 0 -120"},
        {27, 27, "spill wheel 2,2 0 -120"},
        {35, 35, "back wheel 35,35 0 -120"},
    };
    for (const Case& c : cases) {
        ClearJournal();
        Route(kMouseMove, c.x, c.y);
        ClearJournal();
        EXPECT_TRUE(Route(kMouseWheel, c.x, c.y, 0, -120)) << c.heard;
        ASSERT_FALSE(journal.empty()) << c.heard;
        EXPECT_EQ(journal.back(), c.heard);
        EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                                [](const std::string& line) { return line.find(" wheel ") != std::string::npos; }),
                  1);
    }
}

// A window whose paint hides, shows, resizes or closes a sibling, or adds a child to itself: the
// plot ends, and the next plot paints exactly the windows shown.
TEST_F(PlayerPaths, APaintThatChangesItsSiblingsLeavesTheNextPlotRight) {
    struct Case {
        const char* name;
        std::function<void(ProbeWin& self, ProbeWin& other)> paint;
        bool otherNext; // the other window paints at the next plot
    };
    const Case cases[] = {
        {"hides the sibling", [](ProbeWin&, ProbeWin& o) { o.HideWindow(); }, false},
        {"shows the sibling", [](ProbeWin&, ProbeWin& o) { o.ShowWindow(); }, true},
        {"resizes the sibling", [](ProbeWin&, ProbeWin& o) { o.SetArea(0, 0, 64, 48); }, true},
        {"closes the sibling", [this](ProbeWin&, ProbeWin& o) { manager->DestroyWindow(&o); }, false},
        {"adds a child", [this](ProbeWin& s, ProbeWin&) { Add("child", {1, 1, 4, 4}, &s); }, true},
        {"closes its parent", [this](ProbeWin& s, ProbeWin&) { manager->DestroyWindow(s.GetParentWin()); },
         false},
    };
    for (const Case& c : cases) {
        for (bool buffered : {false, true}) {
            ProbeWin* panel = Add("panel", {0, 0, 64, 48});
            if (buffered)
                panel->SetFlag(cIKWWin::kWinFlagPBuff, true);
            ProbeWin* self = Add("self", {5, 5, 30, 30}, panel);
            ProbeWin* other = Add("other", {20, 20, 40, 40}, panel);
            other->SendToBack();
            self->SendToBack(); // the back-most, painted first
            if (std::string(c.name) == "shows the sibling")
                other->HideWindow();
            bool once = false;
            self->onPaint = [&](ProbeWin& s) {
                if (!once) {
                    once = true;
                    c.paint(s, *other);
                }
            };
            ClearJournal();
            manager->Plot();
            if (manager->IsWindowValid(panel))
                panel->InvalidateSelfAndParents();
            if (manager->IsWindowValid(self))
                self->InvalidateSelfAndParents();
            ClearJournal();
            manager->Plot();
            const std::string trace = std::string(c.name) + (buffered ? " buffered" : "");
            EXPECT_EQ(Said("other paint"), c.otherNext) << trace;
            if (std::string(c.name) == "adds a child")
                EXPECT_TRUE(Said("child paint")) << trace;
            Main()->ChildDeleteAll();
        }
    }
}

// A dialog opened by a button's handler (the usual way) and closed by its own close button or by a
// key during its loop: its loop ends by itself, the dialog leaves the screen, and the focus goes
// back to the button.
TEST_F(PlayerPaths, ADialogOpenedFromAHandlerAndClosedInItsLoopEndsTheLoop) {
    struct Case {
        const char* name;
        std::function<void(ProbeWin& dialog, ProbeWin& close)> closeIt;
    };
    const Case cases[] = {
        {"its close button", [this](ProbeWin&, ProbeWin&) {
             Route(kMouseDownL, 52, 22);
             Route(kMouseUpL, 52, 22);
         }},
        {"a key", [this](ProbeWin&, ProbeWin&) { Press(0x1b); }},
    };
    for (const Case& c : cases) {
        ProbeWin* button = Add("button", {0, 0, 10, 10});
        ProbeWin* dialog = Add("dialog", {20, 20, 60, 45});
        ProbeWin* close = Add("close", {30, 0, 40, 5}, dialog);
        dialog->HideWindow();
        close->onMessage = [&](ProbeWin& self) {
            if (journal.back() == "close upL 2,2")
                manager->DestroyWindow(self.GetParentWin());
        };
        dialog->onMessage = [&](ProbeWin& self) {
            if (journal.back() == "dialog key 27")
                manager->DestroyWindow(&self);
        };
        uint32 answer = 0;
        button->onMessage = [&](ProbeWin&) {
            if (journal.back() != "button upL 5,5")
                return;
            queue.Then([&] { c.closeIt(*dialog, *close); });
            answer = manager->DoModalWin(dialog);
        };
        Route(kMouseDownL, 5, 5);
        Route(kMouseUpL, 5, 5);
        EXPECT_EQ(answer, kKWModalFailed) << c.name;
        EXPECT_TRUE(Said("dialog dies")) << c.name;
        EXPECT_FALSE(manager->IsModal()) << c.name;
        EXPECT_EQ(manager->KWGetFocus(), button) << c.name;
        Main()->ChildDeleteAll();
        ClearJournal();
    }
}

// A panel of a dialog (a drop-down, a page) closed by its own button while the dialog's loop runs
// leaves the screen at once, not when the dialog ends.
TEST_F(PlayerPaths, APanelClosedByItsOwnButtonInsideADialogGoesAtOnce) {
    ProbeWin* dialog = Add("dialog", {10, 10, 60, 45});
    ProbeWin* panel = Add("panel", {5, 5, 30, 30}, dialog);
    ProbeWin* close = Add("close", {0, 0, 5, 5}, panel);
    close->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "close upL 1,1")
            manager->DestroyWindow(self.GetParentWin());
    };
    bool gone = false, pressBehind = false;
    queue.Then([&] {
        Route(kMouseDownL, 16, 16);
        Route(kMouseUpL, 16, 16);
    });
    queue.Then([&] {
        gone = Said("panel dies") && dialog->GetChildCount() == 0;
        ClearJournal();
        Route(kMouseDownL, 16, 16);
        pressBehind = Said("dialog downL 6,6");
        manager->EndModal(dialog, 1);
    });
    EXPECT_EQ(manager->DoModalWin(dialog), 1u);
    EXPECT_TRUE(gone) << "the panel stayed on screen while the dialog ran";
    EXPECT_TRUE(pressBehind) << "the next press went to the closed panel";
}

// The window whose handler runs a dialog's loop (a panel whose button opens a dialog inside it)
// hears from the dialog while it runs (the dialog reports a key to it) and is then let go of or
// closed: it stays until its handler has returned, and goes then.
TEST_F(PlayerPaths, TheWindowRunningADialogStaysUntilItsHandlerReturnsWhateverTheDialogSendsIt) {
    for (const bool closed : {false, true}) {
        const char* name = closed ? "closed" : "let go of";
        ProbeWin* owner = Add("owner", {0, 0, 64, 48});
        ProbeWin* dialog = Add("dialog", {20, 20, 60, 45}, owner);
        dialog->onMessage = [&](ProbeWin& self) { // reports the key to its target
            if (journal.back() == "dialog key 107")
                self.SendMsg(owner, kCommand, 9, 0, 0);
        };
        bool aliveInLoop = false;
        owner->onMessage = [&](ProbeWin&) {
            if (journal.back() != "owner downR 5,5")
                return;
            queue.Then([&] { Press('k'); });
            queue.Then([&] {
                if (closed)
                    Main()->ChildDelete(owner);
                else
                    Main()->ChildRemove(owner); // its last reference
            });
            queue.Then([&] {
                // Closed, it waits in the tree for its handler; let go of, it is not deleted.
                aliveInLoop = closed ? Main()->ChildExists(owner) && dialog->GetParentWin() == owner
                                     : !Said("owner dies");
                manager->EndModal(dialog, 2);
            });
            manager->DoModalWin(dialog);
        };
        Route(kMouseMove, 5, 5);
        Route(kMouseDownR, 5, 5, kFlagRightButton);
        EXPECT_TRUE(aliveInLoop) << name;
        EXPECT_TRUE(Said("owner dies")) << name;
        Main()->ChildDeleteAll();
        ClearJournal();
    }
}

// A dialog opened by a window as it hears a message posted to every window (the game pausing as it
// loses the screen, say): while the dialog runs, the windows closed in it go at once, and its close
// button ends its loop (a loop left running drains the scripted queue, which fails the test).
TEST_F(PlayerPaths, ADialogOpenedFromABroadcastClosesItsWindowsWhileItRuns) {
    ProbeWin* owner = Add("owner", {0, 0, 10, 10});
    ProbeWin* dialog = Add("dialog", {20, 20, 60, 45});
    ProbeWin* popup = Add("popup", {2, 2, 10, 10}, dialog);
    ProbeWin* close = Add("close", {30, 0, 40, 5}, dialog);
    close->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "close upL 2,2")
            manager->DestroyWindow(self.GetParentWin());
    };
    bool popupGone = false;
    uint32 answer = 0;
    owner->onMessage = [&](ProbeWin&) {
        if (journal.back() != "owner command 5")
            return;
        queue.Then([&] { dialog->ChildDelete(popup); });
        queue.Then([&] {
            popupGone = Said("popup dies");
            Route(kMouseDownL, 52, 22);
            Route(kMouseUpL, 52, 22);
        });
        answer = manager->DoModalWin(dialog);
    };
    manager->PostMessageToTarget(nullptr, kCommand, 5, 0, 0);
    manager->ProcessPostedMessages();
    EXPECT_TRUE(popupGone) << "the popup closed in the dialog stayed on screen";
    EXPECT_TRUE(Said("dialog dies"));
    EXPECT_EQ(answer, kKWModalFailed);
    EXPECT_FALSE(manager->IsModal());
}

// A dialog opened by a window as it handles a posted message (a command posted by a timer, say)
// keeps hearing the messages posted to it while it runs, also those posted behind the one that
// opened it, and the messages posted meanwhile to other windows wait for no dialog.
TEST_F(PlayerPaths, ADialogOpenedFromAPostedMessageHearsWhatIsPostedWhileItRuns) {
    ProbeWin* owner = Add("owner", {0, 0, 10, 10});
    ProbeWin* other = Add("other", {10, 0, 20, 10});
    ProbeWin* dialog = Add("dialog", {20, 20, 60, 45});
    uint32 answer = 0;
    owner->onMessage = [&](ProbeWin&) {
        if (journal.back() == "owner command 1")
            answer = manager->DoModalWin(dialog);
    };
    dialog->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "dialog command 3")
            self.PostMsg(&self, kCommand, 4, 0, 0); // posted from a posted message's handler
        if (journal.back() == "dialog command 4")
            manager->EndModal(&self, 7);
    };
    owner->PostMsg(owner, kCommand, 1, 0, 0);
    other->PostMsg(other, kCommand, 2, 0, 0); // behind the one that opens the dialog
    dialog->PostMsg(dialog, kCommand, 3, 0, 0);
    for (int i = 0; i < 8; ++i)
        queue.Then([] {}); // frames while the dialog is up
    manager->ProcessPostedMessages();
    EXPECT_EQ(answer, 7u);
    EXPECT_TRUE(Said("other command 2"));
    EXPECT_TRUE(Said("dialog command 4"));
    EXPECT_EQ(manager->GetPostedMessageCount(), 0u);
}

// A drag made inside a dialog (an item dragged between two slots of it): the dialog keeps the keys
// once the drag has ended and the drag window has left the screen.
TEST_F(PlayerPaths, ADragInsideADialogLeavesItsKeysToTheDialog) {
    cJNAutoRefCount<cKWWinDragAndDropManager> drags(new cKWWinDragAndDropManager);
    ASSERT_TRUE(drags->Init());
    ProbeWin* dialog = Add("dialog", {0, 0, 64, 48});
    auto* source = Add<NamedDragProbe>("source", {0, 0, 10, 10}, dialog);
    Add<NamedDragProbe>("slot", {20, 20, 40, 40}, dialog);
    drags->AddDropSourceProxy(source, true);
    bool keyInDialog = false, dropped = false;
    queue.Then([&] {
        Route(kMouseDownL, 2, 2, kFlagLeftButton);
        Route(kMouseMove, 3, 3, kFlagLeftButton);
        Route(kMouseMove, 30, 30, kFlagLeftButton);
        Route(kMouseMove, 31, 31, kFlagLeftButton);
        Route(kMouseUpL, 31, 31);
        manager->Plot();
        dropped = Said("slot drop");
        ClearJournal();
        Press('k');
        keyInDialog = Said("source key 107") || Said("dialog key 107");
        manager->EndModal(dialog, 1);
    });
    EXPECT_EQ(manager->DoModalWin(dialog), 1u);
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(keyInDialog) << "the key went to " << ProbeWin::NameOf(manager->KWGetFocus())
                             << (manager->KWGetFocus() == Main() ? " (the main window)" : "");
    drags->AddDropSourceProxy(source, false);
    drags->Shutdown();
}

} // namespace
