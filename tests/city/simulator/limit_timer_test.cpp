// The limit timer on a time base the test drives: when it reads the clock, when it notices the
// deadline, and how a loop's history learns its check interval.
#include <gtest/gtest.h>

#include <cmath>

#include "city/simulator/vx9_limit_timer.h"
#include "os/clock.h"

namespace {

uint64 gLimitTestNow = 0;
uint32 gLimitTestReads = 0;

uint64 LimitTestClock() {
    ++gLimitTestReads;
    return gLimitTestNow;
}

class LimitTimer : public ::testing::Test {
protected:
    // A cycle is a nanosecond here, whatever a scheduler another test ran calibrated.
    LimitTimer()
        : mCyclesToMs(cVX9LimitTimer::sCyclesToMillisecsCoeff), mMsToCycles(cVX9LimitTimer::sMillisecsToCyclesCoeff) {
        gLimitTestNow = 1'000'000'000;
        gLimitTestReads = 0;
        platform::SetMonotonicClock(&LimitTestClock);
        cVX9LimitTimer::sCyclesToMillisecsCoeff = 1e-6;
        cVX9LimitTimer::sMillisecsToCyclesCoeff = 1e6;
    }
    ~LimitTimer() override {
        platform::SetMonotonicClock(nullptr);
        cVX9LimitTimer::sCyclesToMillisecsCoeff = mCyclesToMs;
        cVX9LimitTimer::sMillisecsToCyclesCoeff = mMsToCycles;
    }
    const double mCyclesToMs, mMsToCycles;

    // One slice of `items` items against a deadline `ms` ahead; the items done before it stopped.
    static uint32 Slice(tVX9TimerHistory& history, double ms, uint32 items) {
        cVX9DynamicLimitTimer timer(cVX9LimitTimer::FromNow(ms), history);
        uint32 done = 0;
        while (done < items && !timer.IsExpired())
            ++done;
        return done;
    }
};

TEST_F(LimitTimer, ReadsTheClockOnlyEvery1024StepsAndStaysExpired) {
    tVX9TimerHistory fresh;
    {
        cVX9DynamicLimitTimer timer(cVX9LimitTimer::FromNow(3.0), fresh);
        gLimitTestReads = 0;
        EXPECT_FALSE(timer.IsExpired());
        EXPECT_EQ(gLimitTestReads, 1u) << "a fresh history reads the clock on the first item";
        gLimitTestNow += 3'000'001;
        EXPECT_TRUE(timer.IsExpired());
        gLimitTestNow -= 3'000'001; // the clock going back does not revive it
        EXPECT_TRUE(timer.IsExpired());
    }

    // A deadline already past: step 1024 notices at once, step 1 after 1023 items.
    const struct {
        uint32 step;
        uint32 done;
    } cases[] = {{1024, 0}, {512, 1}, {1, 1023}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        tVX9TimerHistory history{c.step, 0};
        cVX9DynamicLimitTimer timer(cVX9LimitTimer::FromNow(0.0), history);
        gLimitTestNow += 1;
        uint32 done = 0;
        while (done < 5000 && !timer.IsExpired())
            ++done;
        EXPECT_EQ(done, c.done);
    }
}

TEST_F(LimitTimer, RemainingTimeAndTheUnlimitedDeadline) {
    tVX9TimerHistory history;
    cVX9DynamicLimitTimer timer(cVX9LimitTimer::FromNow(5.0), history);
    gLimitTestNow += 2'000'000;
    EXPECT_EQ(timer.GetRemainingMilliseconds(), 3);
    gLimitTestNow += 4'000'000;
    EXPECT_EQ(timer.GetRemainingMilliseconds(), -1);

    cVX9DynamicLimitTimer never(cVX9LimitTimer::Unlimited(), history);
    gLimitTestNow += uint64(1) << 62;
    EXPECT_FALSE(never.IsExpired());
    // A budget that is no number gives a deadline of now, never one in the far past or future.
    cVX9DynamicLimitTimer nan(cVX9LimitTimer::FromNow(std::nan("")), history);
    gLimitTestNow += 1;
    EXPECT_TRUE(nan.IsExpired());
}

TEST_F(LimitTimer, TheHistoryLearnsItsCheckInterval) {
    // More than 20 reads a slice: 16 slices in a row halve the step once; the 17th starts over.
    tVX9TimerHistory busy;
    for (int i = 0; i < 15; ++i)
        Slice(busy, 1000.0, 21);
    EXPECT_EQ(busy.step, 1024u);
    EXPECT_EQ(busy.trend, 15);
    Slice(busy, 1000.0, 21);
    EXPECT_EQ(busy.step, 512u);
    EXPECT_EQ(busy.trend, 0);
    Slice(busy, 1000.0, 50); // 25 reads at step 512
    EXPECT_EQ(busy.trend, 1);

    // 1 to 4 reads: 4 slices double the step; a slice with no read changes nothing.
    tVX9TimerHistory idle{256, 0};
    Slice(idle, 1000.0, 3); // no read at step 256 before the 4th item
    EXPECT_EQ(idle.trend, 0);
    for (int i = 0; i < 3; ++i)
        Slice(idle, 1000.0, 8); // 2 reads
    EXPECT_EQ(idle.step, 256u);
    Slice(idle, 1000.0, 8);
    EXPECT_EQ(idle.step, 512u);
    EXPECT_EQ(idle.trend, 0);
    // 5 to 20 reads leave it alone.
    Slice(idle, 1000.0, 20);
    EXPECT_EQ(idle.trend, 0);

    // The bounds hold: never below 1, never above 1024.
    tVX9TimerHistory low{1, 15};
    Slice(low, 1000.0, 30 * 1024);
    EXPECT_EQ(low.step, 1u);
    tVX9TimerHistory high{1024, -3};
    Slice(high, 1000.0, 2);
    EXPECT_EQ(high.step, 1024u);
    EXPECT_EQ(high.trend, 0);
}

} // namespace
