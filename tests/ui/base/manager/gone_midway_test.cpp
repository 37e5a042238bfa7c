// Windows that go, or leave the tree, while the toolkit is in the middle of something done to
// them: hidden or disabled while they hold the focus or the capture, closed from their own key,
// mouse and drag handlers, moved to another parent, hidden with the panel that holds them, or left
// holding the focus that their panel refuses; the capture taken back by the window losing it;
// buffered windows sized to nothing and back, and fade-out periods at their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/tools/kw_win_drag_and_drop_manager.h"
#include "ui/fakes/toolkit_world.h"
#include "util/data/jn_variant.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class GoneMidway : public ToolkitWorld {};

// A probe that notes every message kind above the dispatched ones (drag messages among them).
class DragProbe : public ProbeWin {
public:
    using ProbeWin::ProbeWin;
    bool DoMessage(cKWMessage& message) override {
        if (message.type > 20) {
            kinds.push_back(uint32(message.type));
            if (onKind)
                onKind(*this, uint32(message.type));
        }
        return cKWWin::DoMessage(message);
    }
    std::vector<uint32> kinds;
    std::function<void(DragProbe&, uint32)> onKind;
};

// The window hidden or disabled closes itself as it hears it loses the focus or the capture (a
// field that ends its edit by closing): hiding or disabling it ends cleanly, the window goes, and
// the focus and capture are left on live windows.
TEST_F(GoneMidway, AWindowClosingItselfAsItIsHiddenOrDisabledEndsCleanly) {
    struct Case {
        const char* name;
        const char* closesOn; // the journal line whose handler closes the window
        bool capture;
        std::function<void(cIKWWin&)> change;
    };
    const Case cases[] = {
        {"hidden, losing the focus", "field blur to win", false, [](cIKWWin& w) { w.HideWindow(); }},
        {"disabled, losing the focus", "field blur to win", false,
         [](cIKWWin& w) { w.SetFlag(cIKWWin::kWinFlagEnabled, false); }},
        {"hidden, losing the capture", "field capture field>none", true, [](cIKWWin& w) { w.HideWindow(); }},
        {"disabled, losing the capture", "field capture field>none", true,
         [](cIKWWin& w) { w.SetFlag(cIKWWin::kWinFlagEnabled, false); }},
    };
    for (const Case& c : cases) {
        ProbeWin* field = Add("field", {0, 0, 10, 10});
        manager->KWSetFocus(field);
        if (c.capture)
            field->KWSetCapture();
        ASSERT_EQ(manager->KWGetFocus(), field) << c.name;
        const std::string closesOn = c.closesOn;
        field->onMessage = [&, closesOn](ProbeWin& self) {
            if (journal.back() == closesOn)
                manager->DestroyWindow(&self);
        };
        ClearJournal();
        c.change(*field);
        EXPECT_TRUE(Said("field dies")) << c.name;
        EXPECT_TRUE(manager->IsWindowValid(manager->KWGetFocus())) << c.name;
        EXPECT_EQ(manager->KWGetCapture(), nullptr) << c.name;
        EXPECT_FALSE(manager->IsWindowValid(field)) << c.name;
        Route(kMouseMove, 5, 5);
        Route(kMouseDownL, 5, 5);
        Press('a');
        manager->Plot();
    }
}

// A drag's destination or source that closes a window as it hears a drag message (a slot that
// closes its panel when an item is dropped on it, a source that closes as the drag enters a
// slot): the drag goes on or ends without handing anything to the windows that went.
TEST_F(GoneMidway, ADragWhoseWindowsCloseAsTheyHearItEndsCleanly) {
    cJNAutoRefCount<cKWWinDragAndDropManager> drags(new cKWWinDragAndDropManager);
    drags->Init();
    struct Case {
        const char* name;
        uint32 kind;
        bool sourceCloses;  // the source closes, else the destination
        bool closesPanel;   // the destination's panel, else the closing window itself
    };
    const Case cases[] = {
        {"slot closes itself on the drop", nKWDragMsg::kDrop, false, false},
        {"slot closes its panel on the drop", nKWDragMsg::kDrop, false, true},
        {"slot closes itself as the drag enters", nKWDragMsg::kEnter, false, false},
        {"slot closes its panel as the drag enters", nKWDragMsg::kEnter, false, true},
        {"slot closes itself as the drag moves", nKWDragMsg::kMove, false, false},
        {"slot closes itself as the drag leaves", nKWDragMsg::kLeave, false, false},
        {"source closes itself on the drop", nKWDragMsg::kDrop, true, false},
        {"source closes itself as the drag shows", nKWDragMsg::kShown, true, false},
        {"source closes the slot's panel as the drag enters", nKWDragMsg::kEnter, true, true},
    };
    for (const Case& c : cases) {
        auto* source = Add<DragProbe>("source", {0, 0, 10, 10});
        ProbeWin* panel = Add("panel", {20, 0, 60, 40});
        auto* slot = Add<DragProbe>("slot", {5, 5, 30, 30}, panel);
        drags->AddDropSourceProxy(source, true);
        DragProbe* hearing = c.sourceCloses ? source : slot;
        cIKWWin* closing = c.closesPanel ? static_cast<cIKWWin*>(panel) : hearing;
        hearing->onKind = [&, closing](DragProbe&, uint32 kind) {
            if (kind == c.kind && manager->IsWindowValid(closing))
                manager->DestroyWindow(closing);
        };
        ClearJournal();
        Route(kMouseDownL, 2, 2, kFlagLeftButton);
        Route(kMouseMove, 3, 3, kFlagLeftButton);
        Route(kMouseMove, 9, 9, kFlagLeftButton); // shows the drag
        Route(kMouseMove, 30, 10, kFlagLeftButton); // enters the slot
        Route(kMouseMove, 31, 11, kFlagLeftButton);
        Route(kMouseMove, 55, 35, kFlagLeftButton); // leaves it for the panel
        Route(kMouseMove, 31, 11, kFlagLeftButton);
        Route(kMouseUpL, 31, 11);
        manager->Plot();
        EXPECT_FALSE(drags->IsDragging()) << c.name;
        // Gone, or out of the tree and shut down (the proxy list holds a source until it is removed).
        const bool closed = !manager->IsWindowValid(closing) ||
                            (closing->GetParentWin() == nullptr && !closing->GetFlag(cIKWWin::kWinFlagInit));
        EXPECT_TRUE(closed) << c.name;
        Route(kMouseMove, 40, 10);
        Route(kMouseDownL, 40, 10);
        Route(kMouseUpL, 40, 10);
        Press('a');
        manager->Plot();
        for (cIKWWin* w : {static_cast<cIKWWin*>(source), static_cast<cIKWWin*>(slot), static_cast<cIKWWin*>(panel)}) {
            if (manager->IsWindowValid(w))
                manager->DestroyWindow(w);
        }
        EXPECT_EQ(Main()->GetChildCount(), 0u) << c.name;
    }
    drags->Shutdown();
}

// A window moved to another panel while it holds the capture or the focus (a tab pulled from
// one bar to another as it is pressed) gives both up, and the next input goes where the pointer
// is, in the window's new place.
TEST_F(GoneMidway, AWindowMovedToAnotherParentWhileItHoldsTheCaptureGivesItUp) {
    ProbeWin* left = Add("left", {0, 0, 30, 30});
    ProbeWin* right = Add("right", {30, 0, 60, 30});
    ProbeWin* tab = Add("tab", {5, 5, 15, 15}, left);
    tab->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "tab downL 2,2") {
            self.KWSetCapture();
            right->ChildAdd(&self);
        }
    };
    Route(kMouseMove, 7, 7);
    Route(kMouseDownL, 7, 7);
    tab->onMessage = nullptr;
    ASSERT_EQ(tab->GetParentWin(), right);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_NE(manager->KWGetFocus(), tab) << "the focus left with the move";
    ClearJournal();
    Route(kMouseMove, 37, 7);
    Route(kMouseUpL, 37, 7);
    EXPECT_TRUE(Said("tab move 2,2")) << "the tab hears the mouse where it now lies";
    EXPECT_TRUE(Said("tab upL 2,2"));
    Route(kMouseDownL, 37, 7);
    EXPECT_EQ(manager->KWGetFocus(), tab);
    // And moved from its own key handler while it has the focus: the key's unhandled notice
    // climbs its new ancestors, or none, and nothing is handed to a window that went.
    tab->handles = false;
    tab->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "tab key 65")
            left->ChildAdd(&self);
    };
    ClearJournal();
    Press('A');
    tab->onMessage = nullptr;
    EXPECT_EQ(tab->GetParentWin(), left);
    EXPECT_TRUE(manager->IsWindowValid(manager->KWGetFocus()));
}

// A field whose key handler closes its dialog (Escape in a line of a dialog): the key's unhandled
// notice does not climb through the dialog that went.
TEST_F(GoneMidway, AKeyWhoseHandlerClosesTheDialogEndsCleanly) {
    auto* dialog = Add<PreviewProbeWin>("dialog", {0, 0, 40, 40});
    auto* field = Add<PreviewProbeWin>("field", {5, 5, 30, 15}, dialog);
    manager->KWSetFocus(field);
    field->handles = false;
    std::vector<std::string> late;
    const auto noteLate = [&](ProbeWin& self) {
        if (!self.GetFlag(cIKWWin::kWinFlagInit))
            late.push_back(journal.back());
    };
    dialog->onMessage = noteLate;
    field->onMessage = [&](ProbeWin& self) {
        noteLate(self);
        if (journal.back() == "field key 27")
            manager->DestroyWindow(dialog);
    };
    ClearJournal();
    Press(27);
    EXPECT_TRUE(Said("dialog dies"));
    EXPECT_TRUE(Said("field dies"));
    EXPECT_TRUE(late.empty()) << late.front();
    EXPECT_EQ(manager->KWGetFocus(), Main());
}

// A window with a private buffer sized to nothing in one direction or both, and back: it paints
// again at its new size each time, into a buffer of that size.
TEST_F(GoneMidway, ABufferedWindowSizedToNothingAndBackPaintsAgain) {
    ProbeWin* panel = Add("panel", {4, 4, 24, 24});
    panel->SetFlag(cIKWWin::kWinFlagPBuff, true);
    ASSERT_NE(panel->GetPrivateBuffer(), nullptr);
    const std::pair<int32, int32> sizes[] = {{0, 0}, {12, 8}, {0, 10}, {12, 8}, {10, 0}, {-5, 3}, {20, 20}};
    for (auto [w, h] : sizes) {
        panel->SetSize(w, h);
        ClearJournal();
        manager->Plot();
        cIKWBuffer* buffer = panel->GetPrivateBuffer();
        if (w > 0 && h > 0) {
            ASSERT_NE(buffer, nullptr) << w << "x" << h;
            EXPECT_EQ(buffer->Width(), uint32(w)) << w << "x" << h;
            EXPECT_EQ(buffer->Height(), uint32(h)) << w << "x" << h;
            EXPECT_TRUE(Said("panel paint")) << w << "x" << h;
        }
        EXPECT_TRUE(panel->GetFlag(cIKWWin::kWinFlagPBuff)) << w << "x" << h;
    }
}

// A panel hidden while a window inside it has the focus or the capture (a panel closed by its
// hot key while its field is edited or its slider dragged): keys and presses no longer go to the
// window out of sight, and the window under the pointer hears the mouse.
TEST_F(GoneMidway, HidingAPanelTakesTheFocusAndTheCaptureFromTheWindowsInsideIt) {
    ProbeWin* behind = Add("behind", {0, 0, 40, 40});
    ProbeWin* panel = Add("panel", {0, 0, 30, 30});
    ProbeWin* box = Add("box", {2, 2, 28, 28}, panel);
    ProbeWin* field = Add("field", {3, 3, 13, 13}, box);
    manager->KWSetFocus(field);
    field->KWSetCapture();
    ClearJournal();
    panel->HideWindow();
    EXPECT_TRUE(Said("field blur to win"));
    EXPECT_TRUE(Said("field capture field>none"));
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_FALSE(manager->KWGetFocus() == field || manager->KWGetFocus() == box || manager->KWGetFocus() == panel);
    ClearJournal();
    Press('a');
    Route(kMouseMove, 7, 7);
    Route(kMouseDownL, 7, 7);
    EXPECT_TRUE(Said("behind move 7,7"));
    EXPECT_TRUE(Said("behind downL 7,7"));
    EXPECT_EQ(manager->KWGetFocus(), behind);
    for (const std::string& line : journal)
        EXPECT_EQ(line.rfind("behind ", 0), 0u) << line;
}

// The window losing the capture takes it back as it hears of it (a pop-up that keeps the mouse
// while it is open): the window that asked for the capture last hears that it lost it, so it does
// not go on as if it held the mouse.
TEST_F(GoneMidway, ACaptureTakenBackByTheWindowLosingItLeavesOneHolder) {
    ProbeWin* popup = Add("popup", {0, 0, 10, 10});
    ProbeWin* thumb = Add("thumb", {20, 0, 30, 10});
    popup->KWSetCapture();
    popup->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "popup capture popup>thumb") {
            self.onMessage = nullptr;
            self.KWSetCapture();
        }
    };
    ClearJournal();
    EXPECT_TRUE(thumb->KWSetCapture());
    EXPECT_EQ(manager->KWGetCapture(), popup);
    EXPECT_EQ(journal, (std::vector<std::string>{"popup capture popup>thumb", "thumb capture thumb>popup",
                                                 "popup capture thumb>popup"}));
    ClearJournal();
    Route(kMouseMove, 25, 5);
    EXPECT_EQ(journal, (std::vector<std::string>{"popup enter from none", "popup move 25,5"}));
}

// Fade-out periods at the ends of their range, and those at or below 0: hiding the window leaves a
// fade window that goes once its time is up, whatever the period.
TEST_F(GoneMidway, FadeOutPeriodsAtTheirLimitsEnd) {
    for (int32 out : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
        ProbeWin* dialog = Add("dialog", {0, 0, 30, 30});
        dialog->SetFlag(cIKWWin::kWinFlagPBuff, true);
        dialog->SetFlag(cIKWWin::kWinFlagFade, true);
        dialog->SetFadeEffectPeriod(INT32_MAX, out);
        manager->Plot();
        dialog->HideWindow();
        EXPECT_EQ(Main()->GetChildCount(), 2u) << out << ": a fade window stands in for the dialog";
        manager->Plot();
        clock.Advance(0x80000000u);
        manager->Plot();
        manager->Plot();
        EXPECT_EQ(Main()->GetChildCount(), 1u) << out << ": the fade window is gone";
        manager->DestroyWindow(dialog);
    }
}

// A close button that closes its dialog from whichever handler a press reaches first (the mouse
// entering it, the focus it gains, the press, the release): the rest of the press, the moves,
// the wheel and the keys that follow reach live windows only.
TEST_F(GoneMidway, ACloseButtonClosingItsDialogFromAnyStepOfAPressEndsCleanly) {
    const char* const steps[] = {"close enter from", "close focus from", "close downL", "close upL"};
    for (const char* step : steps) {
        std::vector<std::string> late;
        ProbeWin* dialog = Add("dialog", {0, 0, 30, 30});
        ProbeWin* close = Add("close", {5, 5, 15, 15}, dialog);
        Route(kMouseMove, 1, 1);
        const std::string line = step;
        const auto hook = [&, line](ProbeWin& self) {
            if (!self.GetFlag(cIKWWin::kWinFlagInit))
                late.push_back(journal.back());
            if (journal.back().rfind(line, 0) == 0 && manager->IsWindowValid(dialog) &&
                dialog->GetFlag(cIKWWin::kWinFlagInit))
                manager->DestroyWindow(dialog);
        };
        close->onMessage = hook;
        dialog->onMessage = [&](ProbeWin& self) {
            if (!self.GetFlag(cIKWWin::kWinFlagInit))
                late.push_back(journal.back());
        };
        Route(kMouseMove, 7, 7);
        Route(kMouseDownL, 7, 7);
        Route(kMouseUpL, 7, 7);
        Route(kMouseMove, 8, 8);
        Route(kMouseWheel, 8, 8);
        Press('x');
        manager->Plot();
        EXPECT_FALSE(manager->IsWindowValid(dialog)) << step;
        EXPECT_TRUE(late.empty()) << step << ": " << late.front();
        EXPECT_EQ(Main()->GetChildCount(), 0u) << step;
        EXPECT_EQ(manager->KWGetFocus(), Main()) << step;
    }
}

// The focus window goes (or leaves the tree) where the window the focus would pass to does not take
// it: a panel that a script made refuse the focus, or no main window at all. The focus does not
// stay on the window that went, which would take every key after it was shut down, or be read
// after it was freed.
TEST_F(GoneMidway, TheFocusLeavesAWindowThatGoesWhenItsTargetRefusesIt) {
    ProbeWin* panel = Add("panel", {0, 0, 30, 30});
    panel->SetFlag(cIKWWin::kWinFlagAcceptFocus, false);
    ProbeWin* field = Add("field", {5, 5, 15, 15}, panel);
    manager->KWSetFocus(field);
    field->AddRef(); // to see what it hears after it went
    manager->DestroyWindow(field);
    EXPECT_NE(manager->KWGetFocus(), field);
    EXPECT_TRUE(manager->KWGetFocus() == nullptr || manager->IsWindowValid(manager->KWGetFocus()));
    ClearJournal();
    Press('a');
    EXPECT_FALSE(Said("field key 97"));
    field->Release();

    // Taken out of the tree and kept, the same.
    ProbeWin* line = Add("line", {5, 5, 15, 15}, panel);
    manager->KWSetFocus(line);
    line->AddRef();
    panel->ChildRemove(line);
    EXPECT_NE(manager->KWGetFocus(), line);
    ClearJournal();
    Press('b');
    EXPECT_FALSE(Said("line key 98"));
    line->Release();

    // With the main window let go of, its windows go with it and nothing is left holding them.
    ProbeWin* edit = Add("edit", {0, 0, 10, 10});
    manager->KWSetFocus(edit);
    edit->KWSetCapture();
    manager->SetMainWin(nullptr);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_TRUE(manager->KWGetFocus() == nullptr || manager->IsWindowValid(manager->KWGetFocus()));
    Route(kMouseMove, 3, 3);
    Route(kMouseDownL, 3, 3);
    Press('c');
    manager->Plot();
}

} // namespace

namespace {

// A panel hidden while a field inside it has the focus, where the window the panel hands the focus
// to cannot take it: a dialog made not to take the focus, or a window inside the panel itself. The
// main window takes the focus then, and the field out of sight hears no more keys.
TEST_F(GoneMidway, HidingAPanelWhoseTargetCannotTakeTheFocusStillTakesItFromTheFieldInside) {
    for (const bool targetInside : {false, true}) {
        SCOPED_TRACE(targetInside ? "the target inside the panel" : "the target refusing the focus");
        ProbeWin* dialog = Add("dialog", {0, 0, 40, 40});
        ProbeWin* panel = Add("panel", {0, 0, 30, 30}, dialog);
        ProbeWin* field = Add("field", {3, 3, 13, 13}, panel);
        ProbeWin* other = Add("other", {14, 3, 24, 13}, panel);
        if (targetInside)
            panel->SetNotificationTarget(other);
        else
            dialog->SetFlag(cIKWWin::kWinFlagAcceptFocus, false);
        manager->KWSetFocus(field);
        ASSERT_EQ(manager->KWGetFocus(), field);
        panel->HideWindow();
        EXPECT_EQ(manager->KWGetFocus(), Main());
        ClearJournal();
        Press('a');
        for (const std::string& line : journal)
            EXPECT_TRUE(line.rfind("field ", 0) != 0 && line.rfind("other ", 0) != 0) << line;
        manager->DestroyWindow(dialog);
    }
}

// A panel closing while the field inside it fights for the keyboard (takes it back as the pointer
// leaves it, then hides itself as it loses the keyboard again, handing it to the panel): the panel,
// shut down by then, is not given the keyboard, and nothing but a live window is left holding it.
TEST_F(GoneMidway, APanelThatIsClosingIsNotHandedTheKeyboardByAFieldInsideIt) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40});
    ProbeWin* field = Add("field", {2, 2, 20, 20}, panel);
    field->SetNotificationTarget(panel);
    manager->KWSetFocus(field);
    Route(kMouseMove, 5, 5);
    int losses = 0;
    bool retaken = false;
    field->onMessage = [&](ProbeWin& self) {
        const std::string& last = journal.back();
        if (last.rfind("field exit to ", 0) == 0 && !retaken) {
            retaken = true;
            manager->KWSetFocus(&self);
        } else if (last.rfind("field blur to ", 0) == 0 && ++losses == 2) {
            self.HideWindow();
        }
    };
    panel->onMessage = [&](ProbeWin& self) {
        if (!self.GetFlag(cIKWWin::kWinFlagInit) && journal.back().find(" blur to ") == std::string::npos)
            ADD_FAILURE() << "the closed panel heard: " << journal.back();
    };
    ClearJournal();
    manager->DestroyWindow(panel);
    EXPECT_TRUE(Said("panel dies"));
    EXPECT_GE(losses, 2) << "the field took the keyboard back and lost it again";
    cIKWWin* focus = manager->KWGetFocus();
    EXPECT_TRUE(focus == nullptr || (manager->IsWindowValid(focus) && focus->GetFlag(cIKWWin::kWinFlagInit)));
}

// A window just clicked and left by the pointer, closed with its panel by the window the pointer
// entered, is shut down while the move still holds it; the messages delivered before the move ends
// (the handler runs the game's posted messages, as a dialog's loop does), whether posted to it or
// to every window, do not reach it.
TEST_F(GoneMidway, AWindowClosedWhileAMoveStillHoldsItHearsNoPostedMessage) {
    ProbeWin* panel = Add("panel", {0, 0, 10, 10});
    ProbeWin* inside = Add("inside", {0, 0, 10, 10}, panel);
    ProbeWin* other = Add("other", {10, 0, 20, 10});
    Route(kMouseMove, 5, 5);
    Route(kMouseDownL, 5, 5);
    Route(kMouseUpL, 5, 5);
    ASSERT_TRUE(Said("inside downL 5,5"));
    manager->PostMessageToTarget(nullptr, kCommand, 8, 0, 0);
    manager->PostMessageToTarget(inside, kCommand, 9, 0, 0);
    other->onMessage = [&](ProbeWin&) {
        if (journal.back().rfind("other move", 0) != 0 || !manager->IsWindowValid(panel))
            return;
        manager->DestroyWindow(panel);
        manager->ProcessPostedMessages();
    };
    inside->onMessage = [&](ProbeWin& self) {
        if (!self.GetFlag(cIKWWin::kWinFlagInit) && journal.back().find(" exit to ") == std::string::npos)
            ADD_FAILURE() << "the closed window heard: " << journal.back();
    };
    ClearJournal();
    Route(kMouseMove, 15, 5);
    EXPECT_TRUE(Said("other command 8")) << "the broadcast was delivered";
    EXPECT_TRUE(Said("inside dies"));
}

// Any window of a dialog closing any other (a sibling, its parent, the window holding the focus or
// the capture, the window under the pointer) as it hears any kind of message, while the player
// moves, clicks, scrolls and types and posted messages and a repaint go round: the dispatch ends
// cleanly, a window shut down hears nothing more than that it lost the focus, the capture or the
// pointer, and the focus and the capture are left on live windows or none.
TEST_F(GoneMidway, AnyWindowClosingAnotherAsItHearsAnyMessageEndsCleanly) {
    const char* const heard[] = {"enter from", "exit to", "blur to", "focus from", "capture", "downL", "downR",
                                 "upL", "move", "wheel", "key", "char", "command", "paint"};
    const auto isLeaving = [](const std::string& line) {
        return line.find(" exit to ") != std::string::npos || line.find(" blur to ") != std::string::npos ||
               line.find(" capture ") != std::string::npos;
    };
    for (const char* trigger : heard) {
        // Not every window hears every kind (the dialog is never under the pointer itself): each kind
        // closes a window in some of the cases.
        int closures = 0;
        for (int closing = 0; closing < 5; ++closing) {
            for (int hearing = 0; hearing < 5; ++hearing) {
                SCOPED_TRACE(std::string(trigger) + ", window " + std::to_string(hearing) + " closes window " +
                             std::to_string(closing));
                ProbeWin* dialog = Add("dialog", {0, 0, 40, 40});
                ProbeWin* left = Add("left", {0, 0, 20, 20}, dialog);
                ProbeWin* right = Add("right", {20, 0, 40, 20}, dialog);
                ProbeWin* inner = Add("inner", {2, 2, 10, 10}, left);
                ProbeWin* other = Add("other", {0, 20, 40, 40}, dialog);
                ProbeWin* const windows[] = {dialog, left, right, inner, other};
                ProbeWin* victim = windows[closing];
                ProbeWin* hearer = windows[hearing];
                bool closed = false;
                const auto close = [&] {
                    closed = true;
                    if (manager->IsWindowValid(victim))
                        manager->DestroyWindow(victim);
                };
                const std::string line = std::string(trigger);
                for (ProbeWin* w : windows) {
                    w->onMessage = [&, w, line](ProbeWin& self) {
                        const std::string& last = journal.back();
                        if (!self.GetFlag(cIKWWin::kWinFlagInit) && !isLeaving(last))
                            ADD_FAILURE() << "a window shut down heard: " << last;
                        if (w == hearer && !closed && last.rfind(self.name + " " + line, 0) == 0)
                            close();
                    };
                }
                hearer->onPaint = [&, line](ProbeWin&) {
                    if (!closed && line == "paint")
                        close();
                };
                manager->KWSetFocus(inner);
                Route(kMouseMove, 3, 3);
                Route(kMouseMove, 25, 5);
                Route(kMouseDownL, 25, 5);
                if (manager->IsWindowValid(right))
                    right->KWSetCapture();
                Route(kMouseMove, 3, 3);
                Route(kMouseUpL, 3, 3);
                manager->KWReleaseCapture(manager->KWGetCapture());
                Route(kMouseDownL, 4, 4);
                Route(kMouseDownR, 25, 25);
                Route(kMouseWheel, 4, 4);
                Press('a');
                Press('a', kCharacter);
                for (ProbeWin* w : windows)
                    manager->PostMessageToTarget(w, kCommand, 1, 0, 0);
                manager->PostMessageToTarget(nullptr, kCommand, 2, 0, 0);
                manager->OnTick(0);
                manager->Plot();
                Route(kMouseMove, 60, 60);
                closures += closed ? 1 : 0;
                EXPECT_TRUE(manager->KWGetFocus() == nullptr || manager->IsWindowValid(manager->KWGetFocus()));
                EXPECT_TRUE(manager->KWGetCapture() == nullptr || manager->IsWindowValid(manager->KWGetCapture()));
                if (manager->IsWindowValid(dialog))
                    manager->DestroyWindow(dialog);
            }
        }
        EXPECT_GT(closures, 0) << trigger;
    }
}

} // namespace
