// The window manager: focus and capture hand-over, the window under the mouse, posted messages and
// broadcasts, and destruction that waits for a dispatch or a broadcast to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "framework/object/jn_com_dll_director.h"
#include "gfx2d/cursors/cursor_manager.h"
#include "ground/auto_ref_count.h"
#include "ui/fakes/reused_win.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

class WinMgr : public ToolkitWorld {
protected:
    size_t Count(const std::string& line) const { return size_t(std::count(journal.begin(), journal.end(), line)); }
};

TEST_F(WinMgr, FocusMovesWithKillAndSetMessagesAndOnlyToWindowsThatAcceptIt) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {0, 0, 10, 10});
    ProbeWin* deaf = Add("deaf", {0, 0, 10, 10});
    deaf->SetFlag(cIKWWin::kWinFlagAcceptFocus, false);
    EXPECT_EQ(manager->KWSetFocus(a), a);
    ClearJournal();
    EXPECT_EQ(manager->KWSetFocus(b), b);
    EXPECT_EQ(journal, (WinJournal{"a blur to b", "b focus from a"}));
    ClearJournal();
    EXPECT_EQ(manager->KWSetFocus(nullptr), b);
    EXPECT_EQ(manager->KWSetFocus(deaf), b);
    EXPECT_EQ(manager->KWSetFocus(b), b);
    EXPECT_TRUE(journal.empty()) << "no change, no message";

    // Hiding or disabling the focus window passes the focus to its notification target.
    ProbeWin* field = Add("field", {0, 0, 5, 5}, a);
    manager->KWSetFocus(field);
    field->HideWindow();
    EXPECT_EQ(manager->KWGetFocus(), a);
    field->ShowWindow();
    manager->KWSetFocus(field);
    field->SetFlag(cIKWWin::kWinFlagEnabled, false);
    EXPECT_EQ(manager->KWGetFocus(), a);
}

// A hidden window hands the focus on to its notification target, which may be hidden too; where
// the targets lead back round to a window already handing the focus on, the handing on stops there
// instead of going round for ever, and the main window takes the focus from the hidden window.
TEST_F(WinMgr, HiddenWindowsWhoseTargetsFormARingStopHandingTheFocusOn) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {0, 0, 10, 10});
    ProbeWin* c = Add("c", {0, 0, 10, 10});
    a->SetNotificationTarget(b);
    b->SetNotificationTarget(c);
    c->SetNotificationTarget(a);
    b->HideWindow();
    c->HideWindow();
    manager->KWSetFocus(a);
    a->HideWindow();
    EXPECT_EQ(manager->KWGetFocus(), Main()) << "round once: b, c, then a, whose target already hands it on";
    EXPECT_EQ(Count("a focus from c"), 1u);

    // A chain that ends at a shown window still takes the focus all the way.
    ProbeWin* shown = Add("shown", {0, 0, 10, 10});
    c->SetNotificationTarget(shown);
    manager->KWSetFocus(b);
    EXPECT_EQ(manager->KWGetFocus(), shown);
}

// The window losing the focus may close windows as it hears of it, the one about to get the focus
// among them: that one is not given the focus afterwards, and a focus moved meanwhile stays.
TEST_F(WinMgr, AWindowClosedByTheFocusItsLosingHandlerIsNotGivenTheFocus) {
    ProbeWin* popup = Add("popup", {0, 0, 10, 10});
    ProbeWin* field = Add("field", {0, 0, 5, 5}, popup);
    manager->KWSetFocus(popup);
    popup->onMessage = [&](ProbeWin& self) {
        if (journal.back() == "popup blur to field")
            Main()->ChildDelete(&self); // the field goes with it
    };
    EXPECT_EQ(manager->KWSetFocus(field), Main());
    EXPECT_TRUE(Said("field dies"));
    EXPECT_EQ(manager->KWGetFocus(), Main());
    EXPECT_FALSE(Said("field focus from popup"));

    ProbeWin* owner = Add("owner", {0, 0, 10, 10});
    ProbeWin* other = Add("other", {0, 0, 10, 10});
    manager->KWSetFocus(owner);
    owner->onMessage = [&](ProbeWin&) {
        if (journal.back() == "owner blur to other")
            Main()->ChildDelete(other);
    };
    EXPECT_EQ(manager->KWSetFocus(other), owner) << "only the new window went: the focus stays";
    EXPECT_TRUE(Said("other dies"));
}

TEST_F(WinMgr, DestroyingAParentOfTheFocusMovesTheFocusToItsTargetOrTheMainWindow) {
    ProbeWin* owner = Add("owner", {0, 0, 10, 10});
    ProbeWin* dialog = Add("dialog", {0, 0, 10, 10});
    ProbeWin* field = Add("field", {0, 0, 5, 5}, dialog);
    dialog->SetNotificationTarget(owner);
    manager->KWSetFocus(field);
    Main()->ChildDelete(dialog);
    EXPECT_EQ(manager->KWGetFocus(), owner);
    EXPECT_TRUE(Said("field dies"));

    ProbeWin* lone = Add("lone", {0, 0, 5, 5});
    lone->SetNotificationTarget(nullptr);
    manager->KWSetFocus(lone);
    Main()->ChildDelete(lone);
    EXPECT_EQ(manager->KWGetFocus(), Main());
}

TEST_F(WinMgr, CaptureHandOverTellsTheOldWindowThenTheNewAndReleasingPostsARefusedMove) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {0, 0, 10, 10});
    EXPECT_TRUE(manager->KWSetCapture(a));
    EXPECT_EQ(journal, (WinJournal{"a capture none>a"}));
    ClearJournal();
    EXPECT_TRUE(manager->KWSetCapture(b));
    EXPECT_EQ(journal, (WinJournal{"a capture a>b", "b capture a>b"}));
    EXPECT_TRUE(manager->KWSetCapture(b)) << "nothing to change is still true";

    EXPECT_FALSE(manager->KWReleaseCapture(a)) << "a does not hold it";
    ClearJournal();
    EXPECT_TRUE(manager->KWReleaseCapture(b));
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_EQ(journal, (WinJournal{"b capture b>none"}));
    ASSERT_EQ(queue.posts.size(), 1u);
    EXPECT_EQ(queue.posts[0].number, 0x200u) << "the synthetic move is refused by the queue";
    EXPECT_EQ(queue.Pending(), 0u);

    // Removing the capture window from the tree ends the capture.
    b->KWSetCapture();
    Main()->ChildRemove(b);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
}

TEST_F(WinMgr, TheMouseWindowGetsEnterAndTheOldOneLeave) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {20, 0, 30, 10});
    EXPECT_TRUE(manager->SetCurrentMouseWin(a));
    EXPECT_FALSE(manager->SetCurrentMouseWin(a));
    ClearJournal();
    EXPECT_TRUE(manager->SetCurrentMouseWin(b));
    EXPECT_EQ(journal, (WinJournal{"a exit to b", "b enter from a"}));
    Main()->ChildDelete(b);
    ClearJournal();
    EXPECT_TRUE(manager->SetCurrentMouseWin(a)) << "the dead mouse window was forgotten";
    EXPECT_EQ(journal, (WinJournal{"a enter from none"}));
}

TEST_F(WinMgr, PostedMessagesWaitForTheTickAndSkipWindowsThatWentMeanwhile) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* gone = Add("gone", {0, 0, 10, 10});
    EXPECT_TRUE(a->PostMsg(a, nKWWinMsg::kCommand, 1, 0, 0));
    EXPECT_TRUE(a->PostMsg(gone, nKWWinMsg::kCommand, 2, 0, 0));
    Main()->ChildDelete(gone);
    // A message posted while a posted one is handled waits for the next tick.
    bool posted = false;
    a->onMessage = [&posted](ProbeWin& self) {
        if (!posted)
            self.PostMsg(&self, nKWWinMsg::kCommand, 3, 0, 0);
        posted = true;
    };
    ClearJournal();
    manager->OnTick(0);
    EXPECT_EQ(journal, (WinJournal{"a command 1"}));
    ClearJournal();
    manager->OnTick(0);
    EXPECT_EQ(journal, (WinJournal{"a command 3"}));
    EXPECT_EQ(manager->GetPostedMessageCount(), 0u);
}

// A panel its owner keeps a reference to outlives its destruction, shut down and out of the tree:
// what was posted to it before (a button's command, the blink or repeat it posts itself) and
// what is posted to it while it is out, broadcasts included, reaches it no more. Put back in the
// tree it takes messages again, but not the ones of its earlier life.
TEST_F(WinMgr, AWindowDestroyedWhileHeldTakesNoPostedMessagesUntilItIsPutBack) {
    ProbeWin* panel = Add("panel", {0, 0, 10, 10});
    cJNAutoRefCount<cIKWWin> owner(panel);
    EXPECT_TRUE(panel->PostMsg(panel, nKWWinMsg::kCommand, 1, 0, 0));
    Main()->ChildDelete(panel);
    ASSERT_TRUE(manager->IsWindowValid(panel));
    ASSERT_EQ(panel->GetParentWin(), nullptr);
    EXPECT_TRUE(panel->PostMsg(panel, nKWWinMsg::kCommand, 2, 0, 0));
    manager->PostMessageToTarget(nullptr, nKWWinMsg::kCommand, 3, 0, 0);
    ClearJournal();
    manager->OnTick(0);
    EXPECT_EQ(journal, WinJournal{});

    ASSERT_TRUE(Main()->ChildAdd(panel));
    EXPECT_TRUE(panel->PostMsg(panel, nKWWinMsg::kCommand, 5, 0, 0));
    manager->PostMessageToTarget(nullptr, nKWWinMsg::kCommand, 6, 0, 0);
    manager->OnTick(0);
    EXPECT_EQ(journal, (WinJournal{"panel command 5", "panel command 6"}));
    Main()->ChildRemove(panel);
}

TEST_F(WinMgr, ABroadcastReachesEveryLiveWindowOnceAndDestructionWaitsForItsEnd) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {0, 0, 10, 10});
    // a closes b while the broadcast runs; b still gets its message, then goes.
    bool once = false;
    a->onMessage = [&](ProbeWin&) {
        if (std::exchange(once, true))
            return;
        Main()->ChildDelete(b);
        EXPECT_EQ(manager->GetCondemnedCount(), 1u);
        Main()->ChildDelete(b); // condemned twice: one entry
        EXPECT_EQ(manager->GetCondemnedCount(), 1u);
        // A window made by a handler waits for the next broadcast.
        Add("late", {0, 0, 1, 1});
    };
    manager->PostMessageToTarget(nullptr, nKWWinMsg::kCommand, 5, 0, 0);
    ClearJournal();
    manager->OnTick(0);
    EXPECT_EQ(journal, (WinJournal{"a command 5", "b command 5", "b dies"}));
    EXPECT_EQ(manager->GetCondemnedCount(), 0u);
}

TEST_F(WinMgr, AWindowMadeDuringABroadcastWhereAnotherWentWaitsForTheNextBroadcast) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    auto* b = new ReusedWin(journal, "b");
    ASSERT_TRUE(Main()->ChildAdd(b));
    cIKWWin* late = nullptr;
    a->onMessage = [&](ProbeWin&) {
        if (late != nullptr)
            return;
        Main()->ChildRemove(b); // b's last reference: it goes at once
        late = new ReusedWin(journal, "late");
        EXPECT_EQ(late, static_cast<cIKWWin*>(b));
        EXPECT_TRUE(Main()->ChildAdd(late));
    };
    manager->PostMessageToTarget(nullptr, nKWWinMsg::kCommand, 5, 0, 0);
    ClearJournal();
    manager->OnTick(0);
    EXPECT_EQ(journal, (WinJournal{"a command 5", "b dies"}));
    Main()->ChildRemove(late);
}

TEST_F(WinMgr, AMessagePostedToAWindowThatWentReachesNoWindowMadeWhereItLived) {
    auto* b = new ReusedWin(journal, "b");
    ASSERT_TRUE(Main()->ChildAdd(b));
    EXPECT_TRUE(b->PostMsg(b, nKWWinMsg::kCommand, 1, 0, 0));
    Main()->ChildRemove(b); // b's last reference: it goes at once
    auto* late = new ReusedWin(journal, "late");
    ASSERT_EQ(static_cast<cIKWWin*>(late), static_cast<cIKWWin*>(b));
    ASSERT_TRUE(Main()->ChildAdd(late));
    EXPECT_TRUE(late->PostMsg(late, nKWWinMsg::kCommand, 2, 0, 0));

    // A message posted to a window already gone (a notification target that went before its
    // control) reaches nothing either, and nothing reads the storage the window left.
    ProbeWin* gone = Add("gone", {0, 0, 10, 10});
    Main()->ChildDelete(gone);
    EXPECT_TRUE(late->PostMsg(gone, nKWWinMsg::kCommand, 3, 0, 0));
    ClearJournal();
    manager->OnTick(0);
    EXPECT_EQ(journal, (WinJournal{"late command 2"}));
    EXPECT_EQ(manager->GetPostedMessageCount(), 0u);
    Main()->ChildRemove(late);
}

// A window that asks its parent to delete it (a browser's end outside a modal run, a framed
// window's close box) posts the request; when its owner destroys it first, the request names a
// window that is gone and deletes nothing.
TEST_F(WinMgr, AChildDeleteRequestForAWindowThatWentDeletesNothing) {
    ProbeWin* gone = Add("gone", {0, 0, 10, 10});
    ProbeWin* other = Add("other", {0, 0, 10, 10});
    EXPECT_TRUE(gone->PostMsg(Main(), nKWWinMsg::kChildDelete, nKWWinMsg::Word(gone), 0, 0));
    Main()->ChildDelete(gone);
    ClearJournal();
    manager->OnTick(0);
    EXPECT_TRUE(journal.empty()) << "nothing else is told or destroyed";
    EXPECT_TRUE(manager->IsWindowValid(other));
    EXPECT_EQ(Main()->GetChildCount(), 1u);
}

// A dialog closed and opened again is often made where the old one lived: the old dialog's
// request, still waiting, must not delete the new one. The request of a window that still lives
// deletes it.
TEST_F(WinMgr, AChildDeleteRequestDeletesOnlyTheWindowThatPostedIt) {
    auto* old = new ReusedWin(journal, "old");
    ASSERT_TRUE(Main()->ChildAdd(old));
    EXPECT_TRUE(old->PostMsg(Main(), nKWWinMsg::kChildDelete, nKWWinMsg::Word(old), 0, 0));
    Main()->ChildDelete(old);
    auto* reopened = new ReusedWin(journal, "reopened");
    ASSERT_EQ(static_cast<cIKWWin*>(reopened), static_cast<cIKWWin*>(old));
    ASSERT_TRUE(Main()->ChildAdd(reopened));
    manager->OnTick(0);
    EXPECT_TRUE(manager->IsWindowValid(reopened));
    EXPECT_EQ(reopened->GetParentWin(), Main());

    EXPECT_TRUE(reopened->PostMsg(Main(), nKWWinMsg::kChildDelete, nKWWinMsg::Word(reopened), 0, 0));
    manager->OnTick(0);
    EXPECT_FALSE(manager->IsWindowValid(reopened));
    EXPECT_EQ(Main()->GetChildCount(), 0u);
}

TEST_F(WinMgr, AMessagePostedToAWindowWhoseInstanceIdWasSetIsDelivered) {
    // Callers may give a window an instance id of their own, before or after a message is posted.
    auto* b = new ReusedWin(journal, "b");
    ASSERT_TRUE(Main()->ChildAdd(b));
    b->SetInstanceID(7777);
    EXPECT_TRUE(b->PostMsg(b, nKWWinMsg::kCommand, 1, 0, 0));
    b->SetInstanceID(8888);
    ClearJournal();
    manager->OnTick(0);
    EXPECT_EQ(journal, (WinJournal{"b command 1"}));
    Main()->ChildRemove(b);
}

TEST_F(WinMgr, AWindowClosedByItsOwnHandlerIsDestroyedAfterTheHandlerReturns) {
    ProbeWin* dialog = Add("dialog", {0, 0, 20, 20});
    ProbeWin* button = Add("button", {0, 0, 5, 5}, dialog);
    bool aliveInHandler = false;
    button->onMessage = [&](ProbeWin& self) {
        // The button closes its own dialog, then goes on using itself.
        Main()->ChildDelete(dialog);
        aliveInHandler = manager->IsWindowValid(&self) && self.GetParentWin() == dialog &&
                         self.GetFlag(cIKWWin::kWinFlagInit);
        self.SetCaption(cJNString("still here"));
        // Condemning a child of a condemned window adds nothing.
        dialog->ChildDelete(&self);
        EXPECT_EQ(manager->GetCondemnedCount(), 1u);
    };
    ClearJournal();
    EXPECT_TRUE(button->SendMsg(button, nKWWinMsg::kCommand, 9, 0, 0));
    EXPECT_TRUE(aliveInHandler);
    EXPECT_EQ(journal, (WinJournal{"button command 9", "dialog dies", "button dies"}))
        << "the dialog goes first; the button, held by its own dispatch, last";
    EXPECT_EQ(Main()->GetChildCount(), 0u);
}

TEST_F(WinMgr, AWindowReleasedByItsOwnHandlerLivesUntilTheHandlerReturns) {
    ProbeWin* w = Add("w", {0, 0, 5, 5});
    bool survived = false;
    w->onMessage = [&](ProbeWin& self) {
        Main()->ChildRemove(&self); // the parent's reference was the only one
        survived = std::find(journal.begin(), journal.end(), "w dies") == journal.end();
        self.SetID(4);
    };
    w->SendMsg(w, nKWWinMsg::kCommand, 1, 0, 0);
    EXPECT_TRUE(survived);
    EXPECT_TRUE(Said("w dies"));
}

TEST_F(WinMgr, ShutdownLetsGoOfEveryWindow) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    Add("b", {0, 0, 10, 10}, a);
    manager->KWSetFocus(a);
    manager->KWSetCapture(a);
    manager->SetCurrentMouseWin(a);
    manager->Shutdown();
    EXPECT_TRUE(Said("a dies"));
    EXPECT_TRUE(Said("b dies"));
    EXPECT_EQ(manager->GetMainWindow(), nullptr);
    EXPECT_EQ(manager->GetValidWindowCount(), 0u);
}

TEST_F(WinMgr, CanvasEventsResizeTheMainWindowPostActivationAndPaint) {
    screen.canvas = cJNRect(0, 0, 30, 20);
    manager->OnCanvasEvent(cKWWinMgr::kCanvasRestored);
    EXPECT_EQ(*Main()->GetArea(), cJNRect(0, 0, 30, 20));
    ProbeWin* a = Add("a", {0, 0, 5, 5});
    a->KWSetCapture();
    manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_EQ(manager->GetPostedMessageCount(), 1u);
    ClearJournal();
    manager->OnCanvasEvent(cKWWinMgr::kCanvasPaint);
    EXPECT_EQ(journal, (WinJournal{"a paint"}));
}

} // namespace

namespace {

using namespace uitest;

// A new main window takes the whole canvas, is started and gets the focus; the capture held
// before it came is let go. Setting the main window it already has changes nothing.
TEST_F(WinMgr, ANewMainWindowFillsTheCanvasAndTakesTheFocus) {
    ProbeWin* old = Add("old", {0, 0, 10, 10});
    manager->KWSetCapture(old);
    auto* next = new ProbeWin(journal, "next", 0);
    next->SetArea({5, 5, 6, 6});
    ASSERT_TRUE(manager->SetMainWin(next));
    EXPECT_EQ(manager->GetMainWindow(), next);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_EQ(manager->KWGetFocus(), next);
    cJNRect area;
    next->GetArea(area);
    EXPECT_EQ(area, (cJNRect{0, 0, kScreenWidth, kScreenHeight}));
    void* face = nullptr;
    ASSERT_TRUE(manager->GetMainWinAs(kIKWWinIID, &face));
    EXPECT_EQ(face, static_cast<void*>(static_cast<cIKWWin*>(next)));
    static_cast<cIKWWin*>(face)->Release();

    ClearJournal();
    EXPECT_TRUE(manager->SetMainWin(next));
    EXPECT_TRUE(journal.empty());
}

// A cursor manager a code plug-in supplies: the object model makes it only while `offered` is set,
// so the other tests of the program keep the built-in manager.
class PlugInCursors : public cJNCursorManager {
public:
    static inline bool offered = false;
    static inline bool failsToStart = false;
    static inline int started = 0;
    bool Init() override {
        ++started;
        return !failsToStart && cJNCursorManager::Init();
    }
};

bool MakePlugInCursors(uint32 iid, void** out) {
    if (!PlugInCursors::offered)
        return false;
    auto* made = new PlugInCursors;
    made->AddRef();
    const bool ok = made->QueryInterface(iid, out);
    made->Release();
    return ok;
}

class PlugInCursorsDirector : public cJNCOMDllDirector {
public:
    PlugInCursorsDirector() { AddCls(kKWCursorManagerPlugInCLSID, &MakePlugInCursors); }
    uint32 GetDirectorID() const override { return 0x7e57c0e1; }
};

// The director joins the object model once for the whole program.
void RegisterPlugInCursors() {
    static PlugInCursorsDirector director;
    static const bool added = JNGetCOMDllDirector()->AddDirector(&director);
    (void)added;
}

// The window manager takes the cursor manager a plug-in registers under its class id, starts it and
// keeps it; without one it makes the built-in manager.
TEST_F(WinMgr, StartsTheCursorManagerAPlugInSuppliesAndOtherwiseItsOwn) {
    RegisterPlugInCursors();
    PlugInCursors::started = 0;
    for (bool offered : {true, false}) {
        PlugInCursors::offered = offered;
        auto* second = new cKWWinMgr;
        second->AddRef();
        ASSERT_TRUE(second->Init());
        cIKWCursorManager* cursors = second->GetCursorManager();
        ASSERT_NE(cursors, nullptr);
        EXPECT_EQ(dynamic_cast<PlugInCursors*>(cursors) != nullptr, offered);
        EXPECT_EQ(PlugInCursors::started, 1) << "started once, and only when it was the plug-in's";
        EXPECT_NE(cursors->GetCursor(cIKWCursor::kArrow), nullptr);
        second->Shutdown();
        second->Release();
    }
    PlugInCursors::offered = false;
}

// A plug-in's cursor manager that cannot start is let go, and the built-in manager serves instead:
// the window manager is never left without cursors.
TEST_F(WinMgr, FallsBackOnItsOwnCursorManagerWhenThePlugInsCannotStart) {
    RegisterPlugInCursors();
    PlugInCursors::offered = true;
    PlugInCursors::failsToStart = true;
    PlugInCursors::started = 0;
    auto* second = new cKWWinMgr;
    second->AddRef();
    ASSERT_TRUE(second->Init());
    cIKWCursorManager* cursors = second->GetCursorManager();
    EXPECT_EQ(PlugInCursors::started, 1);
    ASSERT_NE(cursors, nullptr);
    EXPECT_EQ(dynamic_cast<PlugInCursors*>(cursors), nullptr);
    EXPECT_NE(cursors->GetCursor(cIKWCursor::kArrow), nullptr);
    second->Shutdown();
    second->Release();
    PlugInCursors::offered = false;
    PlugInCursors::failsToStart = false;
}

} // namespace
