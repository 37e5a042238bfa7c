// The city view's control stack and the order in which its events reach the stacked and the
// persistent controls.
#include "view/vx9_view_input_routing.h"

#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "view/view_test_controls.h"

namespace {

using viewtest::Log;
using viewtest::RecordingControl;
using viewtest::RecordingHost;

class ViewInputRouting : public ::testing::Test {
protected:
    cJNAutoRefCount<RecordingControl> Make(const char* name) { return cJNAutoRefCount<RecordingControl>(new RecordingControl(name, log)); }
    // Pushes and forgets what that logged.
    void Push(RecordingControl* control) {
        routing.SetCurrent(control, cIVX9View3DWin::kPush);
        log.clear();
    }

    Log log;
    RecordingHost host{log};
    cVX9ViewInputRouting routing{host};
};

TEST_F(ViewInputRouting, PushDeactivatesThePreviousTopWhichStaysBeneathAndIsNotReactivatedByAPop) {
    auto a = Make("A"), b = Make("B");
    Push(a);
    routing.SetCurrent(b, cIVX9View3DWin::kPush);
    EXPECT_EQ(log, (Log{"change A->B", "A exit", "A deactivate", "B init", "B activate"}));
    EXPECT_EQ(routing.StackSize(), 2u);
    log.clear();
    EXPECT_TRUE(routing.RemoveCurrent(false));
    EXPECT_EQ(log, (Log{"B deactivate", "B shutdown", "default cursor", "change B->A"}));
    EXPECT_EQ(routing.Current(), a.get());
}

TEST_F(ViewInputRouting, ReplacingEveryControlPostsTheChangesInOrderAndNoneForTheLastRemoval) {
    auto bottom = Make("C"), second = Make("B"), top = Make("A"), fresh = Make("N");
    Push(bottom);
    Push(second);
    Push(top);
    routing.SetCurrent(fresh, cIVX9View3DWin::kReplaceAll);
    Log changes;
    for (const std::string& line : log)
        if (line.rfind("change", 0) == 0)
            changes.push_back(line);
    EXPECT_EQ(changes, (Log{"change A->N", "change A->B", "change B->C"}));
    EXPECT_EQ(routing.StackSize(), 1u);
    EXPECT_EQ(routing.Current(), fresh.get());
    EXPECT_EQ(log.back(), "N activate");
}

TEST_F(ViewInputRouting, StackOperationsTable) {
    struct Case {
        const char* name;
        cIVX9View3DWin::ViewInputControlStackOperation operation;
        bool newFailsInit;
        bool nullControl;
        size_t size;      // stack size afterwards, from [A, B]
        const char* top;  // name of the top afterwards
    };
    const Case cases[] = {
        {"push", cIVX9View3DWin::kPush, false, false, 3, "N"},
        {"replace top", cIVX9View3DWin::kReplaceTop, false, false, 2, "N"},
        {"replace all", cIVX9View3DWin::kReplaceAll, false, false, 1, "N"},
        {"push failing init", cIVX9View3DWin::kPush, true, false, 2, "B"},
        {"replace all failing init", cIVX9View3DWin::kReplaceAll, true, false, 0, nullptr},
        {"push nothing", cIVX9View3DWin::kPush, false, true, 2, "B"},
    };
    for (const Case& c : cases) {
        Log caseLog;
        RecordingHost caseHost(caseLog);
        cVX9ViewInputRouting stack(caseHost);
        cJNAutoRefCount<RecordingControl> a(new RecordingControl("A", caseLog)), b(new RecordingControl("B", caseLog)),
            n(new RecordingControl("N", caseLog));
        n->initFails = c.newFailsInit;
        stack.SetCurrent(a, cIVX9View3DWin::kPush);
        stack.SetCurrent(b, cIVX9View3DWin::kPush);
        EXPECT_TRUE(stack.SetCurrent(c.nullControl ? nullptr : n.get(), c.operation)) << c.name;
        EXPECT_EQ(stack.StackSize(), c.size) << c.name;
        auto* top = static_cast<RecordingControl*>(stack.Current());
        EXPECT_EQ(top != nullptr ? top->Name() : std::string(), c.top != nullptr ? c.top : "") << c.name;
    }
}

TEST_F(ViewInputRouting, QuietRemovalPostsNothingAndAnEmptyStackRemovesNothing) {
    auto a = Make("A"), b = Make("B");
    Push(a);
    Push(b);
    EXPECT_FALSE(routing.RemoveAll(true));
    EXPECT_EQ(log, (Log{"B deactivate", "B shutdown", "A deactivate", "A shutdown"}));
    log.clear();
    EXPECT_FALSE(routing.RemoveCurrent(false));
    EXPECT_TRUE(log.empty());
}

TEST_F(ViewInputRouting, PersistentControlsFailingInitAreNotKeptAndRemovalFindsEveryCopy) {
    auto p = Make("P"), q = Make("Q");
    q->initFails = true;
    EXPECT_TRUE(routing.AddPersistent(p));
    EXPECT_TRUE(routing.AddPersistent(q));
    EXPECT_TRUE(routing.AddPersistent(nullptr));
    EXPECT_EQ(routing.PersistentCount(), 1u);
    EXPECT_TRUE(routing.RemovePersistent(p));
    EXPECT_FALSE(routing.RemovePersistent(p));
    EXPECT_EQ(routing.PersistentCount(), 0u);
}

// Which of a persistent control P and a stacked control S hear an event, and what the view is told,
// when one of them takes it.
TEST_F(ViewInputRouting, RoutingTable) {
    enum Event { kChar, kKeyDown, kDownL, kDownR, kUpR, kMove, kWheel };
    struct Case {
        const char* name;
        Event event;
        const char* takenBy; // "P", "S" or ""
        Log heard;
        bool taken;
    };
    const Case cases[] = {
        {"character taken by the stack is not told to the persistent", kChar, "S", {"S char"}, true},
        {"character nobody takes is told to the persistent", kChar, "", {"S char", "P char"}, false},
        {"key taken by the stack still reaches the persistent", kKeyDown, "S", {"S key-down", "P key-down"}, true},
        {"key taken by the persistent counts", kKeyDown, "P", {"S key-down", "P key-down"}, true},
        {"left click taken by the persistent never reaches the stack", kDownL, "P", {"P down-L"}, true},
        {"left click nobody takes", kDownL, "", {"P down-L", "S down-L"}, false},
        {"right press goes to the persistent first", kDownR, "", {"P down-R", "S down-R"}, false},
        {"right release taken by the stack", kUpR, "S", {"P up-R", "S up-R"}, true},
        {"move is told to the persistent, then offered to the stack", kMove, "P", {"P move", "S move"}, true},
        {"wheel taken by the stack is not told to the persistent", kWheel, "S", {"S wheel"}, true},
        {"wheel nobody takes", kWheel, "", {"S wheel", "P wheel"}, false},
    };
    for (const Case& c : cases) {
        Log caseLog;
        RecordingHost caseHost(caseLog);
        cVX9ViewInputRouting stack(caseHost);
        cJNAutoRefCount<RecordingControl> p(new RecordingControl("P", caseLog)), s(new RecordingControl("S", caseLog));
        const std::string kinds[] = {"char", "key-down", "down-L", "down-R", "up-R", "move", "wheel"};
        if (std::string(c.takenBy) == "P")
            p->takes = {kinds[c.event]};
        if (std::string(c.takenBy) == "S")
            s->takes = {kinds[c.event]};
        stack.AddPersistent(p);
        stack.SetCurrent(s, cIVX9View3DWin::kPush);
        caseLog.clear();
        bool taken = false;
        switch (c.event) {
        case kChar: taken = stack.Character('a'); break;
        case kKeyDown: taken = stack.KeyDown(65, 0); break;
        case kDownL: taken = stack.MouseDownL(5, 5, 0); break;
        case kDownR: taken = stack.MouseDownR(5, 5, 0); break;
        case kUpR: taken = stack.MouseUpR(5, 5, 0); break;
        case kMove: taken = stack.MouseMove(5, 5, 0); break;
        case kWheel: taken = stack.MouseWheel(5, 5, 0, -1); break;
        }
        EXPECT_EQ(caseLog, c.heard) << c.name;
        EXPECT_EQ(taken, c.taken) << c.name;
    }
}

TEST_F(ViewInputRouting, AControlThatRemovesItselfInItsHandlerLivesUntilItReturns) {
    bool destroyed = false;
    auto below = Make("B");
    Push(below);
    {
        auto* top = new RecordingControl("T", log);
        top->destroyedFlag = &destroyed;
        top->AddRef();
        Push(top);
        top->duringEvent = "move";
        top->during = [&] {
            routing.RemoveCurrent(false);
            EXPECT_FALSE(destroyed) << "the walk's reference keeps it alive";
        };
        top->Release(); // the stack's reference is the last
    }
    routing.MouseMove(1, 1, 0);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(routing.Current(), below.get());
    // The walk went on to the control below, which is the top now.
    EXPECT_EQ(log.back(), "B move");
}

TEST(ViewPointerRules, RightDragStartsBeyondThreePixelsOnEitherAxis) {
    struct Case {
        int32 x, y;
        bool drag;
    };
    const Case cases[] = {{103, 97, false}, {104, 100, true}, {100, 96, true}, {97, 103, false}, {96, 100, true}};
    for (const Case& c : cases)
        EXPECT_EQ(VX9IsRightDrag(100, 100, c.x, c.y), c.drag) << c.x << "," << c.y;
    // Far-apart points do not overflow.
    EXPECT_TRUE(VX9IsRightDrag(INT32_MIN, 0, INT32_MAX, 0));
}

TEST(ViewPointerRules, EdgeDirections) {
    struct Case {
        int32 position, extent, direction;
    };
    const Case cases[] = {{1, 800, -1}, {0, 800, -1}, {-5, 800, -1}, {2, 800, 0}, {798, 800, 0},
                          {799, 800, 1}, {900, 800, 1}, {400, 800, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VX9EdgeDirection(c.position, c.extent), c.direction) << c.position << " of " << c.extent;
}

} // namespace
