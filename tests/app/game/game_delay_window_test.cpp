// The game delay run modally on a scripted event queue: frame delays count the paints of the game's
// frames (and the passes of the loop while the drawing is paused), time delays end once their time
// has passed on the toolkit's clock whether or not anything paints, and the run ends when its window
// is destroyed or the game quits.
#include "app/game/game_delay_window.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/game/vx9_game_utilities.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

class GameDelay : public ToolkitWorld {
protected:
    GameDelay() { VX9InstallAppGameShellCalls(); }

    // Queues `step` as the loop's next event, and again two passes after each time the loop takes
    // it, up to `limit` times: an end that the step posts, or that the pass after it posts, comes
    // before the step's next turn.
    void Repeat(uint32 limit, std::function<void()> step) {
        turns = 0;
        mStep = std::move(step);
        mLimit = limit;
        queue.Then([this] { Turn(); });
    }
    // Stops the repeating and drops the turn left in the queue.
    void Finish() {
        mLimit = 0;
        cIKWWinEventQueue::tPosted posted;
        while (queue.Pending() != 0)
            queue.WaitAndDispatch(0, posted);
    }
    uint32 turns = 0;

private:
    void Turn() {
        if (turns >= mLimit)
            return;
        ++turns;
        mStep();
        if (turns < mLimit)
            queue.Then([this] { queue.Then([this] { Turn(); }); });
    }
    std::function<void()> mStep;
    uint32 mLimit = 0;
};

TEST_F(GameDelay, DelaysOfNoneOrOneEndAsSoonAsTheyStart) {
    for (bool inTime : {false, true}) {
        for (uint32 count : {0u, 1u}) {
            const uint32 waits = queue.waits;
            VX9GameDelay(count, inTime);
            EXPECT_EQ(queue.waits - waits, 1u) << count << " " << inTime << ": the loop's first look ends it";
            EXPECT_FALSE(manager->IsModal());
        }
    }
}

TEST_F(GameDelay, AFrameDelayOfNEndsOnThePaintBeforeTheNth) {
    const size_t windows = manager->GetValidWindowCount();
    for (uint32 count : {2u, 3u, 5u}) {
        Repeat(100, [this] { manager->Plot(); });
        VX9GameDelay(count, false);
        EXPECT_EQ(turns, count - 1) << count;
        EXPECT_FALSE(manager->IsModal());
        EXPECT_EQ(Main()->GetChildCount(), 0u) << count;
        EXPECT_EQ(manager->GetValidWindowCount(), windows) << "the delay window is gone";
        Finish();
    }
}

TEST_F(GameDelay, AFrameDelayAsksForTheFramesItCounts) {
    const int before = screen.framesAsked;
    Repeat(100, [this] { manager->Plot(); });
    VX9GameDelay(4, false);
    EXPECT_EQ(turns, 3u);
    EXPECT_GE(screen.framesAsked - before, 3) << "the screen draws nothing while nobody asks";
}

// A script that paused the game's drawing and then waits for frames: no frame can come, so each
// pass of the loop counts as one instead of the game hanging.
TEST_F(GameDelay, WhileTheDrawingIsPausedEachPassCountsAsAFrame) {
    screen.drawPaused = true;
    const uint32 waits = queue.waits;
    VX9GameDelay(3, false);
    EXPECT_FALSE(manager->IsModal());
    EXPECT_LE(queue.waits - waits, 4u);
    EXPECT_GE(queue.waits - waits, 2u);
}

TEST_F(GameDelay, ATimeDelayEndsOnceItsTimeHasPassedWithNothingPainted) {
    Repeat(100, [this] { clock.Advance(100); });
    VX9GameDelay(250, true);
    EXPECT_EQ(turns, 3u) << "300 ms have passed, 200 had not";

    // Paints end it as well, at the first one after the time.
    Finish();
    Repeat(100, [this] {
        clock.Advance(40);
        manager->Plot();
    });
    VX9GameDelay(100, true);
    EXPECT_EQ(turns, 3u);
}

TEST_F(GameDelay, TheLongestTimeDelayDoesNotOverflowTheClock) {
    clock.Set(0xffffff00u);
    Repeat(100, [this] { clock.Advance(0x80000000u); });
    VX9GameDelay(0xffffffffu, true);
    EXPECT_EQ(turns, 2u) << "2^31 ms is not enough, 2^32 ms is";
}

TEST_F(GameDelay, ARunEndsWhenItsWindowIsDestroyedOrTheGameQuits) {
    Repeat(1, [this] {
        cIKWWin* delay = Main()->GetChildWindowFromID(0);
        ASSERT_NE(dynamic_cast<cVX9WinGameDelay*>(delay), nullptr);
        Main()->ChildDelete(delay);
    });
    VX9GameDelay(5, false);
    EXPECT_FALSE(manager->IsModal());
    EXPECT_EQ(turns, 1u);
    Finish();

    Repeat(1, [this] { fw->Quit(0); });
    VX9GameDelay(60000, true);
    EXPECT_FALSE(manager->IsModal());
    EXPECT_EQ(turns, 1u);
}

} // namespace
