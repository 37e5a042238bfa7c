#include "util/system/time/jn_callback_timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "ground/kw_unknown.h"
#include "os/fake_clock.h"
#include "os/main_thread_timers.h"

namespace {

// An object whose references the tests count; it is never destroyed by Release.
class CountedTarget : public cJNUnknown {
public:
    uint32 Release() override { return RemoveRef(); }
};

std::vector<uint32> gFired;
uint32 gTargetRefsDuringCall = 0;
CountedTarget* gWatchedTarget = nullptr;
cJNCallbackTimer* gTimerToStop = nullptr;
std::unique_ptr<cJNCallbackTimer>* gTimerToDestroy = nullptr;

void Record(uint32 context) {
    gFired.push_back(context);
    if (gTimerToStop)
        gTimerToStop->Stop();
    if (gTimerToDestroy)
        gTimerToDestroy->reset();
    if (gWatchedTarget)
        gTargetRefsDuringCall = gWatchedTarget->RefCount();
}

void RecordPointer(void* context) {
    *static_cast<uint32*>(context) += 1;
}

void Throw(uint32 context) {
    gFired.push_back(context);
    throw std::runtime_error("callback failed");
}

class CallbackTimer : public ::testing::Test {
protected:
    CallbackTimer() {
        gFired.clear();
        gTargetRefsDuringCall = 0;
        gWatchedTarget = nullptr;
        gTimerToStop = nullptr;
        gTimerToDestroy = nullptr;
    }
    // Moves the fake clock `ms` in 1 ms steps, servicing the timer queue at each step as the frame
    // loop does on every pass.
    void Run(uint32 ms) {
        for (uint32 i = 0; i < ms; ++i) {
            mClock.AdvanceMs(1);
            platform::FireDueMainThreadTimers();
        }
    }

    FakeMonotonicClock mClock;
};

} // namespace

TEST_F(CallbackTimer, DefaultsAndRefusedStarts) {
    cJNCallbackTimer timer;
    uint32 value = 0;
    EXPECT_TRUE(timer.GetResolution(value));
    EXPECT_EQ(value, 100u);
    EXPECT_TRUE(timer.GetPeriod(value));
    EXPECT_EQ(value, 1000u);
    EXPECT_FALSE(timer.IsRunning());

    CountedTarget target;
    EXPECT_FALSE(timer.StartPeriodic(10, &target)) << "no callback function set";
    EXPECT_FALSE(timer.StartOneShot(10, &target));
    EXPECT_EQ(target.RefCount(), 0u) << "a refused start keeps no reference";

    timer.SetCallbackFunction(&Record, 1);
    EXPECT_TRUE(timer.StartPeriodic(10, &target));
    EXPECT_FALSE(timer.StartPeriodic(10, &target)) << "already running";
    EXPECT_FALSE(timer.StartOneShot(10, nullptr));
    EXPECT_EQ(target.RefCount(), 1u);
    EXPECT_TRUE(timer.EnableSharedTimerUse(true));
    EXPECT_TRUE(timer.Stop());
    EXPECT_TRUE(timer.Stop()) << "Stop of a stopped timer succeeds";
}

TEST_F(CallbackTimer, PeriodicWithStoredPeriodFiresEverySecondFromTheFrameLoop) {
    cJNCallbackTimer timer;
    timer.SetCallbackFunction(&Record, 7);
    ASSERT_TRUE(timer.StartPeriodic(0, nullptr));
    Run(999);
    EXPECT_TRUE(gFired.empty());
    Run(1);
    EXPECT_EQ(gFired, std::vector<uint32>{7});
    Run(2000);
    EXPECT_EQ(gFired.size(), 3u);
    EXPECT_TRUE(timer.IsRunning());
    timer.Stop();
    Run(3000);
    EXPECT_EQ(gFired.size(), 3u) << "a stopped timer does not fire";
    EXPECT_FALSE(timer.IsRunning());
}

TEST_F(CallbackTimer, OneShotFiresOnceDropsItsTargetAndCanStartAgain) {
    cJNCallbackTimer timer;
    CountedTarget target;
    gWatchedTarget = &target;
    timer.SetCallbackFunction(&Record, 3);
    ASSERT_TRUE(timer.StartOneShot(50, &target));
    EXPECT_EQ(target.RefCount(), 1u);
    uint32 period = 0;
    timer.GetPeriod(period);
    EXPECT_EQ(period, 50u) << "a non-zero start argument becomes the period";
    Run(49);
    EXPECT_TRUE(gFired.empty());
    Run(1);
    EXPECT_EQ(gFired.size(), 1u);
    EXPECT_EQ(gTargetRefsDuringCall, 1u) << "the firing holds the target for the call";
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(target.RefCount(), 0u);
    Run(500);
    EXPECT_EQ(gFired.size(), 1u);

    ASSERT_TRUE(timer.StartOneShot(0, nullptr));
    Run(50);
    EXPECT_EQ(gFired.size(), 2u);
    EXPECT_FALSE(timer.IsRunning());
}

TEST_F(CallbackTimer, TargetIsReferencedExactlyWhileRunning) {
    cJNCallbackTimer timer;
    CountedTarget target;
    target.AddRef(); // the test's own reference
    timer.SetCallbackFunction(&Record, 0);
    ASSERT_TRUE(timer.StartPeriodic(10, &target));
    EXPECT_EQ(target.RefCount(), 2u);
    Run(35);
    EXPECT_EQ(target.RefCount(), 2u) << "firings give back what they take";
    timer.Stop();
    EXPECT_EQ(target.RefCount(), 1u);
}

TEST_F(CallbackTimer, ChangingTheRunningTimerKeepsModeAndTarget) {
    cJNCallbackTimer timer;
    CountedTarget target;
    timer.SetCallbackFunction(&Record, 0);

    ASSERT_TRUE(timer.StartPeriodic(100, &target));
    Run(50);
    EXPECT_TRUE(timer.SetPeriod(30));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(target.RefCount(), 1u);
    Run(29);
    EXPECT_TRUE(gFired.empty()) << "the new period counts from the change";
    Run(1);
    Run(60);
    EXPECT_EQ(gFired.size(), 3u) << "still periodic, at the new period";
    EXPECT_TRUE(timer.SetResolution(10));
    uint32 value = 0;
    timer.GetResolution(value);
    EXPECT_EQ(value, 10u);
    timer.Stop();
    EXPECT_EQ(target.RefCount(), 0u);

    gFired.clear();
    ASSERT_TRUE(timer.StartOneShot(100, &target));
    EXPECT_TRUE(timer.SetPeriod(20));
    EXPECT_EQ(target.RefCount(), 1u);
    Run(200);
    EXPECT_EQ(gFired.size(), 1u) << "still a one-shot";
    EXPECT_EQ(target.RefCount(), 0u);

    // Changing an idle timer only stores the value.
    EXPECT_TRUE(timer.SetPeriod(5));
    EXPECT_FALSE(timer.IsRunning());
    Run(20);
    EXPECT_EQ(gFired.size(), 1u);
}

TEST_F(CallbackTimer, PassesTheContextInEitherForm) {
    cJNCallbackTimer timer;
    uint32 counter = 0;
    timer.SetCallbackFunction(&RecordPointer, &counter);
    ASSERT_TRUE(timer.StartPeriodic(10, nullptr));
    Run(30);
    EXPECT_EQ(counter, 3u) << "a full 64-bit pointer reaches the function";
    timer.Stop();

    timer.SetCallbackFunction(&Record, 0xFFFFFFFFu);
    ASSERT_TRUE(timer.StartOneShot(10, nullptr));
    Run(10);
    EXPECT_EQ(gFired, std::vector<uint32>{0xFFFFFFFFu});
    EXPECT_EQ(counter, 3u) << "the last function set replaces the other form";
}

TEST_F(CallbackTimer, FailingCallbacksAndCallbacksThatEndTheirTimer) {
    cJNCallbackTimer failing;
    failing.SetCallbackFunction(&Throw, 9);
    ASSERT_TRUE(failing.StartPeriodic(10, nullptr));
    Run(20);
    EXPECT_EQ(gFired.size(), 2u) << "an exception is dropped and the timer keeps firing";
    failing.Stop();

    gFired.clear();
    cJNCallbackTimer selfStopping;
    CountedTarget target;
    gWatchedTarget = &target;
    gTimerToStop = &selfStopping;
    selfStopping.SetCallbackFunction(&Record, 1);
    ASSERT_TRUE(selfStopping.StartPeriodic(10, &target));
    Run(50);
    EXPECT_EQ(gFired.size(), 1u);
    EXPECT_EQ(gTargetRefsDuringCall, 1u) << "stopping inside the call keeps the target alive until it ends";
    EXPECT_EQ(target.RefCount(), 0u);
    gTimerToStop = nullptr;

    gFired.clear();
    auto owned = std::make_unique<cJNCallbackTimer>();
    gTimerToDestroy = &owned;
    owned->SetCallbackFunction(&Record, 2);
    ASSERT_TRUE(owned->StartPeriodic(10, &target));
    Run(50);
    EXPECT_EQ(gFired.size(), 1u);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(target.RefCount(), 0u);
}

TEST_F(CallbackTimer, DestroyingARunningTimerRemovesIt) {
    CountedTarget target;
    {
        cJNCallbackTimer timer;
        timer.SetCallbackFunction(&Record, 0);
        ASSERT_TRUE(timer.StartPeriodic(10, &target));
    }
    EXPECT_EQ(target.RefCount(), 0u);
    Run(100);
    EXPECT_TRUE(gFired.empty());
}

TEST_F(CallbackTimer, MillisecondClockFollowsTheMonotonicClock) {
    const uint32 before = cJNCallbackTimer::GetCurrentSystemMillisecondTime();
    mClock.AdvanceMs(1234);
    EXPECT_EQ(cJNCallbackTimer::GetCurrentSystemMillisecondTime() - before, 1234u);
}
