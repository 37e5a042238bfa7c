#include "os/main_thread_timers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "os/fake_clock.h"

namespace {

using platform::AddMainThreadTimer;
using platform::FireDueMainThreadTimers;
using platform::RemoveMainThreadTimer;

class MainThreadTimers : public ::testing::Test {
protected:
    ~MainThreadTimers() override {
        for (const auto id : mIds)
            RemoveMainThreadTimer(id);
    }
    platform::TimerId Add(uint32 delay, uint32 interval, std::function<void()> f) {
        const auto id = AddMainThreadTimer(delay, interval, std::move(f));
        mIds.push_back(id);
        return id;
    }
    // Advances the clock `ms` in 1 ms steps, firing at each step.
    void Run(uint32 ms) {
        for (uint32 i = 0; i < ms; ++i) {
            mClock.AdvanceMs(1);
            FireDueMainThreadTimers();
        }
    }

    FakeMonotonicClock mClock;
    std::vector<platform::TimerId> mIds;
    std::string mLog;
};

TEST_F(MainThreadTimers, FireInDueOrderThenAddOrderAndRepeat) {
    Add(30, 0, [&] { mLog += 'A'; });
    Add(10, 10, [&] { mLog += 'B'; });
    Add(10, 0, [&] { mLog += 'C'; });
    FireDueMainThreadTimers();
    EXPECT_EQ(mLog, "") << "nothing is due before its delay";
    Run(9);
    EXPECT_EQ(mLog, "");
    Run(1);
    EXPECT_EQ(mLog, "BC");
    Run(20);
    EXPECT_EQ(mLog, "BCBAB") << "A and B both due at 30: the earlier-added fires first";
    Run(20);
    EXPECT_EQ(mLog, "BCBABBB") << "one-shots fire once; the repeating timer keeps its period";
}

TEST_F(MainThreadTimers, RemoveFromInsideCallbacks) {
    platform::TimerId self = 0;
    platform::TimerId victim = 0;
    self = Add(5, 5, [&] {
        mLog += 'S';
        EXPECT_TRUE(RemoveMainThreadTimer(self));
        EXPECT_TRUE(RemoveMainThreadTimer(victim));
    });
    victim = Add(5, 0, [&] { mLog += 'V'; });
    Run(30);
    EXPECT_EQ(mLog, "S") << "a removed timer never fires, even when it was due in the same pass";
    EXPECT_FALSE(RemoveMainThreadTimer(self));
    EXPECT_FALSE(RemoveMainThreadTimer(12345678901ull));
    EXPECT_NE(self, 0u);
    EXPECT_NE(self, victim);
}

TEST_F(MainThreadTimers, TimersAddedByCallbacksWaitForTheNextPass) {
    int fired = 0;
    std::function<void()> again = [&] {
        ++fired;
        Add(0, 0, again);
    };
    Add(0, 0, again);
    FireDueMainThreadTimers();
    EXPECT_EQ(fired, 1) << "a zero-delay timer added while firing must not keep the pass going";
    FireDueMainThreadTimers();
    EXPECT_EQ(fired, 2);
}

TEST_F(MainThreadTimers, ThrowingCallbackDoesNotStopTheOthers) {
    Add(1, 0, [] { throw std::runtime_error("boom"); });
    Add(1, 0, [&] { mLog += 'X'; });
    Run(1);
    EXPECT_EQ(mLog, "X");
}

TEST_F(MainThreadTimers, RepeatingTimerSkipsPeriodsMissedWhileTheLoopWasBusy) {
    Add(10, 10, [&] { mLog += 'R'; });
    mClock.AdvanceMs(55);
    FireDueMainThreadTimers();
    EXPECT_EQ(mLog, "R") << "no burst of the four missed firings";
    Run(9);
    EXPECT_EQ(mLog, "R");
    Run(1);
    EXPECT_EQ(mLog, "RR") << "the period counts from the late firing";
}

} // namespace
