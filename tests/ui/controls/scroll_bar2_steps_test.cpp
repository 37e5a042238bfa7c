// The second scroll bar stepped by a player at the ends of the value range: arrows and track held
// until they repeat, with increments and pages as large as the range, never step past the ends.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "controls_world.h"
#include "os/fake_clock.h"
#include "os/main_thread_timers.h"
#include "ui/controls/scroll_bar2.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class ScrollBar2Steps : public ControlsWorld {
protected:
    void Wait(uint32 ms) {
        for (uint32 i = 0; i < ms; i += 10) {
            timers.AdvanceMs(10);
            platform::FireDueMainThreadTimers();
            manager->ProcessPostedMessages();
        }
    }
    FakeMonotonicClock timers;
};

TEST_F(ScrollBar2Steps, HeldPartsAtTheEndsOfTheRange) {
    struct Case {
        int32 min, max, visible, overlap, increment, start;
    };
    const Case cases[] = {
        {INT_MIN, INT_MAX, 0, 0, INT_MAX, 0},
        {INT_MIN, INT_MAX, INT_MAX, 0, 1, INT_MAX},
        {INT_MIN, INT_MAX, 16, INT_MAX, INT_MAX, INT_MIN},
        {INT_MAX - 10, INT_MAX, 0, 0, INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN + 10, 0, 0, INT_MAX, INT_MIN},
        {10, -10, 5, 0, 3, 0},
        {0, 100, -5, -5, -5, 50},
        {0, 256, 16, 1, 1, 100}, // an ordinary bar, to show the presses step
    };
    // Parts along the 96-pixel bar at (100, 20): first arrow, track at both ends, second arrow.
    const int32 presses[] = {20 + 4, 20 + 20, 20 + 76, 20 + 92};
    for (const Case& c : cases) {
        for (int32 y : presses) {
            SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " visible " +
                         std::to_string(c.visible) + " from " + std::to_string(c.start) + ", pressed at " +
                         std::to_string(y));
            auto* bar = Add(new cKWWinScrollbar2, cJNRect(100, 20, 132, 116));
            bar->SetMinimumValue(c.min);
            bar->SetMaximumValue(c.max);
            bar->SetVisibleRange(c.visible);
            bar->SetPageOverlapRange(c.overlap);
            bar->SetIncrementDelta(c.increment);
            bar->SetValue(c.start, true);
            Route(Mouse(kMouseMove, 105, y));
            Route(Mouse(kMouseDownL, 105, y, kFlagLeftButton));
            Wait(700);
            Route(Mouse(kMouseUpL, 105, y));
            const int64 value = bar->GetValue();
            const int32 visible = std::max(0, c.visible);
            EXPECT_GE(value, c.min);
            if (int64(c.max) - visible >= c.min)
                EXPECT_LE(value, int64(c.max) - visible);
            if (c.max == 256)
                EXPECT_NE(value, c.start) << "the held part stepped";
            manager->Plot();
            Main()->ChildDelete(bar);
        }
    }
}

} // namespace
