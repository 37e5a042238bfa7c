// The scheduler and the 24-hour clock take their day lengths, animation speeds, clock rate and night
// hours from the simulator tuning exemplar when they start.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <vector>

#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/vx9_simulator.h"
#include "os/fake_clock.h"
#include "props/props_world.h"
#include "props/vx_property_help.h"
#include "util/system/time/jn_date.h"

namespace {

constexpr propstest::Key kTuningKey{kExemplarTypeID, 0xE7E2C2DB, 0xE9590E52};
constexpr uint32 kDayLengths = 0x89590E6D;
constexpr uint32 kDilation = 0x89590E6E;
constexpr uint32 kMagnification = 0x897E709F;
constexpr uint32 kNightStart = 0x09B73421;
constexpr uint32 kNightEnd = 0x09B73422;

struct Tuning {
    std::optional<std::vector<uint32>> days;
    std::optional<std::vector<float>> dilation;
    std::optional<float> magnification;
    std::optional<uint32> nightStart, nightEnd;
};

class SimulatorTuningTest : public propstest::PropsWorld {
protected:
    void StoreTuning(const Tuning& t) {
        auto exemplar = NewExemplar(kTuningKey);
        cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
        if (t.days)
            cVXPropertyHelp::SetPropertyValue(holder, kDayLengths, *t.days);
        if (t.dilation)
            cVXPropertyHelp::SetPropertyValue(holder, kDilation, *t.dilation);
        if (t.magnification)
            cVXPropertyHelp::SetPropertyValue(holder, kMagnification, *t.magnification);
        if (t.nightStart)
            cVXPropertyHelp::SetPropertyValue(holder, kNightStart, *t.nightStart);
        if (t.nightEnd)
            cVXPropertyHelp::SetPropertyValue(holder, kNightEnd, *t.nightEnd);
        Store(kTuningKey, Bytes(*exemplar));
    }

    // Real milliseconds a started scheduler at `speed` takes for one simulated day (0: none within
    // ten seconds).
    uint64 DayLengthAt(cVX9Simulator& sim, int32 speed) {
        EXPECT_TRUE(sim.SetSimSpeed(speed));
        const uint32 start = sim.GetSimDateNumber();
        for (uint64 ms = 1; ms <= 10000; ++ms) {
            clock.AdvanceMs(1);
            sim.OnTick(0);
            if (sim.GetSimDateNumber() != start)
                return ms;
        }
        return 0;
    }

    // The four animation factors a scheduler shows: at speeds 0, 1, 2, then paused, then in an
    // emergency.
    static std::vector<float> Dilations(cVX9Simulator& sim) {
        std::vector<float> out;
        for (int32 speed : {0, 1, 2}) {
            sim.SetSimSpeed(speed);
            out.push_back(sim.GetAnimationTimeDilation());
        }
        sim.Pause();
        out.push_back(sim.GetAnimationTimeDilation());
        sim.Resume();
        sim.EmergencyPause();
        out.push_back(sim.GetAnimationTimeDilation());
        sim.EmergencyResume();
        return out;
    }

    FakeMonotonicClock clock;
};

struct SchedulerCase {
    const char* what;
    bool stored;
    Tuning tuning;
    uint64 days[3];
    std::vector<float> dilations; // speeds 0, 1, 2, paused, emergency
};

const SchedulerCase kSchedulerCases[] = {
    {"no exemplar: default days, animations stand still", false, {}, {5000, 1000, 100}, {0, 0, 0, 0, 0}},
    {"every value given",
     true,
     {std::vector<uint32>{700, 300, 40}, std::vector<float>{0.5f, 1.25f, 2.5f, 3.0f, 4.0f}, {}, {}, {}},
     {700, 300, 40},
     {1.25f, 2.5f, 3.0f, 0.5f, 4.0f}},
    {"two day lengths are ignored; a short factor list keeps the defaults after it",
     true,
     {std::vector<uint32>{700, 300}, std::vector<float>{0.25f, 1.5f}, {}, {}, {}},
     {5000, 1000, 100},
     {1.5f, 1.5f, 2.0f, 0.25f, 1.0f}},
    {"an exemplar without the properties gives the default factors",
     true,
     {},
     {5000, 1000, 100},
     {1.0f, 1.5f, 2.0f, 0.0f, 1.0f}},
    {"a day of 0 ms is a day of 1 ms",
     true,
     {std::vector<uint32>{0, 0, 0}, {}, {}, {}, {}},
     {1, 1, 1},
     {1.0f, 1.5f, 2.0f, 0.0f, 1.0f}},
};

struct ClockCase {
    const char* what;
    Tuning tuning;
    float magnification;
    uint32 nightStart, nightEnd;
};

const ClockCase kClockCases[] = {
    {"values within bounds", {{}, {}, 250.0f, 21u, 6u}, 250.0f, 21, 6},
    {"a rate past the maximum is clamped, hours past the day are ignored", {{}, {}, 5000.0f, 24u, 99u}, 2000.0f, 20, 4},
    {"a rate below the minimum is clamped", {{}, {}, 0.0f, {}, 23u}, 0.05f, 20, 23},
    {"nothing given keeps the built-in values", {}, 100.0f, 20, 4},
};

// One fresh world per case: the resource manager keeps what it has read.
class SchedulerTuning : public SimulatorTuningTest, public ::testing::WithParamInterface<std::size_t> {};
class ClockTuning : public SimulatorTuningTest, public ::testing::WithParamInterface<std::size_t> {};

} // namespace

TEST_P(SchedulerTuning, DayLengthsAndAnimationSpeedsComeFromTheExemplar) {
    const SchedulerCase& c = kSchedulerCases[GetParam()];
    SCOPED_TRACE(c.what);
    if (c.stored)
        StoreTuning(c.tuning);
    cJNAutoRefCount<cVX9Simulator> sim(new cVX9Simulator);
    sim->SetMessageServer(server);
    sim->Init();
    sim->HiddenResume();
    for (int32 speed = 0; speed < 3; ++speed)
        EXPECT_EQ(DayLengthAt(*sim, speed), c.days[speed]) << "speed " << speed;
    EXPECT_EQ(Dilations(*sim), c.dilations);
    sim->Shutdown();
    Deliver();
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerTuning, ::testing::Range<std::size_t>(0, std::size(kSchedulerCases)));

TEST_P(ClockTuning, RateAndNightHoursComeFromTheExemplarWithinTheirBounds) {
    const ClockCase& c = kClockCases[GetParam()];
    SCOPED_TRACE(c.what);
    StoreTuning(c.tuning);
    cJNAutoRefCount<cVX924HourClock> hours(new cVX924HourClock);
    hours->SetMessageServer(server);
    hours->Init();
    float magnification = -1;
    hours->GetTimeMagnification(magnification);
    EXPECT_FLOAT_EQ(magnification, c.magnification);
    EXPECT_EQ(hours->GetEventHour(0), c.nightStart);
    EXPECT_EQ(hours->GetEventHour(1), c.nightEnd);
    hours->Shutdown();
    Deliver();
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockTuning, ::testing::Range<std::size_t>(0, std::size(kClockCases)));
