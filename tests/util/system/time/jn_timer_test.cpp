#include "util/system/time/jn_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "at_scope_end.h"
#include "os/clock.h"
#include "os/fake_clock.h"

namespace {

struct UnitCase {
    cJNTimer::Units units;
    uint64 per1500ms; // what 1,500 ms read as in these units
};

constexpr UnitCase kUnits[] = {
    {cJNTimer::kMicroseconds, 1500000},
    {cJNTimer::kMilliseconds, 1500},
    {cJNTimer::kSeconds, 1},
    {cJNTimer::kMinutes, 0},
};

uint64 Elapsed64(const cJNTimer& t) {
    uint64 out = 0xDEADu;
    EXPECT_TRUE(t.GetElapsedTime(out));
    return out;
}

} // namespace

TEST(Timer, NewTimerReadsZeroAndIsStopped) {
    FakeMonotonicClock clock;
    for (const UnitCase& c : kUnits) {
        cJNTimer t(c.units);
        clock.AdvanceMs(5000);
        EXPECT_FALSE(t.IsTimerRunning());
        EXPECT_EQ(t.GetElapsedTime(), 0u);
        EXPECT_EQ(Elapsed64(t), 0u);
        float f = -1.0f;
        EXPECT_TRUE(t.GetElapsedTime(f));
        EXPECT_EQ(f, 0.0f);
    }
}

TEST(Timer, OneRunInEveryUnitAndSetUnitsClears) {
    FakeMonotonicClock clock;
    for (const UnitCase& c : kUnits) {
        cJNTimer t(c.units);
        t.Start();
        EXPECT_TRUE(t.IsTimerRunning());
        clock.AdvanceMs(1500);
        EXPECT_EQ(Elapsed64(t), c.per1500ms) << "running timer, units " << c.units;
        t.Stop();
        clock.AdvanceMs(700);
        EXPECT_FALSE(t.IsTimerRunning());
        EXPECT_EQ(Elapsed64(t), c.per1500ms) << "a stopped timer does not advance";
        EXPECT_EQ(t.GetElapsedTime(), static_cast<uint32>(c.per1500ms));
        t.SetUnits(cJNTimer::kMilliseconds);
        EXPECT_EQ(t.GetElapsedTime(), 0u);
        EXPECT_FALSE(t.IsTimerRunning());
    }
    cJNTimer s(cJNTimer::kSeconds);
    s.Start();
    clock.AdvanceMs(1500);
    float f = 0.0f;
    ASSERT_TRUE(s.GetElapsedTime(f));
    EXPECT_FLOAT_EQ(f, 1.5f) << "the float form keeps the fraction";
    cJNTimer m(cJNTimer::kMinutes);
    m.Start();
    clock.AdvanceMs(90000);
    ASSERT_TRUE(m.GetElapsedTime(f));
    EXPECT_FLOAT_EQ(f, 1.5f);
}

TEST(Timer, RunsAddUpRestartAndResetDropThem) {
    FakeMonotonicClock clock;
    cJNTimer t(cJNTimer::kMilliseconds);
    t.Stop(); // stopped: nothing happens
    EXPECT_EQ(t.GetElapsedTime(), 0u);
    t.Start();
    clock.AdvanceMs(100);
    t.Stop();
    clock.AdvanceMs(1000);
    t.Start();
    clock.AdvanceMs(250);
    t.Stop();
    EXPECT_EQ(t.GetElapsedTime(), 350u);

    t.Start();
    clock.AdvanceMs(40);
    t.Start(); // a second Start drops the current run, not the earlier ones
    clock.AdvanceMs(10);
    EXPECT_EQ(t.GetElapsedTime(), 360u);

    t.Restart();
    clock.AdvanceMs(7);
    EXPECT_EQ(t.GetElapsedTime(), 7u);
    EXPECT_TRUE(t.IsTimerRunning());

    t.Reset();
    clock.AdvanceMs(7);
    EXPECT_EQ(t.GetElapsedTime(), 0u);
    EXPECT_FALSE(t.IsTimerRunning());
}

TEST(Timer, SetElapsedTimeConvertsThroughMilliseconds) {
    FakeMonotonicClock clock;
    struct Case {
        cJNTimer::Units units;
        uint64 set;
        uint64 readBack;
    } cases[] = {
        {cJNTimer::kMicroseconds, 1999, 1000}, // cut to whole milliseconds
        {cJNTimer::kMilliseconds, 2, 2},
        {cJNTimer::kSeconds, 2, 2},
        {cJNTimer::kMinutes, 3, 3},
    };
    for (const Case& c : cases) {
        cJNTimer t(c.units);
        t.SetElapsedTime(c.set);
        EXPECT_EQ(Elapsed64(t), c.readBack) << "units " << c.units;
    }

    cJNTimer seconds(cJNTimer::kSeconds);
    seconds.SetElapsedTime(uint64{2});
    seconds.Start();
    clock.AdvanceMs(59000);
    EXPECT_EQ(seconds.GetElapsedTime(), 61u) << "a running timer keeps adding its run to a set value";

    cJNTimer minutes(cJNTimer::kMinutes);
    minutes.SetElapsedTime(uint64{59});
    minutes.SetElapsedTime(2.5f);
    float f = 0.0f;
    ASSERT_TRUE(minutes.GetElapsedTime(f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(minutes.GetElapsedTime(), 2u) << "whole minutes: integer division";
}

TEST(Timer, FloatSetterClampsValuesWithoutAnIntegerForm) {
    cJNTimer t(cJNTimer::kMilliseconds);
    const float cases[] = {-5.0f, std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::infinity()};
    for (const float v : cases) {
        t.SetElapsedTime(uint64{77});
        t.SetElapsedTime(v);
        EXPECT_EQ(Elapsed64(t), 0u) << v;
    }
    t.SetElapsedTime(1e30f);
    EXPECT_EQ(Elapsed64(t), std::numeric_limits<uint64>::max());
    t.SetElapsedTime(std::numeric_limits<float>::infinity());
    EXPECT_EQ(Elapsed64(t), std::numeric_limits<uint64>::max());
    t.SetElapsedTime(1234.9f);
    EXPECT_EQ(Elapsed64(t), 1234u);
}

TEST(Timer, MicrosecondsWrapIn32BitsButNotIn64) {
    FakeMonotonicClock clock;
    cJNTimer t(cJNTimer::kMicroseconds);
    t.Start();
    clock.AdvanceMs(4294968); // just past 2^32 µs (about 71.6 minutes)
    EXPECT_EQ(Elapsed64(t), 4294968000u);
    EXPECT_EQ(t.GetElapsedTime(), static_cast<uint32>(4294968000u - 4294967296u));
}

TEST(Timer, CycleCountAndRatios) {
    FakeMonotonicClock clock;
    cJNTimer t(cJNTimer::kMilliseconds);
    const double hz = static_cast<double>(platform::ProcessorClockFrequencyHz());
    EXPECT_DOUBLE_EQ(cJNTimer::GetSecondsToTimerCyclesRatio() * hz, 1.0);
    EXPECT_DOUBLE_EQ(cJNTimer::GetMillisecondsToCPUCyclesRatio() * hz, 1000.0);

    uint64 a = 0, b = 0;
    cJNTimer::GetTimerCycle(&a);
    clock.AdvanceMs(2);
    cJNTimer::GetTimerCycle(&b);
    EXPECT_DOUBLE_EQ(static_cast<double>(b - a) * cJNTimer::GetSecondsToTimerCyclesRatio(), 0.002);
    cJNTimer::GetTimerCycle(nullptr); // no destination: nothing happens
}

namespace {

// Each platform sleep is recorded and moves the fake clock by what was asked, as the real sleep
// moves the real clock.
FakeMonotonicClock* gSleepClock = nullptr;
std::vector<uint32> gSleepsAsked;

void ObserveSleep(uint32 ms) {
    gSleepsAsked.push_back(ms);
    if (gSleepClock)
        gSleepClock->AdvanceMs(ms);
}

} // namespace

TEST(Timer, DelaySleepsTheMissingTimeInWholeMillisecondsWithoutSpinning) {
    FakeMonotonicClock clock;
    gSleepClock = &clock;
    platform::SetSleepObserver(&ObserveSleep);
    const AtScopeEnd undoSleepObserver([] { platform::SetSleepObserver(nullptr); });
    struct Case {
        cJNTimer::Units units;
        uint32 n;
        std::vector<uint32> sleeps;
    } cases[] = {
        {cJNTimer::kMilliseconds, 50, {50}},
        {cJNTimer::kMilliseconds, 1, {1}},
        {cJNTimer::kMilliseconds, 0, {}},
        {cJNTimer::kMicroseconds, 500, {1}}, // below a millisecond: one millisecond, not a busy wait
        {cJNTimer::kMicroseconds, 2500, {3}},
        {cJNTimer::kMicroseconds, 1000, {1}},
    };
    for (const Case& c : cases) {
        const cJNTimer t(c.units);
        gSleepsAsked.clear();
        t.Delay(c.n);
        EXPECT_EQ(gSleepsAsked, c.sleeps) << "units " << c.units << ", n " << c.n;
    }
    platform::SetSleepObserver(nullptr);
    gSleepClock = nullptr;
}
