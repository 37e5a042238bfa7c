// Orders of events a player makes, through the public interfaces: the capture, focus and mouse
// window losing their windows, trees changed from inside their own handlers and paints, modal
// loops whose owners go while an inner loop runs, drags whose source goes, and deep trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/tools/kw_win_drag_and_drop_manager.h"
#include "ui/fakes/toolkit_world.h"
#include "util/data/jn_variant.h"
#include "util/system/jn_keyboard.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class EventOrder : public ToolkitWorld {
protected:
    size_t Count(const std::string& line) const { return std::count(journal.begin(), journal.end(), line); }
};

// A window taken out of the tree, or destroyed, gives up the capture and the mouse window, so
// the next moves and presses go where the pointer is.
TEST_F(EventOrder, TheCaptureAndTheMouseWindowLeaveWithTheirWindow) {
    ProbeWin* panel = Add("panel", {0, 0, 30, 30});
    ProbeWin* grip = Add("grip", {5, 5, 15, 15}, panel);
    ProbeWin* other = Add("other", {40, 0, 60, 20});

    grip->KWSetCapture();
    Route(kMouseMove, 50, 10);
    ASSERT_TRUE(Said("grip move 45,5"));
    panel->AddRef();
    Main()->ChildRemove(panel); // the branch leaves the tree but lives on
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    ClearJournal();
    Route(kMouseMove, 50, 10);
    Route(kMouseDownL, 50, 10);
    EXPECT_TRUE(Said("other downL 10,10"));
    EXPECT_FALSE(Said("grip move 45,5"));
    EXPECT_EQ(manager->KWGetFocus(), other);
    panel->Release();

    // The capture window destroyed from its own move handler.
    other->KWSetCapture();
    other->onMessage = [&](ProbeWin& self) { manager->DestroyWindow(&self); };
    ClearJournal();
    Route(kMouseMove, 2, 2);
    EXPECT_TRUE(Said("other dies"));
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_EQ(manager->KWGetFocus(), Main());
    ClearJournal();
    Route(kMouseMove, 50, 10);
    Route(kMouseDownL, 50, 10);
    EXPECT_TRUE(journal.empty()) << journal.front();
}

// The old capture window's capture-changed handler destroys the window taking it over: the
// capture is not left on a window that went.
TEST_F(EventOrder, ACaptureTakenByAWindowThatGoesInTheHandOverIsNotKept) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {20, 0, 30, 10});
    a->KWSetCapture();
    a->onMessage = [&](ProbeWin&) { manager->DestroyWindow(b); };
    b->KWSetCapture();
    a->onMessage = nullptr;
    EXPECT_TRUE(Said("b dies"));
    EXPECT_FALSE(manager->IsWindowValid(b));
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    ClearJournal();
    Route(kMouseMove, 5, 5);
    EXPECT_TRUE(Said("a move 5,5"));
}

// The window the mouse leaves destroys the window the mouse enters (a pop-up closed as the mouse
// leaves its owner for it): the entered window hears nothing after it went, is not kept as the
// window under the mouse, and goes at once.
TEST_F(EventOrder, AWindowDestroyedByTheLeaveOfTheWindowTheMouseLeftHearsNothing) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {20, 0, 30, 10});
    Route(kMouseMove, 5, 5);
    a->onMessage = [&](ProbeWin&) {
        if (journal.back() == "a exit to b")
            manager->DestroyWindow(b);
    };
    ClearJournal();
    EXPECT_FALSE(Route(kMouseMove, 25, 5));
    a->onMessage = nullptr;
    EXPECT_EQ(journal, (std::vector<std::string>{"a exit to b", "b dies"}));
    ClearJournal();
    Route(kMouseMove, 26, 5);
    Route(kMouseMove, 5, 5);
    EXPECT_EQ(journal, (std::vector<std::string>{"a enter from win", "a move 5,5"}));

    // The same when the window entered destroys itself as it hears of it, and under a capture.
    ProbeWin* c = Add("c", {40, 0, 50, 10});
    c->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "c enter from a")
            manager->DestroyWindow(&self);
    };
    ClearJournal();
    EXPECT_FALSE(Route(kMouseMove, 45, 5));
    EXPECT_EQ(journal, (std::vector<std::string>{"a exit to c", "c enter from a", "c dies"}));
    Route(kMouseMove, 5, 5);
    ProbeWin* d = Add("d", {40, 0, 50, 10});
    d->KWSetCapture();
    a->onMessage = [&](ProbeWin&) {
        if (journal.back() == "a exit to d")
            manager->DestroyWindow(d);
    };
    ClearJournal();
    EXPECT_FALSE(Route(kMouseMove, 5, 5));
    a->onMessage = nullptr;
    EXPECT_EQ(journal, (std::vector<std::string>{"a exit to d", "d capture d>none", "d dies"}));
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
}

// The window the mouse leaves goes from the screen as it hears of it (a hover panel that closes
// when the mouse leaves it): hidden, with the panel it is in, or taken out of the tree. It hears
// once that the mouse left, and the window entered hears of it after.
TEST_F(EventOrder, AWindowThatGoesAsTheMouseLeavesItHearsOneLeave) {
    enum Way { kHidden, kPanelHidden, kRemoved };
    for (Way way : {kHidden, kPanelHidden, kRemoved}) {
        SCOPED_TRACE(int(way));
        ProbeWin* panel = Add("panel", {0, 0, 20, 20});
        ProbeWin* a = Add("a", {0, 0, 10, 10}, panel);
        ProbeWin* b = Add("b", {40, 0, 50, 10});
        Route(kMouseMove, 5, 5);
        panel->AddRef();
        a->AddRef(); // taken out of the tree, it lives on until let go of here
        a->onMessage = [&](ProbeWin& self) {
            if (journal.back() != "a exit to b")
                return;
            if (way == kHidden)
                self.HideWindow();
            else if (way == kPanelHidden)
                panel->HideWindow();
            else
                panel->ChildRemove(&self);
        };
        ClearJournal();
        Route(kMouseMove, 45, 5);
        a->onMessage = nullptr;
        EXPECT_EQ(journal, (WinJournal{"a exit to b", "b enter from a", "b move 5,5"}));
        manager->DestroyWindow(b);
        manager->DestroyWindow(panel);
        panel->Release();
        a->Release();
        ClearJournal();
    }
}

// Windows destroyed by the handlers that run before a press or a key reaches its window (the old
// focus window hearing it loses the focus, an ancestor previewing the key) are not handed the
// press or the key after they were shut down.
TEST_F(EventOrder, APressOrKeyIsNotHandedToAWindowShutDownOnItsWay) {
    std::vector<std::string> late;
    const auto noteLate = [&](ProbeWin& self) {
        if (!self.GetFlag(cIKWWin::kWinFlagInit))
            late.push_back(journal.back());
    };
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {20, 0, 30, 10});
    b->onMessage = noteLate;
    manager->KWSetFocus(a);
    a->onMessage = [&](ProbeWin&) {
        if (journal.back() == "a blur to b")
            manager->DestroyWindow(b);
    };
    Route(kMouseDownL, 25, 5);
    EXPECT_TRUE(late.empty()) << ::testing::PrintToString(late);
    EXPECT_TRUE(manager->KWGetFocus() == a || manager->KWGetFocus() == Main());

    // The same for the press a capture window takes.
    b = Add("b", {20, 0, 30, 10});
    b->onMessage = noteLate;
    manager->KWSetFocus(a);
    b->KWSetCapture();
    Route(kMouseDownL, 5, 5);
    a->onMessage = nullptr;
    EXPECT_TRUE(late.empty()) << ::testing::PrintToString(late);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);

    auto* dialog = Add<PreviewProbeWin>("dialog", {0, 20, 40, 40});
    auto* field = Add<PreviewProbeWin>("field", {2, 2, 20, 10}, dialog);
    field->onMessage = noteLate;
    manager->KWSetFocus(field);
    dialog->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "dialog preview 5")
            self.ChildDelete(field);
    };
    Press(0x41);
    dialog->onMessage = nullptr;
    EXPECT_TRUE(late.empty()) << ::testing::PrintToString(late);
    EXPECT_TRUE(manager->IsWindowValid(manager->KWGetFocus()));
}

// The old focus window, hearing it loses the focus, closes the panel that holds the window pressed
// (a field whose edit ends by closing its own panel, or one taken out of the tree and kept): no
// window of the panel is pressed after the panel went, with or without a capture.
TEST_F(EventOrder, APressIsNotHandedToAWindowWhosePanelTheOldFocusClosed) {
    for (const bool destroy : {true, false}) {
        for (const bool captured : {false, true}) {
            SCOPED_TRACE(std::string(destroy ? "destroyed" : "taken out") + (captured ? ", captured" : ""));
            ProbeWin* a = Add("a", {0, 0, 10, 10});
            ProbeWin* panel = Add("panel", {20, 0, 60, 30});
            ProbeWin* button = Add("button", {5, 5, 15, 15}, panel);
            panel->AddRef(); // kept, to see what it hears after it went
            button->AddRef();
            manager->KWSetFocus(a);
            if (captured)
                button->KWSetCapture();
            a->onMessage = [&](ProbeWin&) {
                if (journal.back().rfind("a blur to ", 0) != 0)
                    return;
                if (destroy)
                    manager->DestroyWindow(panel);
                else
                    Main()->ChildRemove(panel);
            };
            ClearJournal();
            Route(kMouseDownL, 30, 10);
            a->onMessage = nullptr;
            EXPECT_FALSE(Said("button downL 5,5")) << ::testing::PrintToString(journal);
            EXPECT_NE(manager->KWGetFocus(), static_cast<cIKWWin*>(button));
            button->Release();
            panel->Release();
            manager->DestroyWindow(a);
        }
    }
}

// The old focus window, hearing it loses the focus, gives the focus to a third window: the focus
// ends on one window, and that window is the last told it has it.
TEST_F(EventOrder, AFocusChangeMadeByTheLosingWindowLeavesOneFocus) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {20, 0, 30, 10});
    ProbeWin* c = Add("c", {40, 0, 50, 10});
    manager->KWSetFocus(a);
    a->onMessage = [&](ProbeWin&) {
        if (journal.back() == "a blur to b")
            manager->KWSetFocus(c);
    };
    ClearJournal();
    manager->KWSetFocus(b);
    a->onMessage = nullptr;
    cIKWWin* focus = manager->KWGetFocus();
    std::string lastGain;
    for (const std::string& line : journal) {
        if (line.find(" focus from ") != std::string::npos)
            lastGain = line.substr(0, line.find(' '));
    }
    EXPECT_EQ(ProbeWin::NameOf(focus), lastGain);
    // Whoever was told it gained the focus and is not the focus was told it lost it afterwards.
    for (ProbeWin* w : {b, c}) {
        if (w == focus)
            continue;
        const auto startsWith = [](const std::string& prefix) {
            return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; };
        };
        auto gained = std::find_if(journal.begin(), journal.end(), startsWith(w->name + " focus from "));
        if (gained == journal.end())
            continue;
        EXPECT_NE(std::find_if(gained, journal.end(), startsWith(w->name + " blur to ")), journal.end())
            << w->name << " thinks it has the focus";
    }
}

// A window destroyed while it waits in the plot strategy (a delayed-plot window that an earlier
// window's paint destroys) is not plotted after it went.
TEST_F(EventOrder, ADelayedWindowDestroyedByAnEarlierPaintIsNotPlotted) {
    ProbeWin* delayed = Add("delayed", {0, 0, 20, 20});
    delayed->SetFlag(cIKWWin::kWinFlagDelayedPlot, true);
    ProbeWin* front = Add("front", {30, 0, 50, 20}); // in front, overlaps nothing: plotted at once
    front->onPaint = [&](ProbeWin&) {
        if (manager->IsWindowValid(delayed))
            manager->DestroyWindow(delayed);
    };
    ClearJournal();
    manager->Plot();
    EXPECT_TRUE(Said("front paint"));
    EXPECT_FALSE(Said("delayed paint"));
    EXPECT_FALSE(manager->IsWindowValid(delayed));
    ClearJournal();
    manager->Plot();
    EXPECT_EQ(journal, (std::vector<std::string>{"front paint"}));
}

// A window that moves to another parent, or destroys the parent whose private buffer it paints
// into, from its own paint: the plot ends cleanly and the next plot paints it once, where it is.
TEST_F(EventOrder, APaintThatMovesOrOrphansItsWindowEndsCleanly) {
    ProbeWin* boxA = Add("boxA", {0, 0, 30, 30});
    boxA->SetFlag(cIKWWin::kWinFlagPBuff, true);
    ProbeWin* boxB = Add("boxB", {32, 0, 62, 30});
    ProbeWin* item = Add("item", {2, 2, 10, 10}, boxA);
    bool moved = false;
    item->onPaint = [&](ProbeWin& self) {
        if (moved)
            return;
        moved = true;
        self.AddRef();
        EXPECT_TRUE(boxB->ChildAdd(&self));
        self.Release();
    };
    manager->Plot();
    EXPECT_EQ(item->GetParentWin(), boxB);
    ClearJournal();
    manager->Plot();
    EXPECT_EQ(Count("item paint"), 1u);

    ProbeWin* inner = Add("inner", {2, 2, 10, 10}, boxA);
    inner->onPaint = [&](ProbeWin&) {
        if (manager->IsWindowValid(boxA))
            manager->DestroyWindow(boxA);
    };
    boxA->InvalidateSelf();
    manager->Plot();
    EXPECT_FALSE(manager->IsWindowValid(boxA));
    EXPECT_FALSE(manager->IsWindowValid(inner));
    ClearJournal();
    manager->Plot();
    EXPECT_TRUE(Said("item paint"));
}

// A window with a private buffer that resizes, hides or fades itself out from its own paint (a
// label sizing itself to its text) drops or re-makes the buffer it is painting into: the paint
// ends cleanly and the next plot shows the window at its new size.
TEST_F(EventOrder, APaintThatResizesOrHidesItsBufferedWindowEndsCleanly) {
    struct Case {
        const char* what;
        bool fade;
        std::function<void(ProbeWin&)> change;
    };
    const Case cases[] = {
        {"grows", false, [](ProbeWin& w) { w.SetSize(30, 20); }},
        {"shrinks to nothing", false, [](ProbeWin& w) { w.SetSize(0, 0); }},
        {"hides", false, [](ProbeWin& w) { w.HideWindow(); }},
        {"fades out", true, [](ProbeWin& w) { w.HideWindow(); }},
        {"drops its buffer", false, [](ProbeWin& w) { w.SetFlag(cIKWWin::kWinFlagPBuff, false); }},
    };
    for (const Case& c : cases) {
        ProbeWin* label = Add("label", {5, 5, 15, 15});
        label->SetFlag(cIKWWin::kWinFlagPBuff, true);
        label->SetFlag(cIKWWin::kWinFlagFade, c.fade);
        ProbeWin* inner = Add("inner", {1, 1, 4, 4}, label);
        bool changed = false;
        label->onPaint = [&](ProbeWin& self) {
            cIKWDrawContext* context = self.GetDrawContext();
            if (context != nullptr)
                context->Fill(cJNRect(0, 0, 4, 4));
            if (!changed) {
                changed = true;
                c.change(self);
            }
        };
        inner->onPaint = [](ProbeWin& self) {
            if (cIKWDrawContext* context = self.GetDrawContext())
                context->Fill(cJNRect(0, 0, 2, 2));
        };
        manager->Plot();
        EXPECT_TRUE(changed) << c.what;
        ClearJournal();
        label->InvalidateSelfAndParents();
        manager->Plot();
        manager->Plot();
        EXPECT_EQ(Count("label paint") > 0, label->IsVisible()) << c.what;
        if (label->GetFlag(cIKWWin::kWinFlagPBuff) && label->GetPrivateBuffer() != nullptr) {
            cJNRect area;
            label->GetPrivateBuffer()->GetBufferArea(area);
            EXPECT_EQ(area.right - area.left, label->GetW()) << c.what;
        }
        manager->DestroyWindow(label);
        manager->Plot();
    }
}

// A window fading out whose panel is closed, hidden for a while or moved, or which is destroyed,
// before the fade ends: the fade window goes with its panel or finishes on its own.
TEST_F(EventOrder, AFadeOutWhosePanelGoesMidFadeEndsCleanly) {
    const std::function<void(ProbeWin&, ProbeWin&)> changes[] = {
        [&](ProbeWin& panel, ProbeWin&) { manager->DestroyWindow(&panel); },
        [&](ProbeWin& panel, ProbeWin&) {
            panel.HideWindow(); // the fade window waits, unpainted, until the panel shows again
            manager->Plot();
            clock.Advance(300);
            panel.ShowWindow();
        },
        [&](ProbeWin&, ProbeWin& dialog) { manager->DestroyWindow(&dialog); },
        [&](ProbeWin& panel, ProbeWin&) { panel.KWWinMoveTo(20, 10); },
    };
    int step = 0;
    for (const auto& change : changes) {
        ProbeWin* panel = Add("panel", {0, 0, 40, 40});
        ProbeWin* dialog = Add("dialog", {5, 5, 25, 25}, panel);
        dialog->SetFlag(cIKWWin::kWinFlagPBuff, true);
        dialog->SetFlag(cIKWWin::kWinFlagFade, true);
        dialog->SetFadeEffectPeriod(100, 200);
        clock.Advance(150);
        manager->Plot();
        dialog->HideWindow(); // a fade window takes its picture
        const size_t windows = manager->GetValidWindowCount();
        manager->Plot();
        clock.Advance(50);
        change(*panel, *dialog);
        manager->Plot();
        clock.Advance(300);
        manager->Plot();
        manager->Plot();
        EXPECT_LT(manager->GetValidWindowCount(), windows) << "the fade window went, change " << step;
        if (manager->IsWindowValid(panel))
            manager->DestroyWindow(panel);
        manager->Plot();
        ++step;
    }
}

// The owner of an outer modal loop is destroyed by an event of the inner loop: both loops end,
// and the focus is left on a live window.
TEST_F(EventOrder, AnOuterDialogDestroyedFromTheInnerLoopEndsBothLoops) {
    ProbeWin* owner = Add("owner", {0, 0, 10, 10});
    ProbeWin* outer = Add("outer", {10, 10, 50, 40});
    ProbeWin* inner = Add("inner", {5, 5, 20, 20}, outer);
    manager->KWSetFocus(owner);
    uint32 innerResult = 0;
    bool innerRan = false;
    queue.Then([&] {
        queue.Then([&] { manager->DestroyWindow(outer); });
        innerRan = true;
        innerResult = manager->DoModalWin(inner);
    });
    const uint32 outerResult = manager->DoModalWin(outer);
    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(manager->IsModal());
    EXPECT_FALSE(manager->IsWindowValid(outer));
    EXPECT_FALSE(manager->IsWindowValid(inner));
    EXPECT_EQ(innerResult, kKWModalFailed) << "no end was given";
    EXPECT_EQ(outerResult, kKWModalFailed);
    EXPECT_EQ(manager->KWGetFocus(), owner);
    ClearJournal();
    Route(kMouseDownL, 5, 5);
    EXPECT_TRUE(Said("owner downL 5,5")) << "no modal window is left behind";
}

// The key-up of a key pressed before the focus moved goes to the window that has the focus now,
// with the modifiers of the moment; the keyboard state follows both.
TEST_F(EventOrder, KeysHeldAcrossAFocusChangeEndAtTheNewFocus) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {20, 0, 30, 10});
    manager->KWSetFocus(a);
    a->onMessage = [&](ProbeWin&) {
        if (journal.back() == "a key 65")
            manager->KWSetFocus(b);
    };
    Press(0x41, kKeyDown, kFlagShift);
    a->onMessage = nullptr;
    EXPECT_EQ(manager->KWGetFocus(), b);
    EXPECT_TRUE(manager->GetKeyboard()->IsKeyDown(0x41));
    ClearJournal();
    Press(0x41, kKeyUp, kFlagShift);
    EXPECT_TRUE(Said("b keyup 65"));
    EXPECT_FALSE(Said("a keyup 65"));
    EXPECT_FALSE(manager->GetKeyboard()->IsKeyDown(0x41));

    // The focus window destroyed between a key's press and its release.
    Press(0x42);
    manager->DestroyWindow(b);
    ClearJournal();
    Press(0x42, kKeyUp);
    EXPECT_TRUE(journal.empty()) << journal.front();
    EXPECT_FALSE(manager->GetKeyboard()->IsKeyDown(0x42));
}

// The source of a drag destroyed while the drag is armed or visible: the drag goes on and ends
// without telling the source anything more, and the drag lets go of it.
TEST_F(EventOrder, ADragWhoseSourceGoesMidDragHearsNothingAndEnds) {
    cJNAutoRefCount<cKWWinDragAndDropManager> drags(new cKWWinDragAndDropManager);
    drags->Init();
    for (bool pending : {true, false}) {
        auto* source = Add<PreviewProbeWin>("source", {0, 0, 10, 10});
        source->SetFlag(cIKWWin::kWinFlagPBuff, true);
        ProbeWin* target = Add("target", {20, 0, 40, 20});
        {
            cIKWWinDragAndDropManager::DragData d;
            cJNVariant value;
            drags->CreateDragData(&d, 0x1234, value, source, nKWDragMsg::kLeftButton, 2, 2, nullptr, nullptr);
            ASSERT_TRUE(drags->StartDrag(&d, pending));
        }
        drags->KWSetCapture();
        source->AddRef(); // to count what it hears after it went
        manager->DestroyWindow(source);
        EXPECT_EQ(source->GetParentWin(), nullptr);
        const int before = source->messagesThroughDoMessage;
        Route(kMouseMove, 25, 5);
        Route(kMouseMove, 30, 8);
        manager->Plot();
        Route(kMouseUpL, 30, 8);
        EXPECT_FALSE(drags->IsDragging()) << pending;
        EXPECT_EQ(source->messagesThroughDoMessage - before, 0)
            << "drag messages to the source that went, " << (pending ? "armed" : "visible");
        ClearJournal();
        source->Release();
        EXPECT_TRUE(Said("source dies")) << "the drag let go of it, " << pending;
        manager->Plot(); // the drag window leaves the tree
        manager->DestroyWindow(target);
    }
    drags->Shutdown();
}

// The main window's children are all closed while a drag is under way (a new screen opens): the
// drag's own window goes with them, the drag ends without harm, and drags from the new screen work.
TEST_F(EventOrder, ADragWhoseWindowIsClosedWithTheScreenEndsAndTheManagerGoesOn) {
    cJNAutoRefCount<cKWWinDragAndDropManager> drags(new cKWWinDragAndDropManager);
    drags->Init();
    drags->SetServiceRunning(true); // in service, as the framework has it once it started it
    ProbeWin* source = Add("source", {0, 0, 10, 10});
    drags->AddDropSourceProxy(source, true);
    Route(kMouseDownL, 2, 2, kFlagLeftButton);
    Route(kMouseMove, 3, 3, kFlagLeftButton);
    Route(kMouseMove, 20, 20, kFlagLeftButton);
    ASSERT_TRUE(drags->IsDragging());
    ASSERT_EQ(drags->GetParentWin(), Main());
    Main()->ChildDeleteAll();
    ClearJournal();
    Route(kMouseMove, 25, 25, kFlagLeftButton);
    Route(kMouseUpL, 25, 25);
    manager->Plot();
    Press(0x1b);
    EXPECT_FALSE(drags->IsDragging());
    EXPECT_FALSE(manager->IsWindowValid(source) && source->GetParentWin() != nullptr);

    // The new screen's windows are dragged from as the old ones were, and the manager's own
    // shutdown lets go of them.
    ProbeWin* next = Add("next", {0, 0, 10, 10});
    ProbeWin* onto = Add("onto", {20, 0, 60, 40});
    onto->SetFlag(cIKWWin::kWinFlagAcceptFocus, true);
    drags->AddDropSourceProxy(next, true);
    Route(kMouseDownL, 2, 2, kFlagLeftButton);
    Route(kMouseMove, 3, 3, kFlagLeftButton);
    Route(kMouseMove, 30, 20, kFlagLeftButton); // the drag shows
    Route(kMouseMove, 31, 20, kFlagLeftButton); // over the new target
    ASSERT_TRUE(drags->IsDragging()) << "the manager went on";
    EXPECT_EQ(drags->GetDragData()->destination, onto);
    Route(kMouseUpL, 30, 20);
    EXPECT_FALSE(drags->IsDragging());
    manager->Plot();
    EXPECT_TRUE(drags->Shutdown());
    Main()->ChildDelete(next);
    EXPECT_TRUE(Said("next dies")) << "the proxy was let go of";
}

// A confirmation dialog whose answer closes the panel that had the focus before it: when the loop
// ends the focus does not go back into the panel that went, and keys reach live windows only.
TEST_F(EventOrder, TheFocusDoesNotGoBackIntoAPanelClosedDuringTheModalLoop) {
    ProbeWin* panel = Add("panel", {0, 0, 30, 30});
    ProbeWin* field = Add("field", {2, 2, 20, 10}, panel);
    ProbeWin* confirm = Add("confirm", {35, 0, 60, 20});
    manager->KWSetFocus(field);
    queue.Then([&] {
        manager->DestroyWindow(panel);
        manager->EndModal(confirm, 1);
    });
    EXPECT_EQ(manager->DoModalWin(confirm), 1u);
    EXPECT_TRUE(Said("field dies"));
    cIKWWin* focus = manager->KWGetFocus();
    EXPECT_EQ(focus, static_cast<cIKWWin*>(confirm)) << "nothing else to go back to";
    ClearJournal();
    Press(0x41);
    EXPECT_EQ(journal, (std::vector<std::string>{"confirm key 65"}));
}

// A dialog shown modally from inside its own modal loop: each end closes the innermost loop.
TEST_F(EventOrder, ADialogRunAgainInsideItsOwnLoopEndsInsideOut) {
    ProbeWin* dialog = Add("dialog", {10, 10, 50, 40});
    uint32 inner = 0;
    queue.Then([&] {
        queue.Then([&] { manager->EndModal(dialog, 1); });
        inner = manager->DoModalWin(dialog);
        EXPECT_TRUE(manager->IsModal());
        EXPECT_EQ(manager->GetModalNestCount(), 1u);
        manager->EndModal(dialog, 2);
    });
    EXPECT_EQ(manager->DoModalWin(dialog), 2u);
    EXPECT_EQ(inner, 1u);
    EXPECT_FALSE(manager->IsModal());
    EXPECT_EQ(dialog->GetParentWin(), Main());
    EXPECT_FALSE(dialog->GetFlag(cIKWWin::kWinFlagModal));
}

// A tree nested thousands deep routes the mouse and keys, paints, and goes away whole.
TEST_F(EventOrder, AVeryDeepTreeWorksAndGoesAwayWhole) {
    constexpr int kDepth = 3000;
    ProbeWin* root = Add("root", {0, 0, 60, 40});
    cIKWWin* parent = root;
    ProbeWin* leaf = nullptr;
    for (int i = 0; i < kDepth; ++i) {
        leaf = Add(i + 1 == kDepth ? "leaf" : "n", {0, 0, 60, 40}, parent);
        parent = leaf;
    }
    ClearJournal();
    Route(kMouseDownL, 3, 4);
    EXPECT_TRUE(Said("leaf downL 3,4"));
    EXPECT_EQ(manager->KWGetFocus(), leaf);
    EXPECT_TRUE(Press(0x41));
    manager->Plot();
    EXPECT_TRUE(Said("leaf paint"));
    root->KWWinMoveTo(1, 1);
    EXPECT_EQ(leaf->GetAreaAbsolute()->left, 1);
    ClearJournal();
    manager->DestroyWindow(root);
    EXPECT_EQ(Count("n dies"), size_t(kDepth - 1));
    EXPECT_TRUE(Said("leaf dies"));
    EXPECT_EQ(manager->KWGetFocus(), Main());
}

} // namespace
