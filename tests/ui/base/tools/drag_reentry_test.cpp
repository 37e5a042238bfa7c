// Drag windows that answer the drag's own messages by ending or restarting the drag: every drag
// message is heard once, a drop is never followed by a cancel of the same drag, and a drag started
// from a handler is the one left running.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ground/auto_ref_count.h"
#include "ui/base/tools/kw_win_drag_and_drop_manager.h"
#include "ui/fakes/toolkit_world.h"
#include "util/data/jn_variant.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

// Notes the drag messages a window hears and runs a hook on each.
class DragEndEar : public cIKWWinMessageFilter, public cJNRefCount {
public:
    DragEndEar(std::vector<std::string>& heard, std::string name) : mHeard(heard), mName(std::move(name)) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin*, cKWMessage& m) override {
        const char* what = m.type == nKWDragMsg::kCancel  ? "cancel"
                           : m.type == nKWDragMsg::kDrop  ? "drop"
                           : m.type == nKWDragMsg::kEnter ? "enter"
                           : m.type == nKWDragMsg::kLeave ? "leave"
                                                          : nullptr;
        if (what == nullptr)
            return false;
        mHeard.push_back(mName + " " + what);
        if (mHeard.size() > 20)
            return false; // a loop: the test fails on the count, not on the stack
        if (onDrag)
            onDrag(m);
        return false;
    }
    std::function<void(cKWMessage&)> onDrag;

private:
    std::vector<std::string>& mHeard;
    std::string mName;
};

class DragReentry : public ToolkitWorld {
protected:
    DragReentry() {
        screen.canvas = cJNRect(0, 0, 64, 48);
        drags = new cKWWinDragAndDropManager;
        drags->Init();
        source = Add("source", {0, 0, 10, 10});
        target = Add("target", {20, 0, 60, 40});
        target->SetFlag(cIKWWin::kWinFlagAcceptFocus, true);
        sourceEar = new DragEndEar(heard, "source");
        targetEar = new DragEndEar(heard, "target");
        source->AddMessageFilter(sourceEar);
        target->AddMessageFilter(targetEar);
    }
    ~DragReentry() override { drags->Shutdown(); }

    void StartVisible(uint32 type = 0x1234) {
        cIKWWinDragAndDropManager::DragData d;
        cJNVariant value;
        drags->CreateDragData(&d, type, value, source, nKWDragMsg::kLeftButton, 2, 2, nullptr, nullptr);
        ASSERT_TRUE(drags->StartDrag(&d, false));
        drags->KWSetCapture();
        Route(kMouseMove, 40, 20); // over the target
        ASSERT_EQ(drags->GetDragData()->destination, target);
        heard.clear();
    }

    cJNAutoRefCount<cKWWinDragAndDropManager> drags;
    ProbeWin* source;
    ProbeWin* target;
    std::vector<std::string> heard;
    cJNAutoRefCount<DragEndEar> sourceEar;
    cJNAutoRefCount<DragEndEar> targetEar;
};

// A window that makes sure the drag is over when it hears it end (cancelling it, or dropping it)
// ends it once: each window hears the end once.
TEST_F(DragReentry, AHandlerThatEndsTheDragAgainAsItEndsHearsTheEndOnce) {
    struct Case {
        const char* name;
        bool drop; // the player drops, else presses Escape
        std::function<void(cKWWinDragAndDropManager&)> again; // what the target does at the end
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"cancel, cancelled again", false, [](cKWWinDragAndDropManager& d) { d.CancelDrag(); },
         {"target cancel", "source cancel"}},
        {"cancel, dropped", false, [](cKWWinDragAndDropManager& d) { d.Drop(); },
         {"target cancel", "source cancel"}},
        {"drop, cancelled", true, [](cKWWinDragAndDropManager& d) { d.CancelDrag(); },
         {"target drop", "source drop"}},
        {"drop, dropped again", true, [](cKWWinDragAndDropManager& d) { d.Drop(); },
         {"target drop", "source drop"}},
    };
    for (const Case& c : cases) {
        StartVisible();
        targetEar->onDrag = [&](cKWMessage&) { c.again(*drags); };
        if (c.drop) {
            Route(kMouseUpL, 40, 20);
        } else {
            manager->KWSetFocus(drags);
            Press(0x1B);
        }
        targetEar->onDrag = nullptr;
        EXPECT_EQ(heard, c.heard) << c.name;
        EXPECT_FALSE(drags->IsDragging()) << c.name;
        manager->Plot(); // the drag window leaves the screen
    }
}

// A drag started by the target as it hears a drop (picking the item up again) is the one running
// afterwards: the drop that ran before it does not wipe it out.
TEST_F(DragReentry, ADragStartedAsTheLastOneEndsKeepsRunning) {
    for (bool drop : {true, false}) {
        StartVisible();
        bool started = false;
        targetEar->onDrag = [&](cKWMessage&) {
            if (std::exchange(started, true))
                return;
            cIKWWinDragAndDropManager::DragData again;
            cJNVariant value;
            drags->CreateDragData(&again, 0x5678, value, target, nKWDragMsg::kLeftButton, 1, 1, nullptr,
                                  nullptr);
            drags->StartDrag(&again, true);
        };
        if (drop) {
            Route(kMouseUpL, 40, 20);
        } else {
            manager->KWSetFocus(drags);
            Press(0x1B);
        }
        targetEar->onDrag = nullptr;
        ASSERT_TRUE(started);
        ASSERT_TRUE(drags->IsDragging()) << (drop ? "drop" : "cancel");
        EXPECT_EQ(drags->GetDragData()->type, 0x5678u);
        EXPECT_EQ(drags->GetDragData()->source, target);
        drags->CancelDrag();
        manager->Plot();
    }
}

// A window that cancels the drag as the pointer leaves it: the source hears of the cancel instead
// of the leave, nothing more is announced for that drag, and the cancelled drag holds no window.
TEST_F(DragReentry, ADragCancelledAsThePointerLeavesAWindowAnnouncesNothingMore) {
    ProbeWin* next = Add("next", {0, 30, 15, 48});
    next->SetFlag(cIKWWin::kWinFlagAcceptFocus, true);
    cJNAutoRefCount<DragEndEar> nextEar(new DragEndEar(heard, "next"));
    next->AddMessageFilter(nextEar);
    StartVisible();
    targetEar->onDrag = [&](cKWMessage& m) {
        if (m.type == nKWDragMsg::kLeave)
            drags->CancelDrag();
    };
    Route(kMouseMove, 5, 40); // from the target over the next window
    targetEar->onDrag = nullptr;
    EXPECT_EQ(heard, (std::vector<std::string>{"target leave", "target cancel", "source cancel"}));
    EXPECT_FALSE(drags->IsDragging());
    EXPECT_EQ(drags->GetDragData()->destination, nullptr);
    manager->Plot();
}

// Runs a hook on the "shown" message of a drag.
class ShownEar : public cIKWWinMessageFilter, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin*, cKWMessage& m) override {
        if (m.type == nKWDragMsg::kShown && onShown)
            onShown();
        return false;
    }
    std::function<void()> onShown;
};

// A source that starts its drag again (pending as before) as it hears the drag show, then shows
// that one: the drag that was replaced lends the source no private buffer, so the one that shows
// keeps the flag as the source had it, and the source gets it back at the drop.
TEST_F(DragReentry, ADragStartedAgainAsItShowsGivesTheSourcesBufferFlagBack) {
    cJNAutoRefCount<ShownEar> ear(new ShownEar);
    source->AddMessageFilter(ear);
    ASSERT_FALSE(source->GetFlag(cIKWWin::kWinFlagPBuff));
    const auto start = [&](uint32 type) {
        cIKWWinDragAndDropManager::DragData d;
        cJNVariant value;
        drags->CreateDragData(&d, type, value, source, nKWDragMsg::kLeftButton, 2, 2, nullptr, nullptr);
        ASSERT_TRUE(drags->StartDrag(&d, true));
        drags->KWSetCapture();
    };
    start(0x1234);
    int shown = 0;
    ear->onShown = [&] {
        if (++shown == 1)
            start(0x5678);
    };
    Route(kMouseMove, 40, 20); // past the threshold: the first shows, and is replaced
    ASSERT_EQ(shown, 1);
    ASSERT_TRUE(drags->IsDragging());
    EXPECT_TRUE(drags->GetDragData()->pending) << "the replacement waits for its own threshold";
    EXPECT_FALSE(source->GetFlag(cIKWWin::kWinFlagPBuff)) << "nothing lent for a drag that went";
    Route(kMouseMove, 42, 22); // the replacement shows
    Route(kMouseMove, 44, 24);
    EXPECT_EQ(shown, 2);
    Route(kMouseUpL, 44, 24);
    ear->onShown = nullptr;
    EXPECT_FALSE(drags->IsDragging());
    EXPECT_FALSE(source->GetFlag(cIKWWin::kWinFlagPBuff)) << "the source's own flag, given back";
    source->RemoveMessageFilter(ear);
    manager->Plot();
}

} // namespace

namespace {

using namespace uitest;
using namespace nKWWinMsg;

// Starting a drag from the manager's own record (restarting the one running) starts the drag the
// record described: the running one hears of its cancel and the same drag then runs again.
TEST_F(DragReentry, ADragRestartedFromItsOwnRecordRunsAgain) {
    StartVisible();
    EXPECT_TRUE(drags->StartDrag(drags->GetDragData(), true));
    EXPECT_EQ(heard, (std::vector<std::string>{"target cancel", "source cancel"}));
    ASSERT_TRUE(drags->IsDragging()) << "true is answered only for a drag started";
    EXPECT_EQ(drags->GetDragData()->type, 0x1234u);
    EXPECT_EQ(drags->GetDragData()->source, source);
    EXPECT_TRUE(drags->GetDragData()->pending);
    drags->CancelDrag();
    manager->Plot();
}

// A window that shuts the manager down as it hears the drag end: the manager's record is gone, so
// the other window hears nothing more, and nothing reads the record afterwards.
TEST_F(DragReentry, AManagerShutDownAsTheDragEndsAnnouncesNothingMore) {
    for (bool drop : {false, true}) {
        drags->Init(); // again after the first round shut it down
        StartVisible();
        targetEar->onDrag = [&](cKWMessage&) { drags->Shutdown(); };
        if (drop) {
            Route(kMouseUpL, 40, 20);
        } else {
            manager->KWSetFocus(drags);
            Press(0x1B);
        }
        targetEar->onDrag = nullptr;
        EXPECT_EQ(heard, (std::vector<std::string>{drop ? "target drop" : "target cancel"}));
        EXPECT_FALSE(drags->IsDragging());
        EXPECT_EQ(drags->GetDragData(), nullptr);
        EXPECT_FALSE(drags->StartDrag(nullptr, false)) << "a manager shut down starts nothing";
        manager->Plot();
    }
}

// A window made a proxy of a manager that is shut down (and out of service) is let go of when the
// manager goes, rather than the two keeping each other.
TEST_F(DragReentry, AProxyOfAManagerThatIsShutDownGoesWithIt) {
    cJNAutoRefCount<cKWWinDragAndDropManager> other(new cKWWinDragAndDropManager);
    ASSERT_TRUE(other->Init());
    ASSERT_TRUE(other->Shutdown());
    ProbeWin* late = Add("late", {0, 20, 10, 30});
    other->AddDropSourceProxy(late, true);
    EXPECT_FALSE(other->StartDrag(nullptr, false)) << "out of service, it starts nothing";
    other = nullptr;
    Main()->ChildDelete(late);
    EXPECT_TRUE(Said("late dies"));
}

// The drag window takes the keyboard as the drag shows, so that Escape cancels it: after the
// manager is shut down and started again as well as the first time.
TEST_F(DragReentry, EscapeCancelsADragAlsoAfterTheManagerStartedAgain) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first start" : "started again");
        if (round == 1) {
            ASSERT_TRUE(drags->Shutdown());
            ASSERT_TRUE(drags->Init());
        }
        manager->KWSetFocus(target);
        cIKWWinDragAndDropManager::DragData d;
        cJNVariant value;
        drags->CreateDragData(&d, 0x1234, value, source, nKWDragMsg::kLeftButton, 2, 2, nullptr, nullptr);
        ASSERT_TRUE(drags->StartDrag(&d, true));
        drags->KWSetCapture();
        Route(kMouseMove, 40, 20); // far enough to show the drag
        Route(kMouseMove, 41, 20); // over the target
        ASSERT_TRUE(drags->IsDragging());
        EXPECT_TRUE(drags->IsVisible()) << "the drag's picture shows";
        EXPECT_EQ(manager->KWGetFocus(), static_cast<cIKWWin*>(drags.get()));
        heard.clear();
        Press(0x1B);
        EXPECT_FALSE(drags->IsDragging());
        EXPECT_EQ(heard, (std::vector<std::string>{"target cancel", "source cancel"}));
        manager->Plot();
    }
}

} // namespace
