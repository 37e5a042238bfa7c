// Props through a simulated year: the real scheduler and 24-hour clock on a fake monotonic clock,
// the developer as their agent and listener, real props in a real occupant manager; the test stands
// in for the lighting manager (night and day by the clock's visual time), the animation tick
// manager (a tick a frame), the city view (an effect trigger) and the power simulator.
#include <gtest/gtest.h>

#include <set>

#include "city/simulator/vx9_simulator.h"
#include "occupants/timers/timers_world.h"
#include "os/fake_clock.h"
#include "sim/services/vx9_power_simulator_interface.h"
#include "util/system/time/jn_date.h"

using namespace devtest;

namespace {

using Mask = cIVX9PropOccupant::tPropTimerMask;
constexpr uint32 kFrameMs = 100;
constexpr uint32 kTrigger = 0x51;

class PropYearTest : public TimersWorld {
protected:
    PropYearTest() {
        sim = new cVX9Simulator;
        sim->SetMessageServer(server);
        hours = new cVX924HourClock;
        hours->SetMessageServer(server);
        QP::spSimulator = sim;
        QP::sp24HourClock = hours;
        sim->Init();
        hours->Init();
        hours->SetTimeMagnificationMinMax(0.05f, 2000.0f);
        hours->SetTimeMagnification(2000.0f);
        // Two seconds a day at the fastest speed, so the clock goes round the day many times a year.
        sim->SetDayLengths(5000, 1000, 2000);
        sim->SetCityEstablished(true);
        sim->HiddenResume();
        sim->SetSimSpeed(2);
        lighting.night = [this] { return hours->IsNight(); };
        developer->Init();
    }
    ~PropYearTest() override {
        developer->Shutdown();
        hours->Shutdown();
        sim->Shutdown();
        QP::spSimulator = nullptr;
        QP::sp24HourClock = nullptr;
    }

    // One frame: the scheduler, the clock, the posted messages, the lighting's day/night change
    // and an animation tick.
    void Frame() {
        clock.AdvanceMs(kFrameMs);
        sim->OnTick(0);
        hours->OnIdle(0);
        Deliver();
        const bool night = hours->IsNight();
        if (night != lastNight) {
            lastNight = night;
            Send(night ? kVX9MsgLightingNightBegan : kVX9MsgLightingDayBegan);
            ++switches;
        }
        Tick(kFrameMs);
    }

    FakeMonotonicClock clock;
    cJNAutoRefCount<cVX9Simulator> sim;
    cJNAutoRefCount<cVX924HourClock> hours;
    bool lastNight = false;
    uint32 switches = 0;
};

// Whether the day lies in the window of `duration` days from (month, day), in any year.
bool InWindow(const cJNDate& date, uint32 month, uint32 day, uint32 duration) {
    for (int32 year = int32(date.Year()) - 1; year <= int32(date.Year()); ++year) {
        const uint32 start = cJNDate(month, day, uint32(year)).DayNumber();
        if (date.DayNumber() >= start && date.DayNumber() < start + duration)
            return true;
    }
    return false;
}

} // namespace

TEST_F(PropYearTest, TimerBitsNightSwitchingDateAndTriggerWindowsThroughAYear) {
    const uint32 firstDay = sim->GetSimDateNumber();
    ASSERT_EQ(cJNDate(firstDay).Month(), 1u);
    ASSERT_EQ(cJNDate(firstDay).DayOfMonth(), 1u);
    cVX9PropOccupant* lamp = Place(5 * 16 + 8, 5 * 16 + 8, NightChange());
    cVX9PropOccupant* nightLight = Place(6 * 16 + 8, 5 * 16 + 8, TimeOfDay(20.0f, 6.0f));
    // A window from 28 December for ten days is already running on 1 January.
    cVX9PropOccupant* holidays = Place(7 * 16 + 8, 5 * 16 + 8, DateWindow(365, 10, 12, 28));
    cVX9PropOccupant* fair = Place(8 * 16 + 8, 5 * 16 + 8, DateWindow(365, 3, 7, 4));
    cVX9PropOccupant* flare = Place(9 * 16 + 8, 5 * 16 + 8, Trigger(kTrigger));
    cVX9PropOccupant* pump = Place(10 * 16 + 8, 5 * 16 + 8, Power());
    EXPECT_TRUE(holidays->GetPropTimerState(Mask::kPropTimerDate));
    EXPECT_EQ(holidays->GetState(), kVX9PropStateOn);
    EXPECT_FALSE(fair->GetPropTimerState(Mask::kPropTimerDate));
    EXPECT_FALSE(flare->GetPropTimerState(Mask::kPropTimerTrigger));
    EXPECT_TRUE(pump->GetPropTimerState(Mask::kPropTimerPower));

    std::set<uint32> holidayDays, fairDays, expectedHolidays, expectedFair;
    uint32 day = firstDay, nightFrames = 0, lampWrong = 0, todChecks = 0, todWrong = 0, settledFrames = 0;
    uint32 sinceSwitch = 1000;
    while (day < firstDay + 366) {
        Frame();
        const uint32 today = sim->GetSimDateNumber();

        // Night switching: once a switch has had its eight steps, the lamp shows the light's state.
        sinceSwitch =
            developer->Timers().PendingSwitch() != cVX9PropTimers::kSwitchNone ? 0 : sinceSwitch + 1;
        if (sinceSwitch > 0 && sinceSwitch < 1000) {
            ++settledFrames;
            nightFrames += lastNight ? 1 : 0;
            lampWrong += lamp->GetState() != (lastNight ? kVX9PropStateOff : kVX9PropStateOn) ? 1 : 0;
        }
        // Time of day: well inside or outside the window (the developer updates every 0.4 hours).
        const float now = float(hours->GetHour()) + float(hours->GetMinute()) / 60.0f;
        const bool inside = now > 20.5f || now<5.5f, outside = now> 6.5f && now < 19.5f;
        if (inside || outside) {
            ++todChecks;
            todWrong += nightLight->GetPropTimerState(Mask::kPropTimerTimeOfDay) != inside ? 1 : 0;
        }

        if (today == day)
            continue;
        day = today;
        const cJNDate date(day);
        if (holidays->GetPropTimerState(Mask::kPropTimerDate))
            holidayDays.insert(day);
        if (fair->GetPropTimerState(Mask::kPropTimerDate))
            fairDays.insert(day);
        if (InWindow(date, 12, 28, 10))
            expectedHolidays.insert(day);
        if (InWindow(date, 7, 4, 3))
            expectedFair.insert(day);

        // The effect trigger is asserted from day 100 to day 130.
        const uint32 n = day - firstDay;
        if (n == 100 || n == 130)
            server->MessagePost(MakeMessage(kVX9MsgEffectTrigger, kTrigger, n == 100 ? 1 : 0), false);
        if (n == 101 || n == 129 || n == 131 || n == 99) {
            EXPECT_EQ(flare->GetPropTimerState(Mask::kPropTimerTrigger), n > 100 && n <= 130) << n;
            EXPECT_EQ(flare->GetState(), n > 100 && n <= 130 ? kVX9PropStateOn : kVX9PropStateOff) << n;
        }
        // The pump's cell loses power from day 200 to day 250.
        if (n == 200 || n == 250) {
            power.unpowered.clear();
            if (n == 200)
                power.unpowered.insert({10, 5});
            server->MessagePost(MakeMessage(kVX9MsgPowerChanged, 10, 5, 10, 5), false);
        }
        if (n == 201 || n == 249 || n == 251)
            EXPECT_EQ(pump->GetPropTimerState(Mask::kPropTimerPower), n == 251) << n;
    }
    // 1 January to 31 December 2000 and 1 January 2001: the holidays at both ends of the year.
    EXPECT_EQ(holidayDays, expectedHolidays);
    EXPECT_EQ(expectedHolidays.size(), 5u + 4u + 1u); // 2 to 6 January, 28 to 31 December, 1 January
    EXPECT_EQ(fairDays, expectedFair);
    EXPECT_EQ(expectedFair.size(), 3u);

    // The clock went round the day many times at this magnification, with switches both ways.
    EXPECT_GT(switches, 20u);
    EXPECT_GT(nightFrames, 1000u);
    EXPECT_GT(settledFrames, 5000u);
    EXPECT_EQ(lampWrong, 0u);
    EXPECT_GT(todChecks, 5000u);
    EXPECT_EQ(todWrong, 0u);
}

TEST_F(PropYearTest, TheDeveloperLeavesTheSchedulerEvenAfterTheCachedPointersWereCleared) {
    const auto agents = [this] {
        std::vector<cJNString> names;
        sim->EnumerateAgentsByName(names);
        return std::count_if(names.begin(), names.end(),
                             [](const cJNString& n) { return std::string(n.Data()) == "cVX9PropDeveloper"; });
    };
    EXPECT_GE(agents(), 1);
    QP::spSimulator = nullptr; // what a closing city does before it stops its components
    developer->Shutdown();
    EXPECT_EQ(agents(), 0);
}
