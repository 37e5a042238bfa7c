// Windows that close themselves, or the dialog that holds them, from inside any of their own
// handlers (keys, characters, the wheel, the focus, the capture, the mouse coming and going, a
// posted command); two dialogs open at once handing the focus and the capture between them, one
// closed from a timer or a posted message; a tree changed while a key climbs it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class OwnHandlers : public ToolkitWorld {
public:
    // For the steps of the tables below.
    using ToolkitWorld::manager;
    using ToolkitWorld::Press;
    using ToolkitWorld::Route;

protected:
    static bool StartsWith(const std::string& line, const std::string& prefix) {
        return line.compare(0, prefix.size(), prefix) == 0;
    }
    // Everything the manager still points at is a live window.
    void ExpectNothingStale(const std::string& name) {
        EXPECT_TRUE(manager->KWGetFocus() == nullptr || manager->IsWindowValid(manager->KWGetFocus())) << name;
        EXPECT_TRUE(manager->KWGetCapture() == nullptr || manager->IsWindowValid(manager->KWGetCapture())) << name;
    }
};

// A field (in a dialog, beside a second field) closes itself or its dialog as it hears one of its
// own messages; what the player does next reaches only live windows.
TEST_F(OwnHandlers, AWindowClosingItselfOrItsDialogFromAnyHandlerEndsCleanly) {
    struct Case {
        const char* name;
        const char* heard; // the start of the field's journal line whose handler closes
        std::function<void(OwnHandlers&, ProbeWin& field, ProbeWin& other)> setUp;
        std::function<void(OwnHandlers&, ProbeWin& field, ProbeWin& other)> act;
    };
    using W = ProbeWin;
    using T = OwnHandlers;
    const auto focus = [](T& t, W& f, W&) { t.manager->KWSetFocus(&f); };
    const Case cases[] = {
        {"key down", "field key 65", focus, [](T& t, W&, W&) { t.Press('A'); }},
        {"key up", "field keyup 65", focus, [](T& t, W&, W&) { t.Press('A', kKeyUp); }},
        {"character", "field char a", focus, [](T& t, W&, W&) { t.Press('a', kCharacter); }},
        {"wheel", "field wheel", nullptr, [](T& t, W&, W&) { t.Route(kMouseWheel, 8, 8, 0, 120); }},
        {"wheel while captured", "field wheel", [](T&, W& f, W&) { f.KWSetCapture(); },
         [](T& t, W&, W&) { t.Route(kMouseWheel, 60, 40, 0, -120); }},
        {"focus gained by a press", "field focus from", nullptr,
         [](T& t, W&, W&) { t.Route(kMouseDownL, 8, 8); }},
        {"focus gained by a right press", "field focus from", nullptr,
         [](T& t, W&, W&) { t.Route(kMouseDownR, 8, 8); }},
        {"focus gained while captured", "field focus from", [](T&, W& f, W&) { f.KWSetCapture(); },
         [](T& t, W&, W&) { t.Route(kMouseDownL, 60, 40); }},
        {"focus gained in code", "field focus from", nullptr,
         [](T& t, W& f, W&) { t.manager->KWSetFocus(&f); }},
        {"focus lost by a press", "field blur to", focus, [](T& t, W&, W&) { t.Route(kMouseDownL, 28, 8); }},
        {"focus lost in code", "field blur to", focus, [](T& t, W&, W& o) { t.manager->KWSetFocus(&o); }},
        {"capture taken over", "field capture field>other", [](T&, W& f, W&) { f.KWSetCapture(); },
         [](T&, W&, W& o) { o.KWSetCapture(); }},
        {"capture released", "field capture field>none", [](T&, W& f, W&) { f.KWSetCapture(); },
         [](T&, W& f, W&) { f.KWReleaseCapture(); }},
        {"capture taken", "field capture none>field", nullptr, [](T&, W& f, W&) { f.KWSetCapture(); }},
        {"mouse enters", "field enter from", nullptr, [](T& t, W&, W&) { t.Route(kMouseMove, 8, 8); }},
        {"mouse leaves", "field exit to", [](T& t, W&, W&) { t.Route(kMouseMove, 8, 8); },
         [](T& t, W&, W&) { t.Route(kMouseMove, 28, 8); }},
        {"mouse moves", "field move", nullptr, [](T& t, W&, W&) { t.Route(kMouseMove, 8, 8); }},
        {"button up while captured", "field upL", [](T&, W& f, W&) { f.KWSetCapture(); },
         [](T& t, W&, W&) { t.Route(kMouseUpL, 60, 40); }},
        {"posted command", "field command 4",
         [](T&, W& f, W&) { f.PostMsg(&f, kCommand, 4, 0, 0); }, [](T& t, W&, W&) { t.manager->OnTick(0); }},
        {"broadcast command", "field command 5",
         [](T& t, W&, W&) { t.manager->PostMessageToTarget(nullptr, kCommand, 5, 0, 0); },
         [](T& t, W&, W&) { t.manager->OnTick(0); }},
    };
    for (const bool closesDialog : {false, true}) {
        for (const bool handles : {true, false}) {
            for (const Case& c : cases) {
                const std::string name = std::string(c.name) + (closesDialog ? ", closes the dialog" : ", closes itself") +
                                         (handles ? ", handled" : ", not handled");
                ProbeWin* dialog = Add("dialog", {2, 2, 40, 30});
                ProbeWin* field = Add("field", {2, 2, 20, 20}, dialog);
                ProbeWin* other = Add("other", {22, 2, 36, 20}, dialog);
                field->handles = handles;
                if (c.setUp)
                    c.setUp(*this, *field, *other);
                bool closed = false;
                const std::string heard = c.heard;
                field->onMessage = [&, heard](ProbeWin& self) {
                    if (!closed && StartsWith(journal.back(), heard)) {
                        closed = true;
                        manager->DestroyWindow(closesDialog ? static_cast<cIKWWin*>(dialog) : &self);
                    }
                };
                ClearJournal();
                c.act(*this, *field, *other);
                EXPECT_TRUE(closed) << name;
                EXPECT_TRUE(Said("field dies")) << name;
                EXPECT_EQ(Said("dialog dies"), closesDialog) << name;
                ExpectNothingStale(name);
                // The player goes on.
                Route(kMouseMove, 8, 8);
                Route(kMouseDownL, 8, 8);
                Route(kMouseUpL, 8, 8);
                Route(kMouseWheel, 8, 8, 0, 120);
                Press('B');
                Press('B', kKeyUp);
                manager->OnTick(0);
                manager->Plot();
                ExpectNothingStale(name);
                if (manager->IsWindowValid(dialog))
                    manager->DestroyWindow(dialog);
                if (manager->KWGetCapture() != nullptr)
                    manager->KWReleaseCapture(manager->KWGetCapture());
                EXPECT_EQ(Main()->GetChildCount(), 0u) << name;
            }
        }
    }
}

// A dialog (or the whole dialog) that closes itself as the key climbs towards it, in the preview or
// as the key comes back unhandled: the climb ends without reading the windows that went.
TEST_F(OwnHandlers, ADialogClosingItselfAsAKeyClimbsThroughItEndsCleanly) {
    for (const uint32 kind : {kKeyPreview, kKeyNotHandled}) {
        for (const bool outer : {false, true}) {
            auto* frame = Add<PreviewProbeWin>("frame", {0, 0, 50, 40});
            auto* dialog = Add<PreviewProbeWin>("dialog", {2, 2, 40, 30}, frame);
            auto* field = Add<PreviewProbeWin>("field", {2, 2, 20, 20}, dialog);
            field->handles = false;
            manager->KWSetFocus(field);
            PreviewProbeWin* closer = outer ? frame : dialog;
            const std::string line = closer->name + (kind == kKeyPreview ? " preview 5" : " unhandled 5");
            bool closed = false;
            closer->onMessage = [&, line](ProbeWin&) {
                if (!closed && journal.back() == line) {
                    closed = true;
                    manager->DestroyWindow(closer);
                }
            };
            ClearJournal();
            Press('A');
            EXPECT_TRUE(closed) << line;
            EXPECT_TRUE(Said("field dies")) << line;
            ExpectNothingStale(line);
            if (manager->IsWindowValid(frame))
                manager->DestroyWindow(frame);
            Press('B');
            EXPECT_EQ(Main()->GetChildCount(), 0u) << line;
        }
    }
}

// Two dialogs open at once (an editor and a palette): the focus and the capture go back and forth
// between their windows; either dialog closed from a posted message, a timer or its own handler
// while the other holds the focus or the capture leaves the survivor working.
TEST_F(OwnHandlers, TwoDialogsHandingTheFocusAndTheCaptureBackAndForth) {
    struct Case {
        const char* name;
        bool closeHolder; // close the dialog whose window holds the capture, else the other one
        int how;          // 0 posted child delete, 1 posted command whose handler closes, 2 destroyed at once
    };
    const Case cases[] = {
        {"holder by a posted delete", true, 0},   {"other by a posted delete", false, 0},
        {"holder by a posted command", true, 1},  {"other by a posted command", false, 1},
        {"holder at once", true, 2},              {"other at once", false, 2},
    };
    for (const Case& c : cases) {
        ProbeWin* editor = Add("editor", {0, 0, 30, 40});
        ProbeWin* text = Add("text", {2, 2, 28, 20}, editor);
        ProbeWin* palette = Add("palette", {32, 0, 64, 40});
        ProbeWin* swatch = Add("swatch", {2, 2, 20, 20}, palette);
        // The player clicks into the text, then drags from the swatch (which captures the mouse) back
        // over the text.
        Route(kMouseDownL, 5, 5);
        ASSERT_EQ(manager->KWGetFocus(), text) << c.name;
        Route(kMouseUpL, 5, 5);
        Route(kMouseDownL, 40, 5);
        EXPECT_EQ(manager->KWGetFocus(), swatch) << c.name;
        swatch->KWSetCapture();
        Route(kMouseMove, 5, 5);
        EXPECT_EQ(journal.back(), "swatch move -29,3") << c.name;
        manager->KWSetFocus(text); // the editor takes the keys back while the swatch drags
        ProbeWin* doomed = c.closeHolder ? palette : editor;
        ProbeWin* survivor = c.closeHolder ? editor : palette;
        ProbeWin* doomedChild = c.closeHolder ? swatch : text;
        if (c.how == 0) {
            doomedChild->PostMsg(Main(), kChildDelete, Word(static_cast<cIKWWin*>(doomed)), 0, 0);
        } else if (c.how == 1) {
            doomedChild->onMessage = [&, doomed](ProbeWin&) {
                if (StartsWith(journal.back(), doomedChild->name + " command"))
                    manager->DestroyWindow(doomed);
            };
            doomedChild->PostMsg(doomedChild, kCommand, 9, 0, 0);
        } else {
            manager->DestroyWindow(doomed);
        }
        manager->OnTick(0);
        EXPECT_FALSE(manager->IsWindowValid(doomed)) << c.name;
        ExpectNothingStale(c.name);
        if (c.closeHolder)
            EXPECT_EQ(manager->KWGetCapture(), nullptr) << c.name;
        else
            EXPECT_EQ(manager->KWGetCapture(), swatch) << c.name;
        EXPECT_NE(manager->KWGetFocus(), static_cast<cIKWWin*>(doomedChild)) << c.name;
        // The survivor still takes the player's presses and keys.
        if (manager->KWGetCapture() != nullptr)
            manager->KWReleaseCapture(manager->KWGetCapture());
        ProbeWin* live = c.closeHolder ? text : swatch;
        const int32 x = c.closeHolder ? 5 : 40;
        ClearJournal();
        Route(kMouseDownL, x, 5);
        EXPECT_EQ(manager->KWGetFocus(), live) << c.name;
        Press('K');
        EXPECT_TRUE(Said(live->name + " key 75")) << c.name;
        manager->DestroyWindow(survivor);
        EXPECT_EQ(Main()->GetChildCount(), 0u) << c.name;
    }
}

// One dialog runs modally over another open one; the modal dialog is closed from a timer (an
// event of its loop) or from a posted message while the window behind holds the focus it had
// before: the loop ends, and the focus goes back to the window behind.
TEST_F(OwnHandlers, AModalDialogClosedFromATimerOrAPostedMessageGivesTheFocusBack) {
    for (const bool posted : {false, true}) {
        const std::string name = posted ? "posted" : "timer";
        ProbeWin* editor = Add("editor", {0, 0, 30, 40});
        ProbeWin* text = Add("text", {2, 2, 28, 20}, editor);
        ProbeWin* dialog = Add("dialog", {32, 0, 64, 40});
        ProbeWin* ok = Add("ok", {2, 2, 20, 20}, dialog);
        manager->KWSetFocus(text);
        queue.Then([&] {
            EXPECT_EQ(manager->KWGetFocus(), dialog) << name;
            Route(kMouseDownL, 40, 5);
            EXPECT_EQ(manager->KWGetFocus(), ok) << name;
            ok->KWSetCapture();
            if (posted)
                ok->PostMsg(Main(), kChildDelete, Word(static_cast<cIKWWin*>(dialog)), 0, 0);
            else
                manager->DestroyWindow(dialog);
        });
        // No step of its own ticks the manager for the posted close: the loop idles the framework
        // on every pass, which delivers it, and the loop ends on the pass the dialog went.
        EXPECT_EQ(manager->DoModalWin(dialog), kKWModalFailed) << name;
        EXPECT_FALSE(manager->IsModal()) << name;
        EXPECT_FALSE(manager->IsWindowValid(dialog)) << name;
        EXPECT_EQ(manager->KWGetFocus(), text) << name;
        EXPECT_EQ(manager->KWGetCapture(), nullptr) << name;
        ClearJournal();
        Press('K');
        EXPECT_EQ(journal, (WinJournal{"text key 75"})) << name;
        manager->DestroyWindow(editor);
        EXPECT_EQ(queue.Pending(), 0u) << name;
    }
}

// A mouse that crosses a hundred windows in one move, between the deepest windows of two towers a
// hundred deep, tells only the window it left and the one it entered; either closing its tower as
// it hears the move leaves the manager pointing at nothing gone.
TEST_F(OwnHandlers, AMoveAcrossAHundredWindowsTellsOnlyTheTwoEnds) {
    for (int closer = 0; closer < 3; ++closer) {
        ProbeWin* towers[2] = {};
        ProbeWin* tops[2] = {};
        for (int t = 0; t < 2; ++t) {
            cIKWWin* parent = Main();
            const int32 left = t == 0 ? 0 : 32;
            for (int depth = 0; depth < 100; ++depth) {
                ProbeWin* w = Add(std::to_string(t) + "." + std::to_string(depth),
                                  depth == 0 ? cJNRect{left, 0, left + 30, 40} : cJNRect{0, 0, 30, 40}, parent);
                if (depth == 0)
                    towers[t] = w;
                tops[t] = w;
                parent = w;
            }
        }
        Route(kMouseMove, 5, 5);
        ClearJournal();
        if (closer == 1)
            tops[0]->onMessage = [&](ProbeWin&) {
                if (StartsWith(journal.back(), "0.99 exit"))
                    manager->DestroyWindow(towers[0]);
            };
        if (closer == 2)
            tops[1]->onMessage = [&](ProbeWin&) {
                if (StartsWith(journal.back(), "1.99 enter"))
                    manager->DestroyWindow(towers[1]);
            };
        Route(kMouseMove, 40, 5);
        if (closer == 0) {
            EXPECT_EQ(journal, (WinJournal{"0.99 exit to 1.99", "1.99 enter from 0.99", "1.99 move 8,5"}));
        }
        ExpectNothingStale(std::to_string(closer));
        Route(kMouseMove, 5, 5);
        Route(kMouseDownL, 40, 5);
        for (ProbeWin* tower : towers)
            if (manager->IsWindowValid(tower))
                manager->DestroyWindow(tower);
        EXPECT_EQ(Main()->GetChildCount(), 0u);
    }
}

// A panel hidden, disabled, moved, sized, buffered, brought forward or taken out while the field
// inside it holds the focus and the capture, the field closing the panel or its dialog as it hears
// it lost either: the call on the panel ends without reading it, and input goes on.
TEST_F(OwnHandlers, APanelClosedByItsFieldWhileItIsChangedEndsTheChangeCleanly) {
    struct Change {
        const char* name;
        std::function<void(cIKWWin&)> change;
        bool takesPanelOut = false; // held by the caller; taken out, it outlives the dialog closed
    };
    const Change changes[] = {
        {"hidden", [](cIKWWin& w) { w.HideWindow(); }},
        {"hidden by its flag", [](cIKWWin& w) { w.SetFlag(cIKWWin::kWinFlagVisible, false); }},
        {"buffered and hidden", [](cIKWWin& w) {
             w.SetFlag(cIKWWin::kWinFlagPBuff | cIKWWin::kWinFlagFade, true);
             w.HideWindow();
         }},
        {"taken out", [](cIKWWin& w) { w.GetParentWin()->ChildRemove(&w); }, true},
        {"deleted", [](cIKWWin& w) { w.GetParentWin()->ChildDeleteAbsolute(&w); }, true},
    };
    for (const Change& c : changes) {
        for (const char* heard : {"field blur", "field capture field>none"}) {
            for (const bool closesDialog : {false, true}) {
                const std::string name = std::string(c.name) + ", " + heard + (closesDialog ? ", dialog" : ", panel");
                ProbeWin* dialog = Add("dialog", {0, 0, 50, 40});
                auto* panel = Add("panel", {2, 2, 40, 30}, dialog);
                if (c.takesPanelOut)
                    panel->AddRef(); // the caller holds the panel it takes out
                ProbeWin* field = Add("field", {2, 2, 20, 20}, panel);
                manager->KWSetFocus(field);
                field->KWSetCapture();
                bool closed = false;
                const std::string line = heard;
                field->onMessage = [&, line](ProbeWin&) {
                    if (!closed && StartsWith(journal.back(), line)) {
                        closed = true;
                        manager->DestroyWindow(closesDialog ? static_cast<cIKWWin*>(dialog) : panel);
                    }
                };
                ClearJournal();
                c.change(*panel);
                EXPECT_TRUE(closed) << name;
                ExpectNothingStale(name);
                EXPECT_NE(manager->KWGetFocus(), static_cast<cIKWWin*>(field)) << name;
                if (!(c.takesPanelOut && closesDialog && std::string(c.name) == "taken out"))
                    EXPECT_TRUE(Said("field dies") || !field->GetFlag(cIKWWin::kWinFlagInit)) << name << ": shut down";
                Route(kMouseMove, 8, 8);
                Route(kMouseDownL, 8, 8);
                Press('B');
                manager->Plot();
                manager->OnTick(0);
                if (c.takesPanelOut)
                    panel->Release();
                EXPECT_TRUE(Said("field dies")) << name;
                if (manager->IsWindowValid(dialog))
                    manager->DestroyWindow(dialog);
                EXPECT_EQ(Main()->GetChildCount(), 0u) << name;
            }
        }
    }
}

// A pop-up run modally without a parent that closes itself as it loses the focus (as a menu
// does): as its loop ends it leaves the main window it was given, loses the focus on the way out
// and goes; the focus goes back to the window that had it.
TEST_F(OwnHandlers, AModalPopUpClosingItselfAsItLosesTheFocusGoesAsItsLoopEnds) {
    ProbeWin* field = Add("field", {0, 0, 20, 20});
    manager->KWSetFocus(field);
    auto* popup = new ProbeWin(journal, "popup");
    popup->SetArea(cJNRect(30, 0, 60, 30));
    popup->AddRef();
    popup->onMessage = [&](ProbeWin& self) {
        if (StartsWith(journal.back(), "popup blur"))
            manager->DestroyWindow(&self);
    };
    queue.Then([&] { manager->EndModal(popup, 3); });
    ClearJournal();
    EXPECT_EQ(manager->DoModalWin(popup), 3u);
    EXPECT_TRUE(Said("popup blur to win")) << "it lost the focus as it left the main window";
    EXPECT_EQ(popup->GetParentWin(), nullptr);
    EXPECT_FALSE(popup->GetFlag(cIKWWin::kWinFlagInit)) << "closed";
    EXPECT_EQ(manager->KWGetFocus(), field);
    popup->Release();
    EXPECT_TRUE(Said("popup dies"));
}

// A pop-up that closes itself as it loses the focus, moved to another panel while it has the
// focus: the move takes the focus out of it on the way, it closes, and it stays closed.
TEST_F(OwnHandlers, APopUpClosingItselfAsItIsMovedToAnotherPanelStaysClosed) {
    ProbeWin* left = Add("left", {0, 0, 30, 40});
    ProbeWin* right = Add("right", {32, 0, 64, 40});
    ProbeWin* popup = Add("popup", {2, 2, 20, 20}, left);
    manager->KWSetFocus(popup);
    popup->onMessage = [&](ProbeWin& self) {
        if (StartsWith(journal.back(), "popup blur"))
            manager->DestroyWindow(&self);
    };
    ClearJournal();
    right->ChildAdd(popup);
    EXPECT_TRUE(Said("popup blur to left"));
    EXPECT_TRUE(Said("popup dies"));
    EXPECT_EQ(right->GetChildCount(), 0u);
    EXPECT_EQ(left->GetChildCount(), 0u);
    ExpectNothingStale("moved");
    Route(kMouseDownL, 40, 5);
    EXPECT_EQ(manager->KWGetFocus(), right);
}

} // namespace
