// The toolkit as its callers meet it, through the public interfaces only: what a window's
// DoMessage dispatches and what it leaves to the filters, flags that give up focus and capture,
// parameters and enumeration, where keys go when the focus window is disabled and inside a modal
// window, destruction requested while the manager is busy, windows of empty and inverted areas,
// and right-button and interrupted drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "ui/base/keys/jn_win_key_accelerator.h"
#include "ui/base/tools/kw_win_drag_and_drop_manager.h"
#include "ui/fakes/command_ear.h"
#include "ui/fakes/toolkit_world.h"
#include "util/data/jn_variant.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

// A filter that notes the kinds it sees on a window and takes those it is told to.
class KindFilter : public cIKWWinMessageFilter, public cJNRefCount {
public:
    explicit KindFilter(std::vector<uint32>& seen) : mSeen(seen) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin*, cKWMessage& m) override {
        mSeen.push_back(m.type);
        if (onMessage)
            onMessage();
        return takes;
    }
    bool takes = false;
    std::function<void()> onMessage;

private:
    std::vector<uint32>& mSeen;
};

class Toolkit : public ToolkitWorld {
protected:
    Toolkit() { screen.canvas = cJNRect(0, 0, 64, 48); }
};

// Kinds the base window does not dispatch reach the filters and no handler; a filter that takes
// one makes DoMessage answer true. Dispatched kinds decode their words as the table says.
TEST_F(Toolkit, UndispatchedKindsReachOnlyTheFiltersAndDispatchedOnesDecodeTheirWords) {
    ProbeWin* w = Add("w", {0, 0, 10, 10});
    std::vector<uint32> seen;
    cJNAutoRefCount<KindFilter> filter(new KindFilter(seen));
    w->AddMessageFilter(filter);
    ClearJournal();
    for (uint32 kind : {0u, 2u, kMouseDownM, 12u, kEndModal, 21u, kPaint, kKeyPreview, kActivation}) {
        cKWMessage m{kind, 1, 2, 3};
        EXPECT_FALSE(w->DoMessage(m)) << kind;
    }
    EXPECT_TRUE(journal.empty()) << "no handler ran: " << (journal.empty() ? "" : journal[0]);
    EXPECT_EQ(seen.size(), 9u);
    filter->takes = true;
    cKWMessage taken{21, 0, 0, 0};
    EXPECT_TRUE(w->DoMessage(taken));
    filter->takes = false;

    // The low 16 bits of a button message's words are its signed coordinates; the wheel's are
    // whole words; a character is the signed low byte.
    cKWMessage down{kMouseDownL, 0xabcdfffe, 0x00010003, 0};
    EXPECT_TRUE(w->DoMessage(down));
    EXPECT_EQ(journal.back(), "w downL -2,3");
    cKWMessage wheel{kMouseWheel, Word(-70000), Word(70000), (uintptr_t(kFlagControl) << 16) | 0xff88};
    EXPECT_TRUE(w->DoMessage(wheel));
    EXPECT_EQ(journal.back(), "w wheel -70000,70000 2 -120");
    cKWMessage character{kCharacter, 0x1241, 0, 0};
    EXPECT_TRUE(w->DoMessage(character));
    EXPECT_EQ(journal.back(), "w char A");

    // A filter added twice sees each message twice; removing an absent one answers false.
    seen.clear();
    w->AddMessageFilter(filter);
    cKWMessage move{kMouseMove, 1, 1, 0};
    w->DoMessage(move);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(w->RemoveMessageFilter(filter));
    EXPECT_TRUE(w->RemoveMessageFilter(filter));
    EXPECT_FALSE(w->RemoveMessageFilter(filter));
    seen.clear();
    w->DoMessage(move);
    EXPECT_TRUE(seen.empty());
}

// A filter that removes itself while it runs is not unlinked under the pass: the next filter is
// still offered the message, and the window goes on working.
TEST_F(Toolkit, AFilterRemovingItselfDuringThePassLetsTheNextFilterSeeTheMessage) {
    ProbeWin* w = Add("w", {0, 0, 10, 10});
    std::vector<uint32> first, second;
    cJNAutoRefCount<KindFilter> a(new KindFilter(first));
    cJNAutoRefCount<KindFilter> b(new KindFilter(second));
    w->AddMessageFilter(a);
    w->AddMessageFilter(b);
    a->onMessage = [&] { EXPECT_TRUE(w->RemoveMessageFilter(a)); };
    cKWMessage move{kMouseMove, 1, 1, 0};
    EXPECT_TRUE(w->DoMessage(move));
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.size(), 1u);
    a->onMessage = nullptr;
    manager->Plot(); // pending removals are carried out at the next plot, after its paint pass
    w->DoMessage(move);
    EXPECT_EQ(std::count(first.begin(), first.end(), kMouseMove), 1) << "removed";
    EXPECT_EQ(std::count(second.begin(), second.end(), kMouseMove), 2);
}

// Hiding or disabling the focus window passes the focus to its notification target; disabling
// the capture window releases the capture.
TEST_F(Toolkit, HidingOrDisablingGivesUpTheFocusAndDisablingTheCapture) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40});
    ProbeWin* edit = Add("edit", {0, 0, 10, 10}, panel);
    ASSERT_EQ(edit->GetNotificationTarget(), panel);

    manager->KWSetFocus(edit);
    edit->KWSetCapture();
    edit->SetFlag(cIKWWin::kWinFlagEnabled, false);
    EXPECT_EQ(manager->KWGetFocus(), panel);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);

    edit->SetFlag(cIKWWin::kWinFlagEnabled, true);
    manager->KWSetFocus(edit);
    edit->HideWindow();
    EXPECT_EQ(manager->KWGetFocus(), panel);

    // The focus never goes to null nor to a window that does not take it.
    EXPECT_EQ(manager->KWSetFocus(nullptr), panel);
    edit->ShowWindow();
    edit->SetFlag(cIKWWin::kWinFlagAcceptFocus, false);
    ClearJournal();
    EXPECT_EQ(manager->KWSetFocus(edit), panel);
    EXPECT_TRUE(journal.empty());
}

// Keys go to the main window when the focus window is disabled, and nowhere when the main window
// is disabled as well.
TEST_F(Toolkit, KeysForADisabledFocusGoToTheMainWindowOrNowhere) {
    ProbeWin* edit = Add("edit", {0, 0, 10, 10});
    manager->KWSetFocus(edit);
    std::vector<uint32> seen;
    cJNAutoRefCount<KindFilter> mainEar(new KindFilter(seen));
    Main()->AddMessageFilter(mainEar);

    // Disabling passes the focus on, but a disabled window that accepts the focus may be given it.
    edit->SetFlag(cIKWWin::kWinFlagEnabled, false);
    manager->KWSetFocus(edit);
    ASSERT_EQ(manager->KWGetFocus(), edit) << "a disabled window may hold the focus";
    ClearJournal();
    Press('K');
    EXPECT_TRUE(journal.empty()) << "the disabled focus window heard nothing";
    EXPECT_NE(std::find(seen.begin(), seen.end(), kKeyDown), seen.end()) << "the main window got the key";

    Main()->SetFlag(cIKWWin::kWinFlagEnabled, false);
    seen.clear();
    EXPECT_FALSE(Press('K'));
    EXPECT_TRUE(seen.empty());
    Main()->SetFlag(cIKWWin::kWinFlagEnabled, true);
    Main()->RemoveMessageFilter(mainEar);
}

// Inside a modal loop the key-not-handled notification climbs from the focus window to the modal
// window and no further.
TEST_F(Toolkit, AnUnhandledKeyInAModalWindowClimbsNoFurtherThanIt) {
    auto* outer = Add<PreviewProbeWin>("outer", {0, 0, 60, 40});
    auto* dialog = Add<PreviewProbeWin>("dialog", {5, 5, 50, 30}, outer);
    auto* edit = Add<PreviewProbeWin>("edit", {1, 1, 10, 10}, dialog);
    edit->handles = false;
    queue.Then([&] {
        manager->KWSetFocus(edit);
        ClearJournal();
        Press('Q');
    });
    queue.Then([&] { manager->EndModal(dialog, 1); });
    EXPECT_EQ(manager->DoModalWin(dialog), 1u);
    EXPECT_TRUE(Said("edit key 81"));
    EXPECT_TRUE(Said("dialog unhandled 5"));
    EXPECT_TRUE(Said("outer preview 5")) << "the preview climbs to the root";
    EXPECT_FALSE(Said("outer unhandled 5")) << "the climb stops after the modal window";
}

// A key the focus window leaves unhandled goes to its accelerator, which sends the mapped command
// and so handles the key: no key-not-handled notification follows. A key the window handles never
// reaches the accelerator; one missing from the table climbs as unhandled.
TEST_F(Toolkit, TheFocusWindowsAcceleratorTakesTheKeysItsHandlersLeave) {
    auto* panel = Add<PreviewProbeWin>("panel", {0, 0, 40, 40});
    auto* edit = Add<PreviewProbeWin>("edit", {0, 0, 10, 10}, panel);
    cJNAutoRefCount<cJNWinKeyAccelerator> keys(new cJNWinKeyAccelerator);
    keys->Init();
    keys->RegisterAccelerator('S' | nKWAccelKey::kControl, 0x5100);
    keys->RegisterAccelerator('S' | nKWAccelKey::kRelease, 0x5101);
    edit->SetKeyboardAccelerator(keys);
    edit->SetKeyboardAccelerator(keys); // the same table again changes nothing
    cJNAutoRefCount<CommandEar> ear(new CommandEar);
    messages->AddNotification(ear, 0x5100);
    messages->AddNotification(ear, 0x5101);
    manager->KWSetFocus(edit);

    auto key = [&](uint32 kind, uint32 code, uint32 flags) {
        cKWMessage m{kind, code, flags, 1};
        return manager->ProcessKeyboardMessage(m);
    };
    edit->handles = true;
    ClearJournal();
    EXPECT_TRUE(key(kKeyDown, 'S', kFlagControl));
    EXPECT_TRUE(ear->heard.empty()) << "the window's own handler took it";

    edit->handles = false;
    ClearJournal();
    EXPECT_TRUE(key(kKeyDown, 'S', kFlagControl | kFlagLeftButton));
    EXPECT_TRUE(key(kKeyUp, 'S', 0));
    EXPECT_EQ(ear->heard, (std::vector<uint32>{0x5100, 0x5101}));
    EXPECT_FALSE(Said("panel unhandled 5")) << "the accelerator handled it";
    EXPECT_FALSE(key(kKeyDown, 'T', 0));
    EXPECT_TRUE(Said("panel unhandled 5"));

    // A command that closes the window whose accelerator sent it: the window goes, nothing breaks.
    ear->onMessage = [&](cKWMessage&) { manager->DestroyWindow(edit); };
    EXPECT_TRUE(key(kKeyDown, 'S', kFlagControl));
    EXPECT_FALSE(manager->IsWindowValid(edit));
    EXPECT_EQ(manager->KWGetFocus(), panel);
    ear->onMessage = nullptr;
    messages->RemoveNotification(ear, 0x5100);
    messages->RemoveNotification(ear, 0x5101);
}

// Closes a window when it sees the key preview, as a window's filter or as a key filter.
class PreviewCloser : public cIKWWinMessageFilter, public cJNRefCount {
public:
    PreviewCloser(cIKWWinMgr* manager, cIKWWin* victim) : mManager(manager), mVictim(victim) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin*, cKWMessage& m) override {
        if (m.type == kKeyPreview && mManager->IsWindowValid(mVictim))
            mManager->DestroyWindow(mVictim);
        return false;
    }

private:
    cIKWWinMgr* mManager;
    cIKWWin* mVictim;
};

// A key whose handling closes windows on its way (the focus window's handler closing its dialog
// and leaving the key unhandled, a key filter or an ancestor closing the focus window in the
// preview) is carried to its end, and the closed windows go when it is over.
TEST_F(Toolkit, WindowsClosedByTheKeyTheyHandleGoWhenItIsOver) {
    for (int closer = 0; closer < 3; ++closer) {
        auto* dialog = Add<PreviewProbeWin>("dialog", {0, 0, 40, 40});
        auto* edit = Add<PreviewProbeWin>("edit", {0, 0, 10, 10}, dialog);
        manager->KWSetFocus(edit);
        edit->handles = false;
        cJNAutoRefCount<PreviewCloser> keyFilter(new PreviewCloser(manager, closer == 1 ? edit : nullptr));
        cJNAutoRefCount<PreviewCloser> rootFilter(new PreviewCloser(manager, closer == 2 ? edit : nullptr));
        manager->KWRegisterKeyFilter(keyFilter);
        Main()->AddMessageFilter(rootFilter);
        bool closed = false;
        if (closer == 0) {
            edit->onMessage = [&](ProbeWin&) {
                if (!std::exchange(closed, true))
                    manager->DestroyWindow(dialog);
            };
        }
        ClearJournal();
        Press('X');
        manager->KWUnregisterKeyFilter(keyFilter);
        Main()->RemoveMessageFilter(rootFilter);
        EXPECT_TRUE(Said(closer == 0 ? "dialog dies" : "edit dies")) << closer;
        if (closer != 0)
            manager->DestroyWindow(dialog);
        EXPECT_EQ(Main()->GetChildCount(), 0u) << closer;
        EXPECT_EQ(manager->KWGetFocus(), Main()) << closer;
    }
}

// A modal loop takes the capture from whoever held it and the focus for its window; a press
// outside leaves the focus where it is, a disabled modal window hears moves only, and when the loop
// ends the window that had the focus has it back and a dialog with a parent keeps it.
TEST_F(Toolkit, AModalLoopTakesCaptureAndFocusAndGivesTheFocusBack) {
    ProbeWin* behind = Add("behind", {0, 0, 64, 48});
    ProbeWin* field = Add("field", {1, 1, 10, 10}, behind);
    ProbeWin* dialog = Add("dialog", {20, 20, 40, 40}, behind);
    ProbeWin* button = Add("button", {2, 2, 8, 8}, dialog);
    manager->KWSetFocus(field);
    field->KWSetCapture();
    bool captureGone = false, focusOnDialog = false, pressOutside = true, wheelWhenDisabled = true,
         moveWhenDisabled = false;
    cIKWWin* focusAfterPress = nullptr;
    queue.Then([&] {
        captureGone = manager->KWGetCapture() == nullptr;
        focusOnDialog = manager->KWGetFocus() == dialog;
        manager->KWSetFocus(button);
        pressOutside = Route(kMouseDownL, 5, 5);
        focusAfterPress = manager->KWGetFocus();
        dialog->SetFlag(cIKWWin::kWinFlagEnabled, false);
        wheelWhenDisabled = Route(kMouseWheel, 30, 30, 0, 120);
        moveWhenDisabled = Route(kMouseMove, 30, 30);
        dialog->SetFlag(cIKWWin::kWinFlagEnabled, true);
        manager->EndModal(dialog, 4);
    });
    EXPECT_EQ(manager->DoModalWin(dialog), 4u);
    EXPECT_TRUE(captureGone);
    EXPECT_TRUE(focusOnDialog);
    EXPECT_FALSE(pressOutside);
    EXPECT_EQ(focusAfterPress, button) << "a press outside the modal window moves no focus";
    EXPECT_FALSE(wheelWhenDisabled);
    EXPECT_TRUE(moveWhenDisabled);
    EXPECT_EQ(manager->KWGetFocus(), field) << "the focus comes back";
    EXPECT_EQ(dialog->GetParentWin(), behind) << "a dialog with a parent keeps it";
    EXPECT_FALSE(dialog->GetFlag(cIKWWin::kWinFlagModal));
}

// Destruction asked for while the manager is busy waits; asking twice, or for a window inside one
// already condemned, destroys each window once when the count returns to 0.
TEST_F(Toolkit, DestructionWhileBusyWaitsAndDestroysEachWindowOnce) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40});
    ProbeWin* child = Add("child", {0, 0, 10, 10}, panel);
    Add("grandchild", {0, 0, 5, 5}, child);
    EXPECT_EQ(manager->IncrementBusyCount(), 1);
    EXPECT_TRUE(manager->DestroyWindow(child));
    EXPECT_TRUE(manager->DestroyWindow(child));
    EXPECT_TRUE(manager->DestroyWindow(child->GetChildWindowFromPoint(1, 1)));
    EXPECT_TRUE(panel->ChildDelete(child));
    EXPECT_EQ(manager->GetCondemnedCount(), 1u);
    EXPECT_FALSE(Said("child dies"));
    EXPECT_EQ(manager->DecrementBusyCount(), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "child dies"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "grandchild dies"), 1);
    EXPECT_EQ(panel->GetChildCount(), 0u);
    // The pointer of a window that went is refused, also while the manager is busy.
    EXPECT_FALSE(manager->DestroyWindow(child));
    manager->IncrementBusyCount();
    EXPECT_FALSE(manager->DestroyWindow(child));
    EXPECT_EQ(manager->GetCondemnedCount(), 0u);
    manager->DecrementBusyCount();
    EXPECT_EQ(manager->DecrementBusyCount(), 0) << "at 0 it stays 0";
    EXPECT_EQ(manager->IncrementBusyCount(), 1);
    EXPECT_EQ(manager->DecrementBusyCount(), 0);
}

// The pointer of a window that went, handed to any operation that takes another window, is refused
// without being looked into.
TEST_F(Toolkit, OperationsOnAnotherWindowRefuseThePointerOfOneThatWent) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40});
    // Made before the other goes: a window made after it may be given the address it had.
    ProbeWin* child = Add("child", {0, 0, 5, 5}, panel);
    ProbeWin* gone = Add("gone", {0, 0, 10, 10});
    manager->DestroyWindow(gone);
    ASSERT_FALSE(manager->IsWindowValid(gone));
    cIKWWin* stale = gone;
    cKWMessage move{kMouseMove, 1, 1, 0};

    EXPECT_FALSE(manager->DestroyWindow(stale));
    EXPECT_EQ(manager->KWSetFocus(stale), Main());
    manager->KWSetCapture(stale);
    EXPECT_NE(manager->KWGetCapture(), stale);
    EXPECT_FALSE(manager->KWReleaseCapture(stale));
    manager->SetCurrentMouseWin(stale);
    EXPECT_TRUE(Route(kMouseMove, 5, 5));
    EXPECT_FALSE(manager->SendMessageToTarget(stale, move));
    EXPECT_TRUE(manager->PostMessageToTarget(stale, move));
    manager->ProcessPostedMessages();
    EXPECT_EQ(manager->DoModalWin(stale), 0x80000000u);
    EXPECT_FALSE(panel->ChildAdd(stale));
    EXPECT_FALSE(panel->ChildRemove(stale));
    EXPECT_FALSE(panel->ChildExists(stale));
    EXPECT_FALSE(panel->ChildToFront(stale));
    EXPECT_FALSE(panel->ChildDelete(stale));
    EXPECT_FALSE(panel->SendMsg(stale, move));
    EXPECT_FALSE(panel->SetFocusTo(stale));
    EXPECT_FALSE(panel->IsWinInParentChain(stale));
    EXPECT_FALSE(panel->IsWinInChildChain(stale));
    EXPECT_FALSE(panel->ChildMoveRelative(child, stale, true));
    EXPECT_FALSE(child->MoveRelativeTo(stale, false));
    int32 x = 0, y = 0;
    EXPECT_FALSE(manager->GetCursorRelativePosition(stale, x, y));
    EXPECT_EQ(manager->KWGetFocus(), Main());
}

// Parameters, enumeration and sorting answer as their callers read them.
TEST_F(Toolkit, ParametersAndEnumerationAnswerForEveryEntry) {
    ProbeWin* w = Add("w", {0, 0, 10, 10});
    cJNAutoRefCount<cJNVariant> two(new cJNVariant);
    cJNAutoRefCount<cJNVariant> one(new cJNVariant);
    EXPECT_TRUE(w->SetParam(20, two));
    EXPECT_TRUE(w->SetParam(10, one));
    std::vector<uint32> ids;
    auto collect = [](cIKWWin*, uint32 id, cIKWVariant*, void* out) {
        static_cast<std::vector<uint32>*>(out)->push_back(id);
        return id != 10;
    };
    EXPECT_FALSE(w->EnumParams(collect, &ids));
    EXPECT_EQ(ids, (std::vector<uint32>{10})) << "ascending, stopping at the first false";
    EXPECT_TRUE(w->SetParam(10, nullptr));
    cIKWVariant* got = nullptr;
    EXPECT_FALSE(w->GetParam(10, &got));
    ASSERT_TRUE(w->GetParam(20, &got));
    EXPECT_EQ(got, static_cast<cIKWVariant*>(two.get()));
    got->Release();

    // EnumChildren visits every child whatever the callbacks answer, and answers false if any did.
    Add("a", {0, 0, 1, 1}, w, 1);
    Add("b", {0, 0, 1, 1}, w, 2);
    Add("c", {0, 0, 1, 1}, w, 3);
    int visits = 0;
    auto vote = [](cIKWWin*, uint32 id, void*, void* count) {
        ++*static_cast<int*>(count);
        return id != 2;
    };
    EXPECT_FALSE(w->EnumChildren(kIKWWinIID, vote, &visits));
    EXPECT_EQ(visits, 3);
    EXPECT_FALSE(w->EnumChildren(kIKWWinIID, nullptr, &visits));
    ProbeWin* lone = Add("lone", {0, 0, 1, 1});
    EXPECT_FALSE(lone->EnumChildren(kIKWWinIID, vote, &visits)) << "no children";
    Add("only", {0, 0, 1, 1}, lone);
    EXPECT_FALSE(lone->SortChildren(nullptr, nullptr, true)) << "fewer than two children";
    EXPECT_TRUE(w->SortChildren(nullptr, nullptr, true));
    EXPECT_EQ(w->GetChildWindowFromPoint(0, 0), w->GetChildWindowFromID(1)) << "id 1 is in front";
}

// Windows whose areas are empty or inverted are never hit and never break painting, also when
// they keep a private buffer.
TEST_F(Toolkit, EmptyAndInvertedAreasAreNeverHitAndPaintWithoutHarm) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40});
    ProbeWin* flat = Add("flat", {10, 10, 10, 30}, panel);
    ProbeWin* inverted = Add("inverted", {30, 30, 5, 5}, panel);
    inverted->SetFlag(cIKWWin::kWinFlagPBuff, true);
    flat->SetFlag(cIKWWin::kWinFlagPBuff, true);
    EXPECT_EQ(Main()->GetChildWindowFromPoint(10, 15), panel);
    EXPECT_EQ(Main()->GetChildWindowFromPoint(20, 20), panel);
    EXPECT_FALSE(inverted->IsPointInWindowWindowCoordinates(0, 0));
    EXPECT_FALSE(inverted->IsPointInWindowWindowCoordinates(-1, -1));
    ClearJournal();
    EXPECT_TRUE(Route(kMouseDownL, 20, 20));
    EXPECT_EQ(journal.back(), "panel downL 20,20");

    // New sizes, still empty or inverted in one direction or both, re-make or drop the buffers.
    for (cJNRect area : {cJNRect(50, 50, -10, -10), cJNRect(0, 0, -5, 10), cJNRect(0, 0, 10, -5), cJNRect(3, 3, 3, 9)}) {
        inverted->SetArea(area);
        flat->SetArea(area.left, area.top, area.left, area.bottom);
        manager->Plot();
        EXPECT_EQ(Main()->GetChildWindowFromPoint(3, 5), panel);
    }
    inverted->SetArea(0, 0, 6, 6); // and a real one
    manager->Plot();
    EXPECT_TRUE(Said("inverted paint"));
}

class Drags : public Toolkit {
protected:
    Drags() {
        drags = new cKWWinDragAndDropManager;
        drags->Init();
        source = Add("source", {0, 0, 10, 10});
        back = Add("back", {20, 0, 60, 40});
        backChild = Add("backchild", {5, 5, 30, 30}, back);
        front = Add("front", {30, 0, 50, 20});
    }
    ~Drags() override { drags->Shutdown(); }

    // Starts a visible drag of `source` with the given button, gripped at (2, 2).
    void StartVisible(uint32 button) {
        cIKWWinDragAndDropManager::DragData d;
        cJNVariant value;
        drags->CreateDragData(&d, 0x1234, value, source, button, 2, 2, nullptr, nullptr);
        ASSERT_TRUE(drags->StartDrag(&d, false));
        drags->KWSetCapture();
        ASSERT_TRUE(drags->IsDragging());
    }
    cJNAutoRefCount<cKWWinDragAndDropManager> drags;
    ProbeWin* source;
    ProbeWin* back;
    ProbeWin* backChild;
    ProbeWin* front;
};

// A right-button drag ends only by its own button; a left release changes nothing, a left press
// cancels it.
TEST_F(Drags, ARightButtonDragEndsByTheRightReleaseOnly) {
    StartVisible(nKWDragMsg::kRightButton);
    Route(kMouseMove, 40, 30);
    Route(kMouseUpL, 40, 30);
    EXPECT_TRUE(drags->IsDragging());
    Route(kMouseUpR, 40, 30);
    EXPECT_FALSE(drags->IsDragging());

    StartVisible(nKWDragMsg::kRightButton);
    Route(kMouseDownL, 40, 30);
    EXPECT_FALSE(drags->IsDragging()) << "another press cancels";
}

// Escape, the capture taken by another window and a new drag each end a running one.
TEST_F(Drags, EscapeTheLostCaptureAndANewDragEndARunningOne) {
    StartVisible(nKWDragMsg::kLeftButton);
    manager->KWSetFocus(drags);
    Press(0x1B);
    EXPECT_FALSE(drags->IsDragging());

    StartVisible(nKWDragMsg::kLeftButton);
    front->KWSetCapture();
    EXPECT_FALSE(drags->IsDragging());
    front->KWReleaseCapture();

    StartVisible(nKWDragMsg::kLeftButton);
    cIKWWinDragAndDropManager::DragData none;
    EXPECT_TRUE(drags->StartDrag(&none, false));
    EXPECT_FALSE(drags->IsDragging()) << "the running drag was cancelled; an empty one starts nothing";
}

// Among overlapping siblings the back-most that contains the point and then its deepest matching
// descendant is the destination.
TEST_F(Drags, TheBackMostSiblingAndItsDeepestChildAreTheDestination) {
    StartVisible(nKWDragMsg::kLeftButton);
    Route(kMouseMove, 40, 10); // over front, back and backchild
    EXPECT_EQ(drags->GetDragData()->destination, backChild);
    Route(kMouseMove, 55, 35); // over back alone
    EXPECT_EQ(drags->GetDragData()->destination, back);
    drags->CancelDrag();
}

// A destination destroyed during a drag goes when the drag lets go of it, hears nothing more, and
// the drag finds the next destination.
TEST_F(Drags, ADestinationDestroyedDuringADragHearsNothingMore) {
    StartVisible(nKWDragMsg::kLeftButton);
    Route(kMouseMove, 55, 35);
    ASSERT_EQ(drags->GetDragData()->destination, back);
    manager->DestroyWindow(back);
    EXPECT_FALSE(Said("back dies")) << "the drag still holds it";
    ClearJournal();
    Route(kMouseMove, 40, 10);
    EXPECT_TRUE(Said("back dies"));
    EXPECT_EQ(drags->GetDragData()->destination, front);
    Route(kMouseUpL, 40, 10);
    EXPECT_FALSE(drags->IsDragging());
}

} // namespace
