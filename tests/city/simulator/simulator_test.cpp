#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "city/city/vx9_city_host.h"
#include "city/simulator/city_clock_fixture.h"
#include "city/simulator/vx9_simulator.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/commands/kw_command_parameter_set.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "persist/ram_record.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_string.h"

using namespace citytest;

namespace {

class SimulatorTest : public CityClockTest {
protected:
    SimulatorTest() : sim(new cVX9Simulator) {
        sim->SetMessageServer(server);
        sim->Init();
        sim->HiddenResume(); // what the application's "city initialised" message does
        sim->SetSimSpeed(2); // 100 ms a day
    }
    ~SimulatorTest() override { sim->Shutdown(); }

    cJNAutoRefCount<Recorder> Agent(int32 interval, const char* name, std::vector<std::string>* journal = nullptr) {
        cJNAutoRefCount<Recorder> agent(new Recorder(name, journal));
        sim->AddAgent(agent, interval, cJNString(name), kVX9AgentBeforeEstablished | kVX9AgentWhenEstablished);
        return agent;
    }
    // One frame after `ms` real milliseconds.
    void Frame(uint64 ms = 100) {
        clock.AdvanceMs(ms);
        sim->OnTick(0);
    }
    uint32 Day() const { return sim->GetSimDateNumber() - cJNDate(1, 1, 2000).DayNumber(); }
    // Runs one frame without moving the clock first and answers how far past its budget's end it
    // ended, in nanoseconds. The tick's start counts in whole milliseconds.
    int64 TickPastBudgetNs() {
        const uint64 start = platform::MonotonicNanoseconds();
        sim->OnTick(0);
        const uint64 end = (start / 1000000 + sim->GetTickBudget()) * 1000000;
        return int64(platform::MonotonicNanoseconds()) - int64(end);
    }

    cJNAutoRefCount<cVX9Simulator> sim;
};

} // namespace

TEST_F(SimulatorTest, WithoutAgentsTheDateAdvancesOneDayPerDayLengthAtEachSpeed) {
    struct Case {
        int32 speed;
        uint64 dayMs;
    } cases[] = {{0, 5000}, {1, 1000}, {2, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ASSERT_TRUE(sim->SetSimSpeed(c.speed));
        const uint32 before = Day();
        Frame(c.dayMs - 1);
        EXPECT_EQ(Day(), before) << "not a whole day yet";
        Frame(1);
        EXPECT_EQ(Day(), before + 1);
        Frame(c.dayMs);
        EXPECT_EQ(Day(), before + 2);
    }
    EXPECT_TRUE(sim->SetSimSpeed(5)) << "an unknown speed is accepted and ignored";
    EXPECT_EQ(sim->GetSimSpeed(), 2);
}

// The day waits for its real time, but a frame comes when the frame rate brings it, mostly a little
// after the day fell due: the days per real minute must not depend on how far after.
TEST_F(SimulatorTest, DaysPerRealMinuteDoNotDependOnTheFrameRate) {
    struct Case {
        const char* frames;
        int32 speed;
        std::vector<uint64> frameMs; // repeated in turn for a real minute
    } cases[] = {
        {"60 a second", 2, {17, 17, 17}}, {"30 a second", 2, {34, 33, 34}}, {"15 a second", 2, {66, 67, 67}},
        {"10 a second", 2, {100}},        {"uneven", 2, {5, 70, 20, 45}},   {"30 a second", 1, {34, 33, 34}},
        {"9 a second", 0, {111}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frames) + " at speed " + std::to_string(c.speed));
        ASSERT_TRUE(sim->SetSimSpeed(c.speed == 2 ? 1 : 2)); // a speed change starts the day afresh
        ASSERT_TRUE(sim->SetSimSpeed(c.speed));
        const uint64 dayMs = c.speed == 2 ? 100 : c.speed == 1 ? 1000 : 5000;
        const uint32 before = Day();
        uint64 elapsed = 0;
        for (std::size_t i = 0; elapsed < 60000; ++i) {
            const uint64 ms = std::min(c.frameMs[i % c.frameMs.size()], 60000 - elapsed);
            Frame(ms);
            elapsed += ms;
        }
        EXPECT_EQ(Day() - before, 60000 / dayMs);
    }
}

TEST_F(SimulatorTest, AFrameThatComesVeryLateBringsOneDayNotABurst) {
    Frame(100);
    ASSERT_EQ(Day(), 1u);
    Frame(2000); // the machine was busy for twenty day lengths
    EXPECT_EQ(Day(), 2u);
    Frame(50);
    EXPECT_EQ(Day(), 2u) << "the next day counts from the late frame, not from when it was due";
    Frame(50);
    EXPECT_EQ(Day(), 3u);
}

// A day that an agent's work holds past its time is stretched, and the day after it is a whole
// one: only the lateness of a frame that brings a day ready in time is made up.
TEST_F(SimulatorTest, ADayASlowAgentStretchesIsFollowedByAWholeDay) {
    Frame(100);
    ASSERT_EQ(Day(), 1u);
    auto slow = Agent(kVX9IntervalDay, "slow");
    bool worked = false;
    slow->onMessage = [&](const Received&) {
        if (!worked) {
            worked = true;
            clock.AdvanceMs(130); // the day's work runs 30 ms past the next day's time
        }
        return true;
    };
    Frame(100); // the second day begins; its agent works until 230
    ASSERT_EQ(Day(), 2u);
    ASSERT_TRUE(worked);
    Frame(1); // 231: the third day begins, 31 ms late because of the agent
    ASSERT_EQ(Day(), 3u);
    Frame(69);
    EXPECT_EQ(Day(), 3u) << "the day after the stretched one is not cut short to catch up";
    Frame(31);
    EXPECT_EQ(Day(), 4u);
}

// The same for a day ready in time but held back past it by a week agent still at work (the new
// week waits for the last one's pass): the day after it is a whole one too.
TEST_F(SimulatorTest, ADayAWeekAgentHoldsBackIsFollowedByAWholeDay) {
    auto slow = Agent(kVX9IntervalWeek, "slow");
    bool hold = true;
    slow->onMessage = [&](const Received&) {
        if (hold)
            clock.AdvanceMs(20); // still at work: it takes the frame's budget and goes on next frame
        return !hold;
    };
    Frame(100);
    Frame(100); // Monday 3 January begins, and with it the week's pass
    ASSERT_EQ(Day(), 2u);
    while (Day() < 8)
        Frame(50);
    Frame(50); // Sunday's work is done in time
    Frame(50);
    ASSERT_EQ(Day(), 8u) << "Monday is due, but the week's pass is not done";
    hold = false;
    Frame(10);
    ASSERT_EQ(Day(), 9u) << "Monday begins late";
    uint32 ms = 0;
    while (Day() < 10 && ms < 200) {
        Frame(1);
        ++ms;
    }
    EXPECT_GE(ms, 99u) << "the day after the held one is not cut short to catch up";
}

TEST_F(SimulatorTest, ADayAgentAnsweringFalseTwiceIsCalledThreeTimesBeforeTheNextAgent) {
    std::vector<std::string> journal;
    auto slow = Agent(kVX9IntervalDay, "slow", &journal);
    auto next = Agent(kVX9IntervalDay, "next", &journal);
    int falses = 2;
    slow->onMessage = [&](const Received&) { return falses-- <= 0; };
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"slow", "slow", "slow", "next"}));
    EXPECT_EQ(slow->received[0].data3, 2u) << "day of year of 2 January";

    // An agent that is still working holds the next day back.
    journal.clear();
    slow->onMessage = [&](const Received&) {
        clock.AdvanceMs(40); // its work takes the rest of the frame
        return false;
    };
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Day(), 2u);
    EXPECT_EQ(next->received.size(), 1u);
    slow->onMessage = nullptr;
    Frame();
    EXPECT_GE(next->received.size(), 2u) << "finished at last; the next agent is served";
    EXPECT_EQ(Day(), 3u) << "and the waiting day begins";
}

TEST_F(SimulatorTest, AnAgentThatNeverFinishesIsPassedOverAfterItsRetries) {
    auto stuck = Agent(kVX9IntervalDay, "stuck");
    stuck->answer = false;
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Day(), 10u) << "the date goes on";
    EXPECT_EQ(stuck->received.size(), 10u * cVX9Simulator::kMaxAgentRetries);

    auto continuous = Agent(kVX9IntervalContinuous, "continuous");
    continuous->onMessage = [&](const Received&) {
        clock.AdvanceMs(5); // continuous work fills the frame
        return true;
    };
    Frame();
    Frame();
    EXPECT_GE(continuous->received.size(), 2u);
    EXPECT_GE(Day(), 11u) << "continuous agents do not stop the date";
}

TEST_F(SimulatorTest, ADisabledContinuousAgentDoesNotStopTheDate) {
    // One disabled by name, one enabled only once the city is established (it is not yet): neither
    // is called, and once they have been passed over the date goes on a day a day length.
    auto disabled = Agent(kVX9IntervalContinuous, "disabled");
    sim->SetAgentEnabled(cJNString("disabled"), false);
    cJNAutoRefCount<Recorder> later(new Recorder("later", nullptr));
    sim->AddAgent(later, kVX9IntervalContinuous, cJNString("later"), kVX9AgentWhenEstablished);
    Frame();
    const uint32 first = Day();
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Day(), first + 5);
    EXPECT_TRUE(disabled->received.empty());
    EXPECT_TRUE(later->received.empty());
}

TEST_F(SimulatorTest, WeekMessagesComeOnMondaysAndMonthAndYearMessagesOnTheirFirstDays) {
    auto week = Agent(kVX9IntervalWeek, "week");
    auto month = Agent(kVX9IntervalMonth, "month");
    auto year = Agent(kVX9IntervalYear, "year");
    for (int i = 0; i < 366; ++i)
        Frame();
    Deliver();
    // 1 January 2000 is a Saturday: the first week message is for Monday 3 January, week 1.
    ASSERT_FALSE(week->received.empty());
    EXPECT_EQ(week->received[0].data1, cJNDate(1, 3, 2000).DayNumber());
    EXPECT_EQ(week->received[0].data3, 1u);
    EXPECT_EQ(week->received.size(), 53u);
    EXPECT_EQ(month->received.size(), 12u);
    EXPECT_EQ(month->received[0].data3, 2u) << "February";
    ASSERT_EQ(year->received.size(), 1u);
    EXPECT_EQ(year->received[0].data3, 2001u);
    EXPECT_EQ(posted->Count(kVX9MsgSimulatorDay), 366u);
    EXPECT_EQ(posted->Count(kVX9MsgSimulatorWeek), 53u);
    EXPECT_EQ(posted->Count(kVX9MsgSimulatorYear), 1u);
}

// A week is numbered from the year's first day: in 2002, which begins on a Tuesday, Monday 7 January
// is in week 1 and Monday 14 January in week 2.
TEST_F(SimulatorTest, WeekNumbersCountSevenDaysFromTheFirstOfJanuary) {
    ASSERT_TRUE(sim->DoCheatCode(cVX9Simulator::kCheatSetDate, cJNString("DayMark 1 1 2002")));
    auto week = Agent(kVX9IntervalWeek, "week");
    for (int i = 0; i < 15; ++i)
        Frame();
    Deliver();
    ASSERT_EQ(week->received.size(), 2u);
    EXPECT_EQ(week->received[0].data1, cJNDate(1, 7, 2002).DayNumber());
    EXPECT_EQ(week->received[0].data3, 1u);
    EXPECT_EQ(week->received[1].data3, 2u);
}

// New Year's Day waits for the year's pass as Monday waits for the week's.
TEST_F(SimulatorTest, NewYearsDayWaitsForTheYearsPass) {
    auto slow = Agent(kVX9IntervalYear, "slow");
    bool hold = true;
    slow->onMessage = [&](const Received&) {
        if (hold)
            clock.AdvanceMs(20);
        return !hold;
    };
    ASSERT_TRUE(sim->DoCheatCode(cVX9Simulator::kCheatSetDate, cJNString("DayMark 12 31")));
    Frame(100);
    ASSERT_EQ(sim->GetSimDateNumber(), cJNDate(1, 1, 2001).DayNumber()) << "the year's pass begins";
    ASSERT_TRUE(sim->DoCheatCode(cVX9Simulator::kCheatSetDate, cJNString("DayMark 12 31")));
    Frame(100);
    Frame(100);
    EXPECT_EQ(sim->GetSimDateNumber(), cJNDate(12, 31, 2001).DayNumber()) << "due, but the pass is not done";
    hold = false;
    Frame(10);
    EXPECT_EQ(sim->GetSimDateNumber(), cJNDate(1, 1, 2002).DayNumber());
}

TEST_F(SimulatorTest, MinuteAndHourAgentsRunTheirDayAsFastAsTheyAnswerAndTheDayStillWaitsForItsTime) {
    auto minute = Agent(kVX9IntervalMinute, "minute");
    auto hour = Agent(kVX9IntervalHour, "hour");
    Frame(99);
    EXPECT_EQ(Day(), 0u) << "the day waits for its real time";
    EXPECT_EQ(minute->received.size(), 24u * 60u) << "but its minutes and hours do not";
    ASSERT_EQ(hour->received.size(), 24u);
    for (uint32 h = 0; h < 24; ++h) {
        EXPECT_EQ(hour->received[h].type, 0x66956813u);
        EXPECT_EQ(hour->received[h].data3, h + 1);
    }
    for (uint32 m = 0; m < 59; ++m) {
        EXPECT_EQ(minute->received[m].type, 0x66956812u);
        EXPECT_EQ(minute->received[m].data3, m + 1);
    }
    Frame(1);
    EXPECT_EQ(Day(), 1u);
    EXPECT_EQ(minute->received.size(), 2u * 24u * 60u) << "the next day's minutes run at once";
    EXPECT_EQ(hour->received.size(), 48u);
    EXPECT_EQ(hour->received[24].data1, sim->GetSimDateNumber()) << "the hours of the new day carry its date";
}

TEST_F(SimulatorTest, EachPauseStopsWhatItShould) {
    auto day = Agent(kVX9IntervalDay, "day");
    auto idle = Agent(kVX9IntervalIdle, "idle");

    sim->Pause();
    Frame();
    EXPECT_EQ(Day(), 0u) << "the user pause stops the date";
    ASSERT_FALSE(idle->received.empty()) << "but not idle time";
    EXPECT_EQ(idle->received.back().data2, 1u);
    EXPECT_EQ(sim->GetAnimationTimeDilation(), 0.0f);
    sim->Resume();
    sim->Resume(); // unmatched: the count stays at 0
    EXPECT_FALSE(sim->IsPaused());
    sim->Pause();
    EXPECT_TRUE(sim->IsPaused()) << "one pause pauses again";
    sim->Resume();

    sim->HiddenPause();
    const std::size_t idleBefore = idle->received.size();
    Frame();
    EXPECT_EQ(Day(), 0u);
    EXPECT_EQ(idle->received.size(), idleBefore) << "the hidden pause stops idle time too";
    sim->HiddenResume();

    sim->EmergencyPause();
    EXPECT_FALSE(sim->SetSimSpeed(1));
    sim->Resume();
    EXPECT_TRUE(sim->IsPaused()) << "the player cannot resume an emergency";
    Frame();
    EXPECT_EQ(Day(), 0u);
    sim->EmergencyResume();
    sim->EmergencyResume();
    EXPECT_FALSE(sim->IsAnyPaused());
    Frame();
    EXPECT_EQ(Day(), 1u);
    Deliver();
    EXPECT_EQ(posted->Count(kVX9MsgSimulatorEmergencyPause), 2u);
}

TEST_F(SimulatorTest, ASimulationBeginAgentIsCalledOnceAndHoldsTheDateWhilePending) {
    auto begin = Agent(kVX9IntervalBegin, "begin");
    begin->answer = false;
    sim->HiddenPause();
    Frame();
    EXPECT_TRUE(begin->received.empty());
    sim->HiddenResume();
    Frame();
    ASSERT_EQ(begin->received.size(), 1u);
    EXPECT_EQ(begin->received[0].data1, cJNDate(1, 1, 2000).DayNumber()) << "served before any day passed";
    Frame();
    EXPECT_EQ(begin->received.size(), 1u) << "once, whatever it answered";
    EXPECT_GE(Day(), 1u);
}

TEST_F(SimulatorTest, TheFrameBudgetHoldsWithinOneAgentMessage) {
    // Busy agents that each take 3 ms and always have more to do.
    std::vector<cJNAutoRefCount<Recorder>> agents;
    for (int i = 0; i < 4; ++i) {
        agents.push_back(Agent(kVX9IntervalContinuous, "busy"));
        agents.back()->onMessage = [&](const Received&) {
            clock.AdvanceMs(3);
            return true;
        };
    }
    for (uint64 outside : {0u, 20u, 60u}) {
        SCOPED_TRACE(outside);
        clock.AdvanceMs(outside);
        const uint64 start = platform::MonotonicMilliseconds();
        sim->OnTick(0);
        const uint64 spent = platform::MonotonicMilliseconds() - start;
        const uint32 expected = std::max<int64>(1000 / 15 - int64(outside), 15);
        EXPECT_EQ(sim->GetTickBudget(), expected);
        EXPECT_GE(spent, expected);
        EXPECT_LE(spent, expected + 3) << "at most one agent message past the budget";
    }
}

TEST_F(SimulatorTest, ADayPassStopsWithinOneAgentMessageOfItsBudgetAndGoesOnNextFrame) {
    // 40 day agents of 3 ms each: more than one frame's budget (66 ms at speed 2) can hold.
    std::vector<cJNAutoRefCount<Recorder>> agents;
    std::vector<std::string> journal, expected;
    for (int i = 0; i < 40; ++i) {
        expected.push_back("day " + std::to_string(i));
        agents.push_back(Agent(kVX9IntervalDay, expected.back().c_str(), &journal));
        agents.back()->onMessage = [&](const Received&) {
            clock.AdvanceMs(3);
            return true;
        };
    }
    // Frames one right after the other: the first has 15 ms (the 100 ms before it count against
    // it), the second the whole budget, the third finishes the pass.
    clock.AdvanceMs(100);
    for (const std::size_t served : {5u, 27u}) {
        SCOPED_TRACE(served);
        const uint64 start = platform::MonotonicMilliseconds();
        sim->OnTick(0);
        const uint64 spent = platform::MonotonicMilliseconds() - start;
        EXPECT_GE(spent, sim->GetTickBudget());
        EXPECT_LE(spent, sim->GetTickBudget() + 3) << "at most one agent message past the budget";
        EXPECT_EQ(journal.size(), served);
    }
    sim->OnTick(0);
    ASSERT_GE(journal.size(), expected.size());
    journal.resize(expected.size());
    EXPECT_EQ(journal, expected) << "each agent once, in order, the pass going on where it stopped";
}

TEST_F(SimulatorTest, ABudgetChangedDuringTheTickHoldsFromTheNextMessageOn) {
    auto busy = Agent(kVX9IntervalContinuous, "busy");
    bool first = true;
    busy->onMessage = [&](const Received&) {
        if (first)
            sim->SetMaxMillisecondsPerTick(20); // above this frame's 15 ms
        first = false;
        clock.AdvanceMs(3);
        return true;
    };
    clock.AdvanceMs(100);
    const uint64 start = platform::MonotonicMilliseconds();
    sim->OnTick(0);
    EXPECT_EQ(platform::MonotonicMilliseconds() - start, 21u) << "messages at 0, 3, ..., 18 ms";
    EXPECT_EQ(busy->received.size(), 7u);

    // Quick day agents let the stretch between clock readings grow to its longest (64 messages
    // from the reading before message 191); the 200th cuts the budget to nothing in the middle of
    // that stretch, and no message follows it.
    sim->RemoveAllAgents();
    std::vector<cJNAutoRefCount<Recorder>> quick;
    std::size_t served = 0;
    for (int i = 0; i < 400; ++i) {
        quick.push_back(Agent(kVX9IntervalDay, "quick"));
        quick.back()->onMessage = [this, i, &served](const Received&) {
            ++served;
            if (i == 199)
                sim->SetMaxMillisecondsPerTick(0);
            clock.AdvanceNs(300);
            return true;
        };
    }
    clock.AdvanceMs(100);
    sim->OnTick(0);
    EXPECT_EQ(served, 200u) << "the cut budget held from the next message on";
}

TEST_F(SimulatorTest, IdleWorkAtTheTicksEndCountsInsideTheTickNotAgainstTheNextFrame) {
    // A frame with nothing to simulate but an idle agent of 5 ms: the tick ends after that agent,
    // so only the 20 ms between the frames count against the next frame's budget (66 - 20).
    auto idle = Agent(kVX9IntervalIdle, "idle");
    idle->onMessage = [&](const Received&) {
        clock.AdvanceMs(5);
        return true;
    };
    Frame(10); // no day is due yet
    ASSERT_EQ(idle->received.size(), 1u);
    Frame(20);
    EXPECT_EQ(sim->GetTickBudget(), 1000u / 15 - 20);
}

namespace {

// Day agents that move the test clock in their messages; each one's name is its index.
struct TimedDayAgents {
    std::vector<cJNAutoRefCount<Recorder>> agents;
    std::vector<std::string> journal, expected;
    // The clock readings made before each message, for telling where the scheduler read the clock.
    std::vector<uint64> readsBefore;
};

} // namespace

TEST_F(SimulatorTest, QuickAgentsShareClockReadingsAndEachTickStillEndsWithinOneMessageOfItsBudget) {
    // 60,000 day agents of 300 ns each: a pass (18 ms) is more than the first frame's 15 ms.
    constexpr int kCount = 60000;
    constexpr uint64 kQuickNs = 300;
    TimedDayAgents day;
    for (int i = 0; i < kCount; ++i) {
        day.expected.push_back(std::to_string(i));
        day.agents.push_back(Agent(kVX9IntervalDay, day.expected.back().c_str(), &day.journal));
        day.agents.back()->onMessage = [&](const Received&) {
            clock.AdvanceNs(kQuickNs);
            return true;
        };
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        clock.AdvanceMs(100); // the next day is due; the frame's budget is the least, 15 ms
        day.journal.clear();
        const uint64 readsBefore = clock.Reads();
        const int64 past = TickPastBudgetNs();
        const std::size_t served = day.journal.size();
        ASSERT_LT(served, std::size_t(kCount)) << "the budget ended the tick inside the pass";
        EXPECT_GE(past, 0);
        EXPECT_LE(past, int64(kQuickNs)) << "at most one agent message past the budget";
        // The last millisecond is checked message by message; before it, one reading a stretch.
        EXPECT_LT(clock.Reads() - readsBefore, served / 10) << "the clock is read after stretches of messages";
        sim->OnTick(0); // the rest of the pass
        EXPECT_EQ(day.journal, day.expected) << "each agent once, in order";
    }
}

TEST_F(SimulatorTest, AgentsTurningSlowEndTheQuickStretchAtOnceAndTheOverrunStaysBounded) {
    // A lead agent uses most or little of the first frame's 15 ms, quick agents (300 ns) let the
    // stretch between clock readings grow to its longest, and from `slowFrom` on agents take
    // `slowNs` (only that one when `onlyOne`).
    //
    // The bound: after the last reading that found budget left, at most kMaxStretch messages run
    // before the next reading, and a stretch that ran slow is followed by a reading before every
    // message. So a tick overruns its budget by at most the rest of the stretch in which agents
    // turned slow: one slow agent plus at most kMaxStretch - 1 quick ones, or at most kMaxStretch
    // slow ones; when the slow stretch ends with budget left, by at most one slow message.
    constexpr uint64 kQuickNs = 300;
    constexpr uint32 kStretch = cVX9Simulator::kMaxStretch;
    struct Case {
        const char* what;
        uint64 leadNs;
        int slowFrom;
        bool onlyOne;
        uint64 slowNs;
        int64 maxPastNs;
    } cases[] = {
        {"one agent turns slow with 1.7 ms left", 13000000, 1000, true, 5000000,
         3300000 + (kStretch - 1) * kQuickNs + 1},
        {"the rest turn slow with 13.8 ms left", 1000000, 500, false, 100000, 100000},
        {"the rest turn slow with 1.7 ms left", 13000000, 1000, false, 1000000, kStretch * 1000000},
    };
    constexpr int kCount = 1200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimedDayAgents day;
        for (int i = 0; i < kCount; ++i) {
            day.expected.push_back(std::to_string(i));
            day.agents.push_back(Agent(kVX9IntervalDay, day.expected.back().c_str(), &day.journal));
            const uint64 ns = i == 0                                                  ? c.leadNs
                              : i == c.slowFrom || (!c.onlyOne && i > c.slowFrom) ? c.slowNs
                                                                                    : kQuickNs;
            day.agents.back()->onMessage = [&day, ns, this](const Received&) {
                day.readsBefore.push_back(clock.Reads());
                clock.AdvanceNs(ns);
                return true;
            };
        }
        clock.AdvanceMs(100);
        const int64 past = TickPastBudgetNs();
        EXPECT_GE(past, 0);
        EXPECT_LE(past, c.maxPastNs);
        const std::size_t first = day.journal.size();
        ASSERT_GT(first, std::size_t(c.slowFrom));
        ASSERT_LT(first, std::size_t(kCount));
        // The stretch that held the first slow message ends within kMaxStretch messages, and from
        // the reading at its end every message is read for.
        std::size_t reading = c.slowFrom + 1;
        while (reading < first && day.readsBefore[reading] == day.readsBefore[reading - 1])
            ++reading;
        EXPECT_LT(reading - c.slowFrom, std::size_t(kStretch)) << "the stretch fell back at its first reading";
        for (std::size_t i = reading + 1; i < first; ++i)
            ASSERT_GT(day.readsBefore[i], day.readsBefore[i - 1]) << "message " << i << " went unchecked";
        // The frames after it start at one message a stretch: slow agents are checked one by one.
        while (day.journal.size() < std::size_t(kCount)) {
            const std::size_t before = day.journal.size();
            const int64 nextPast = TickPastBudgetNs();
            if (day.journal.size() < std::size_t(kCount)) {
                EXPECT_GE(nextPast, 0);
                EXPECT_LE(nextPast, int64(std::max(c.slowNs, kQuickNs)));
            }
            ASSERT_GT(day.journal.size(), before);
        }
        // A frame that finishes the pass may begin the next day's.
        day.journal.resize(kCount);
        EXPECT_EQ(day.journal, day.expected) << "each agent once, in order";
        sim->RemoveAllAgents();
    }
}

TEST_F(SimulatorTest, SlowAgentsOfTheNextIntervalAreCheckedFromTheirFirstMessage) {
    // Quick day agents let the stretch between clock readings grow to its longest; on Monday 3
    // January the week pass follows the day pass in the same tick, and its agents take 1 ms each.
    // The clock is read before every week message, so each tick still ends within one week
    // message of its budget.
    constexpr int kQuick = 1200;
    constexpr int kSlow = 40;
    constexpr uint64 kQuickNs = 300;
    constexpr uint64 kSlowNs = 1000000;
    std::vector<cJNAutoRefCount<Recorder>> agents;
    std::vector<uint64> readsBeforeWeek;
    uint64 readsAfterLast = 0;
    for (int i = 0; i < kQuick + kSlow; ++i) {
        const bool slow = i >= kQuick;
        agents.push_back(Agent(slow ? kVX9IntervalWeek : kVX9IntervalDay, std::to_string(i).c_str()));
        agents.back()->onMessage = [this, slow, &readsBeforeWeek, &readsAfterLast](const Received&) {
            if (slow)
                readsBeforeWeek.push_back(clock.Reads() - readsAfterLast);
            clock.AdvanceNs(slow ? kSlowNs : kQuickNs);
            readsAfterLast = clock.Reads();
            return true;
        };
    }
    bool weekBeganAfterDay = false;
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        clock.AdvanceMs(100);
        const std::size_t before = readsBeforeWeek.size();
        const uint32 day = Day();
        const int64 past = TickPastBudgetNs();
        weekBeganAfterDay = weekBeganAfterDay || (before == 0 && !readsBeforeWeek.empty() && Day() > day);
        EXPECT_LE(past, int64(kSlowNs)) << "at most one week message past the budget";
    }
    EXPECT_TRUE(weekBeganAfterDay) << "the day pass and the week pass shared a tick";
    ASSERT_EQ(readsBeforeWeek.size(), std::size_t(kSlow)) << "the week pass ran to its end";
    for (std::size_t i = 0; i < readsBeforeWeek.size(); ++i)
        EXPECT_GT(readsBeforeWeek[i], 0u) << "week message " << i << " went unchecked";
}

TEST_F(SimulatorTest, CheatsRefuseNonsenseAndTheStoredFormComesBack) {
    EXPECT_FALSE(sim->DoCheatCode(cVX9Simulator::kCheatSetTargetFrameRate, cJNString("RTQ 0")));
    EXPECT_FALSE(sim->DoCheatCode(cVX9Simulator::kCheatSetTargetFrameRate, cJNString("RTQ -4")));
    EXPECT_TRUE(sim->DoCheatCode(cVX9Simulator::kCheatSetTargetFrameRate, cJNString("RTQ 40")));
    EXPECT_EQ(sim->GetTargetFrameRate(), 40);
    EXPECT_FALSE(sim->DoCheatCode(cVX9Simulator::kCheatSetDate, cJNString("DayMark 2")));
    EXPECT_FALSE(sim->DoCheatCode(cVX9Simulator::kCheatSetDate, cJNString("DayMark 2 30")));
    EXPECT_FALSE(sim->DoCheatCode(cVX9Simulator::kCheatSetDate, cJNString("DayMark 13 1 2001")));
    EXPECT_TRUE(sim->DoCheatCode(cVX9Simulator::kCheatSetDate, cJNString("DayMark 2 29")));
    EXPECT_EQ(sim->GetSimDateNumber(), cJNDate(2, 29, 2000).DayNumber()) << "the current year";

    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    sim->SetSimTime(77);
    ASSERT_TRUE(sim->Write(*record->AsIKWOStream()));
    record->mBytes[2] = 1; // a file written in the middle of a tick
    record->SeekAbsolute(0);
    cJNAutoRefCount<cVX9Simulator> loaded(new cVX9Simulator);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    EXPECT_EQ(loaded->GetSimDateNumber(), sim->GetSimDateNumber());
    EXPECT_EQ(loaded->GetSimTime(), 77);
    loaded->SetMessageServer(server);
    loaded->Init();
    loaded->HiddenResume();
    clock.AdvanceMs(100);
    loaded->OnTick(0);
    EXPECT_EQ(loaded->GetSimDateNumber(), sim->GetSimDateNumber() + 1) << "the tick guard was cleared on reading";
    loaded->Shutdown();

    record->mBytes[8] = 9; // speed 9
    record->SeekAbsolute(0);
    cJNAutoRefCount<cVX9Simulator> bad(new cVX9Simulator);
    EXPECT_FALSE(bad->Read(*record->AsIKWIStream()));
}

// A record of a later version, a negative pause count or a speed past 3 is refused; a tick budget
// below the least one is raised to it.
TEST_F(SimulatorTest, StoredValuesOutsideWhatThisVersionWritesAreRefused) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    ASSERT_TRUE(sim->Write(*record->AsIKWOStream()));
    const std::vector<uint8> written = record->mBytes;
    ASSERT_EQ(written.size(), 79u);
    const struct {
        const char* what;
        uint32 at;
        uint32 value;
        uint32 bytes;
        bool read;
    } cases[] = {
        {"as written", 0, cVX9Simulator::kStoredVersion, 2, true},
        {"a later version", 0, cVX9Simulator::kStoredVersion + 1, 2, false},
        {"a pause count below 0", 4, 0xFFFFFFFF, 4, false},
        {"speed 4", 8, 4, 4, false},
        {"a tick budget of 0", 16, 0, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record->mBytes = written;
        for (uint32 i = 0; i < c.bytes; ++i)
            record->mBytes[c.at + i] = uint8(c.value >> (8 * i));
        record->SeekAbsolute(0);
        record->ClearError();
        cJNAutoRefCount<cVX9Simulator> loaded(new cVX9Simulator);
        EXPECT_EQ(loaded->Read(*record->AsIKWIStream()), c.read);
        if (c.read)
            EXPECT_GE(loaded->GetTickBudget(), cVX9Simulator::kMinimumTickBudgetMs);
    }
}

// Records before version 4 hold an old timer record between the last interval pair and the date; it
// is read and dropped, and the date after it is taken.
TEST_F(SimulatorTest, AVersionThreeRecordSkipsItsOldTimer) {
    ASSERT_TRUE(sim->DoCheatCode(cVX9Simulator::kCheatSetDate, cJNString("DayMark 7 4")));
    sim->SetSimTime(5);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    ASSERT_TRUE(sim->Write(*record->AsIKWOStream()));
    std::vector<uint8>& b = record->mBytes;
    ASSERT_EQ(b.size(), 79u) << "20 bytes of header, 11 interval pairs of 5, the date";
    b[0] = 3;
    const uint8 oldTimer[10] = {2, 1, 2, 3, 4, 5, 6, 7, 8, 1};
    b.insert(b.begin() + 75, oldTimer, oldTimer + sizeof oldTimer);
    record->SeekAbsolute(0);
    cJNAutoRefCount<cVX9Simulator> loaded(new cVX9Simulator);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    EXPECT_EQ(loaded->GetSimDateNumber(), cJNDate(7, 4, 2000).DayNumber());
    EXPECT_EQ(loaded->GetSimTime(), 5);

    // Cut inside the old timer: the read fails.
    b.resize(80);
    record->SeekAbsolute(0);
    record->ClearError();
    cJNAutoRefCount<cVX9Simulator> cut(new cVX9Simulator);
    EXPECT_FALSE(cut->Read(*record->AsIKWIStream()));
}

namespace {

// A vehicle manager that says whether the player drives.
class FakeVehicles final : public cJNUnknown, public cIVX9DrivingModeSource {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVX9DrivingModeSourceIID) {
            *out = static_cast<cIVX9DrivingModeSource*>(this);
            AddRef();
            return true;
        }
        return cJNUnknown::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool IsDrivingMode() const override { return driving; }
    bool driving = false;
};

// An application host with its debug functions on.
class DebugHost final : public cIVX9CityHost {
public:
    bool GetDebugFunctionalityEnabled() override { return true; }
    cIKWPersistDBSegment* GetObliteratedCitySegment() override { return nullptr; }
    bool RunMessageServer2Pump(uint32, uint32, uint32) override { return true; }
};

} // namespace

TEST_F(SimulatorTest, SpeedChangesSetTheFrameRateTheDayLengthAndTheAnimationSpeed) {
    const float factors[5] = {0.0f, 1.0f, 1.5f, 2.0f, 0.75f};
    sim->SetTimeDilationFactors(factors);
    struct Case {
        int32 speed;
        uint32 budget;
        float dilation;
    } cases[] = {{0, 1000 / 30, 1.0f}, {1, 1000 / 20, 1.5f}, {2, 1000 / 15, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ASSERT_TRUE(sim->SetSimSpeed(c.speed));
        Frame(0);
        EXPECT_EQ(sim->GetTickBudget(), c.budget);
        EXPECT_EQ(sim->GetAnimationTimeDilation(), c.dilation);
    }
    Deliver();
    ASSERT_GE(posted->Count(kVX9MsgSimulatorSpeedSet), 3u);
    EXPECT_EQ(posted->received.back().type == kVX9MsgSimulatorSpeedSet ? posted->received.back().data1 : 99u, 2u);

    // Paused, the budget is that of 30 frames a second and animations stop; driving a vehicle
    // runs them at the emergency factor, as an emergency does.
    sim->Pause();
    Frame(0);
    EXPECT_EQ(sim->GetTickBudget(), 1000u / 30);
    EXPECT_EQ(sim->GetAnimationTimeDilation(), 0.0f);
    cJNAutoRefCount<FakeVehicles> vehicles(new FakeVehicles);
    auto* saved = QP::spVehicleManager;
    QP::spVehicleManager = reinterpret_cast<decltype(QP::spVehicleManager)>(static_cast<cIKWUnknown*>(
        static_cast<cIVX9DrivingModeSource*>(vehicles.get())));
    vehicles->driving = true;
    EXPECT_EQ(sim->GetAnimationTimeDilation(), 0.75f);
    vehicles->driving = false;
    EXPECT_EQ(sim->GetAnimationTimeDilation(), 0.0f);
    QP::spVehicleManager = saved;
    sim->Resume();
    sim->EmergencyPause();
    EXPECT_EQ(sim->GetAnimationTimeDilation(), 0.75f);
    sim->EmergencyResume();
}

TEST_F(SimulatorTest, ScriptsReadTheDateAndCheatsComeThroughTheCheatManager) {
    Frame(); // 2 January 2000, a Sunday
    cJNAutoRefCount<cKWCommandParameterSet> in(new cKWCommandParameterSet), out(new cKWCommandParameterSet);
    for (const char* word : {"Year", "month", "DAY OF MONTH", "day of week", "day of year", "number"}) {
        cJNVariant value;
        value.SetValString(cJNString(word));
        in->AppendParameter(value);
    }
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(cVX9Simulator::kGetSimulationDateCommand);
    message->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
    message->SetVoid2(static_cast<cIKWCommandParameterSet*>(out.get()));
    server->MessageSend(message);
    const uint32 expected[] = {2000, 1, 2, 7, 2, cJNDate(1, 2, 2000).DayNumber()};
    for (uint32 i = 0; i < 6; ++i) {
        uint32 value = 0;
        ASSERT_NE(out->GetParameter(i), nullptr) << i;
        EXPECT_TRUE(out->GetParameter(i)->GetValUint32(value));
        EXPECT_EQ(value, expected[i]) << i;
    }
    // A word that names nothing ends the answer there.
    in->SetParameterCount(0);
    out->SetParameterCount(0);
    for (const char* word : {"year", "colour", "month"}) {
        cJNVariant value;
        value.SetValString(cJNString(word));
        in->AppendParameter(value);
    }
    server->MessageSend(message);
    EXPECT_NE(out->GetParameter(0), nullptr);
    EXPECT_EQ(out->GetParameter(2), nullptr);

    // Cheats typed by the player: the date code exists only with the debug functions on.
    cJNAutoRefCount<cKWCheatCodeManager> cheats(new cKWCheatCodeManager);
    auto* savedCCM = QP::spCCM;
    QP::spCCM = cheats;
    DebugHost host;
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        VX9SetCityHost(debug ? &host : nullptr);
        cJNAutoRefCount<cVX9Simulator> other(new cVX9Simulator);
        other->SetMessageServer(server);
        other->Init();
        uint32 id = 0;
        EXPECT_TRUE(cheats->DoDefaultCheatCodeProcessing(cJNString("RTQ 0"), id));
        EXPECT_EQ(other->GetTargetFrameRate(), 30) << "a rate of 0 is refused";
        EXPECT_TRUE(cheats->DoDefaultCheatCodeProcessing(cJNString("RTQ 45"), id));
        EXPECT_EQ(other->GetTargetFrameRate(), 45);
        cheats->DoDefaultCheatCodeProcessing(cJNString("DayMark 3 5 2004"), id);
        EXPECT_EQ(other->GetSimDateNumber(), debug ? cJNDate(3, 5, 2004).DayNumber() : cJNDate(1, 1, 2000).DayNumber());
        other->Shutdown();
        EXPECT_FALSE(cheats->DoDefaultCheatCodeProcessing(cJNString("RTQ 45"), id)) << "unregistered at Shutdown";
    }
    VX9SetCityHost(nullptr);
    QP::spCCM = savedCCM;
}

TEST_F(SimulatorTest, AgentsMayAddAndRemoveAgentsWhileTheyAreServed) {
    std::vector<std::string> journal;
    auto first = Agent(kVX9IntervalDay, "first", &journal);
    auto second = Agent(kVX9IntervalDay, "second", &journal);
    auto third = Agent(kVX9IntervalDay, "third", &journal);
    cJNAutoRefCount<Recorder> late(new Recorder("late", &journal));
    // The first removes the second and itself and brings in a new agent; the third goes on.
    first->onMessage = [&](const Received&) {
        sim->RemoveAgent(second);
        sim->RemoveAgent(first, kVX9IntervalDay);
        sim->AddAgent(late, kVX9IntervalDay, cJNString("late"), 3);
        return true;
    };
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "third", "late"}));
    journal.clear();
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"third", "late"}));
    EXPECT_FALSE(sim->RemoveAgent(second, kVX9IntervalDay)) << "already gone";
    EXPECT_FALSE(sim->RemoveAgent(third, 11));

    // Registering a target twice in one interval keeps one entry; in two intervals, two, and
    // RemoveAgent(target) takes both.
    sim->AddAgent(third, kVX9IntervalDay, cJNString("third"), 3);
    sim->AddAgent(third, kVX9IntervalMonth, cJNString("third"), 3);
    journal.clear();
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"third", "late"}));
    EXPECT_TRUE(sim->RemoveAgent(third));
    EXPECT_FALSE(sim->RemoveAgent(third, kVX9IntervalMonth));

    // An agent that removes itself, comes back and then removes the agent after it has had its
    // turn: back in its old place, it is not served again in the same pass.
    sim->RemoveAllAgents();
    journal.clear();
    auto again = Agent(kVX9IntervalDay, "again", &journal);
    auto between = Agent(kVX9IntervalDay, "between", &journal);
    bool once = true;
    again->onMessage = [&](const Received&) {
        if (once) {
            once = false;
            sim->RemoveAgent(again, kVX9IntervalDay);
            sim->AddAgent(again, kVX9IntervalDay, cJNString("again"), 3);
            sim->RemoveAgent(between, kVX9IntervalDay);
        }
        return true;
    };
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"again"}));
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"again", "again"})) << "and is served the next day";
}

// Emptying the sets from inside an agent, from a day pass and from the continuous set: nobody
// after it is served, and the removed agents (held by the scheduler alone) live until the tick ends.
TEST_F(SimulatorTest, AnAgentMayEmptyEverySetWhileItIsServed) {
    for (const int32 interval : {int32(kVX9IntervalDay), int32(kVX9IntervalContinuous)}) {
        SCOPED_TRACE(interval);
        std::vector<std::string> journal;
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> alive = token;
        bool aliveAfterRemoval = false;
        {
            cJNAutoRefCount<Recorder> clearer = Agent(interval, "clearer", &journal);
            auto after = Agent(interval, "after", &journal);
            Agent(kVX9IntervalMonth, "month", &journal);
            Recorder* raw = clearer.get();
            raw->onMessage = [this, &alive, &aliveAfterRemoval, token](const Received&) {
                EXPECT_TRUE(sim->RemoveAllAgents());
                EXPECT_TRUE(sim->RemoveAllAgents(11)) << "an interval beyond the sets changes nothing";
                aliveAfterRemoval = !alive.expired();
                return true;
            };
            token.reset();
        }
        Frame();
        EXPECT_EQ(journal, (std::vector<std::string>{"clearer"}));
        EXPECT_TRUE(aliveAfterRemoval);
        EXPECT_TRUE(alive.expired()) << "released once the tick is over";
        journal.clear();
        Frame();
        Frame();
        EXPECT_TRUE(journal.empty());
        std::vector<cJNString> names;
        sim->EnumerateAgentsByName(names);
        EXPECT_TRUE(names.empty());
    }
}

TEST_F(SimulatorTest, AgentsAreEnabledByNameWhateverItsCase) {
    auto day = Agent(kVX9IntervalDay, "Traffic");
    auto month = Agent(kVX9IntervalMonth, "traffic");
    EXPECT_TRUE(sim->GetAgentEnabled(cJNString("TRAFFIC")));
    EXPECT_FALSE(sim->GetAgentEnabled(cJNString("Traffi")));
    EXPECT_FALSE(sim->GetAgentEnabled(cJNString("Traffics")));
    sim->SetAgentEnabled(cJNString("tRAFFIC"), false);
    EXPECT_FALSE(sim->GetAgentEnabled(cJNString("Traffic"))) << "every entry of the name, in every interval";
    Frame();
    EXPECT_EQ(day->Count(kVX9MsgSimulatorAgentBase + kVX9IntervalDay), 0u);
    sim->SetAgentEnabled(cJNString("traffic"), true);
    EXPECT_TRUE(sim->GetAgentEnabled(cJNString("Traffic")));
}

TEST_F(SimulatorTest, RemovedAgentsLiveUntilTheTickEndsAndKeptMessagesAreNotReused) {
    // Held by the scheduler alone; it removes itself, then goes on using its own members (the
    // callback object below is one of them). The token goes with the agent.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> alive = token;
    bool aliveAfterRemoval = false;
    {
        cJNAutoRefCount<Recorder> agent = Agent(kVX9IntervalDay, "self-removing");
        Recorder* raw = agent.get();
        raw->onMessage = [this, raw, &alive, &aliveAfterRemoval, token](const Received&) {
            EXPECT_TRUE(sim->RemoveAgent(raw));
            aliveAfterRemoval = !alive.expired() && *token == 0;
            return true;
        };
        token.reset();
    }
    ASSERT_FALSE(alive.expired()) << "the scheduler holds the agent";
    Frame();
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_TRUE(alive.expired()) << "released once the tick is over";

    // An agent that keeps the message it was sent finds it as it was; the next agent gets another.
    struct Keeper final : cJNUnknown, cIKWMessageTarget2 {
        bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
        uint32 AddRef() override { return cJNUnknown::AddRef(); }
        uint32 Release() override { return cJNUnknown::Release(); }
        bool DoMessage(cIKWMessage2* message) override {
            if (!kept)
                kept = message;
            else
                after = message;
            return true;
        }
        cJNAutoRefCount<cIKWMessage2> kept;
        cIKWMessage2* after = nullptr;
    };
    cJNAutoRefCount<Keeper> keeper(new Keeper);
    auto next = Agent(kVX9IntervalDay, "next");
    sim->AddAgent(keeper, kVX9IntervalDay, cJNString("keeper"), 3);
    Frame();
    ASSERT_TRUE(keeper->kept);
    const uint32 day = sim->GetSimDateNumber();
    Frame();
    EXPECT_NE(keeper->after, keeper->kept.get()) << "a message an agent keeps is not sent again";
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    ASSERT_TRUE(keeper->kept->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam()));
    EXPECT_EQ(standard->GetType(), kVX9MsgSimulatorAgentBase + kVX9IntervalDay);
    EXPECT_EQ(standard->GetData1(), day) << "the kept message still tells its own day";
    EXPECT_EQ(next->Count(kVX9MsgSimulatorAgentBase + kVX9IntervalDay), 2u);
}

TEST_F(SimulatorTest, EachAgentIsSentTheIntervalsMessageWhateverTheAgentBeforeItDidToIt) {
    // Agents that read the message through the interface they are handed, without a reference of
    // their own (the scheduler then sends the same message on); the first of them changes it,
    // keeps it or moves the live date, in a different way each frame.
    struct Reader final : cJNUnknown, cIKWMessageTarget2 {
        bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
        uint32 AddRef() override { return cJNUnknown::AddRef(); }
        uint32 Release() override { return cJNUnknown::Release(); }
        bool DoMessage(cIKWMessage2* message) override {
            auto* standard = dynamic_cast<cIKWMessage2Standard*>(message);
            seen.push_back({message->GetType(), standard->GetData1(), standard->GetData2(), standard->GetData3()});
            bare.push_back(!standard->GetHasData4() && !standard->GetHasString() && !standard->GetHasIKWUnknown() &&
                           !standard->GetHasExtra());
            messages.push_back(message);
            if (change)
                change(*standard);
            return true;
        }
        std::vector<Received> seen;
        std::vector<bool> bare; // no fourth word, string, object or extra
        std::vector<const cIKWMessage2*> messages;
        std::function<void(cIKWMessage2Standard&)> change;
    };
    std::vector<cJNAutoRefCount<Reader>> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back(new Reader);
        sim->AddAgent(readers.back(), kVX9IntervalDay, cJNString("reader"), 3);
    }
    int marker = 0;
    cJNAutoRefCount<cIKWMessage2Standard> kept;
    struct Case {
        const char* what;
        std::function<void(cIKWMessage2Standard&)> change;
        bool fresh = false; // what it leaves is not the scheduler's to refill: the next agent gets another
    } cases[] = {
        {"type", [](cIKWMessage2Standard& m) { m.SetType(1); }},
        {"data 1", [](cIKWMessage2Standard& m) { m.SetData1(2); }},
        {"data 1 as a pointer", [&](cIKWMessage2Standard& m) { m.SetVoid1(&marker); }},
        {"data 2", [](cIKWMessage2Standard& m) { m.SetData2(3); }},
        {"data 2 as a pointer", [&](cIKWMessage2Standard& m) { m.SetVoid2(&marker); }},
        {"data 3", [](cIKWMessage2Standard& m) { m.SetData3(4); }},
        {"data 3 as a pointer", [&](cIKWMessage2Standard& m) { m.SetVoid3(&marker); }},
        {"the live date", [this](cIKWMessage2Standard&) { sim->GetSimDate()->Set(sim->GetSimDateNumber() + 10); }},
        {"data 4", [](cIKWMessage2Standard& m) { m.SetData4(5); }, true},
        {"data 4 as a pointer", [&](cIKWMessage2Standard& m) { m.SetVoid4(&marker); }, true},
        {"a string",
         [](cIKWMessage2Standard& m) {
             cJNAutoRefCount<cJNString> text(new cJNString("left behind"));
             m.SetString(text.get());
         },
         true},
        {"an object",
         [](cIKWMessage2Standard& m) {
             cJNAutoRefCount<Recorder> object(new Recorder("left behind"));
             m.SetIKWUnknown(static_cast<cIKWMessageTarget2*>(object.get()));
         },
         true},
        // Last: the message kept stays kept.
        {"a reference kept", [&](cIKWMessage2Standard& m) { kept = &m; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        readers[0]->change = c.change;
        for (auto& reader : readers) {
            reader->seen.clear();
            reader->messages.clear();
            reader->bare.clear();
        }
        Frame();
        ASSERT_EQ(readers[0]->seen.size(), 1u);
        const Received first = readers[0]->seen[0];
        EXPECT_EQ(first.type, kVX9MsgSimulatorAgentBase + kVX9IntervalDay);
        EXPECT_EQ(first.data2, 0u);
        for (std::size_t i = 1; i < readers.size(); ++i) {
            ASSERT_EQ(readers[i]->seen.size(), 1u);
            const Received r = readers[i]->seen[0];
            EXPECT_EQ(r.type, first.type);
            EXPECT_EQ(r.data1, sim->GetSimDateNumber()) << "the date as it is now";
            EXPECT_EQ(r.data2, first.data2);
            EXPECT_EQ(r.data3, first.data3);
            EXPECT_TRUE(readers[i]->bare[0]) << "nothing another agent left in its message";
            EXPECT_EQ(readers[i]->messages[0] != readers[0]->messages[0], kept.get() != nullptr || c.fresh)
                << "a message kept is not sent again; one nobody holds is";
        }
        if (kept)
            EXPECT_EQ(kept->GetData1(), first.data1) << "the kept message still tells its own day";
    }
}

TEST_F(SimulatorTest, TheStartDateAndTheLiveDateObject) {
    cKWDate start(7, 4, 1999);
    sim->GetSimStartDate(start);
    EXPECT_EQ(start.DayNumber(), cJNDate(1, 1, 2000).DayNumber());

    cIKWDate* live = sim->GetSimDate();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live, sim->GetSimDate()) << "the same object every time";
    Frame();
    Frame();
    EXPECT_EQ(live->DayNumber(), cJNDate(1, 3, 2000).DayNumber()) << "the object follows the date";
    // A caller that takes and gives back a reference leaves the scheduler's date alone.
    live->AddRef();
    live->Release();
    Frame();
    EXPECT_EQ(sim->GetSimDate()->DayNumber(), cJNDate(1, 4, 2000).DayNumber());
    int32 year = 0, weekDay = 0;
    sim->GetSimDate(&year, nullptr, nullptr, nullptr, &weekDay);
    EXPECT_EQ(year, 2000);
    EXPECT_EQ(weekDay, 2) << "4 January 2000 is a Tuesday";
}

TEST_F(SimulatorTest, AShutdownTakesAwayOnlyTheCheatCodesItsOwnInitAdded) {
    cJNAutoRefCount<cKWCheatCodeManager> cheats(new cKWCheatCodeManager);
    auto* savedCCM = QP::spCCM;
    QP::spCCM = cheats;
    cJNAutoRefCount<cVX9Simulator> first(new cVX9Simulator), second(new cVX9Simulator);
    first->SetMessageServer(server);
    second->SetMessageServer(server);
    first->Init();
    second->Init(); // "RTQ" is taken already: the manager refuses the second registration
    second->Shutdown();
    uint32 id = 0;
    EXPECT_TRUE(cheats->DoDefaultCheatCodeProcessing(cJNString("RTQ 45"), id))
        << "the first scheduler's code outlives the second scheduler";
    EXPECT_EQ(first->GetTargetFrameRate(), 45);
    first->Shutdown();
    EXPECT_FALSE(cheats->DoDefaultCheatCodeProcessing(cJNString("RTQ 40"), id));
    QP::spCCM = savedCCM;
}

// The end of an emergency resumes the player's pause first, then reports the emergency over, so a
// listener that sees the emergency end finds the simulation already running.
TEST_F(SimulatorTest, EmergencyResumePostsTheResumeBeforeTheEmergencyEnd) {
    sim->EmergencyPause();
    Deliver();
    posted->received.clear();
    sim->EmergencyResume();
    Deliver();
    std::vector<std::pair<uint32, uint32>> messages;
    for (const Received& r : posted->received)
        if (r.type == kVX9MsgSimulatorPause || r.type == kVX9MsgSimulatorEmergencyPause)
            messages.emplace_back(r.type, r.data1);
    EXPECT_EQ(messages, (std::vector<std::pair<uint32, uint32>>{{kVX9MsgSimulatorPause, 0},
                                                                 {kVX9MsgSimulatorEmergencyPause, 0}}));
    EXPECT_FALSE(sim->IsAnyPaused());
}

// Emergencies nest with the player's own pause and with the hidden pause in any order: once the
// emergencies are over the simulation is as the player left it, and a save taken at any step holds
// the player's pause alone (no emergency is saved), so the loaded city needs as many resumes as
// the player's pause did at that step.
TEST_F(SimulatorTest, EmergenciesGiveBackOnlyTheirOwnPausesAndSaveNone) {
    struct Case {
        const char* steps; // P/R the player's pause and resume, E/e an emergency's, H/h hidden
        const char* resumesAfterLoad;
        bool pausedAtEnd;
    } cases[] = {
        {"PEEee", "11111", true}, // the player's pause outlives two nested emergencies
        {"PERe", "1111", true},   // the player's resume is refused while the emergency holds
        {"EPRe", "0111", true},   // a pause the player took during the emergency stays
        {"EERee", "00000", false},
        {"HEhe", "0000", false},  // an emergency during a hidden pause
        {"EHeh", "0000", false},
        {"PEPeRR", "112210", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        cJNAutoRefCount<cVX9Simulator> live(new cVX9Simulator);
        live->SetMessageServer(server);
        live->Init();
        live->HiddenResume();
        std::string resumes;
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'P': live->Pause(); break;
            case 'R': live->Resume(); break;
            case 'E': live->EmergencyPause(); break;
            case 'e': live->EmergencyResume(); break;
            case 'H': live->HiddenPause(); break;
            case 'h': live->HiddenResume(); break;
            }
            cJNAutoRefCount<cRamRecord> record(new cRamRecord);
            ASSERT_TRUE(live->Write(*record->AsIKWOStream()));
            record->SeekAbsolute(0);
            cJNAutoRefCount<cVX9Simulator> loaded(new cVX9Simulator);
            ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
            int count = 0;
            for (; loaded->IsPaused() && count < 9; ++count)
                loaded->Resume();
            resumes += char('0' + count);
        }
        EXPECT_EQ(resumes, c.resumesAfterLoad);
        EXPECT_EQ(live->IsPaused(), c.pausedAtEnd);
        EXPECT_FALSE(live->IsEmergencyPaused());
        EXPECT_FALSE(live->IsHiddenPaused());
        EXPECT_TRUE(live->SetSimSpeed(1)) << "the speed is unlocked";
        live->Resume();
        EXPECT_FALSE(live->IsPaused()) << "one resume of the player's lifts the player's pause";
        live->Shutdown();
    }
}

// A city loaded while an emergency runs: the emergency still holds the simulation, and at its end
// the loaded city is as it was saved, paused or running.
TEST_F(SimulatorTest, ACityLoadedDuringAnEmergencyStaysHeldAndKeepsItsOwnPause) {
    for (const bool savedPaused : {false, true}) {
        SCOPED_TRACE(savedPaused ? "saved paused" : "saved running");
        cJNAutoRefCount<cVX9Simulator> saver(new cVX9Simulator);
        if (savedPaused)
            saver->Pause();
        cJNAutoRefCount<cRamRecord> record(new cRamRecord);
        ASSERT_TRUE(saver->Write(*record->AsIKWOStream()));
        record->SeekAbsolute(0);

        cJNAutoRefCount<cVX9Simulator> live(new cVX9Simulator);
        live->SetMessageServer(server);
        live->Init();
        live->HiddenResume();
        live->EmergencyPause();
        ASSERT_TRUE(live->Read(*record->AsIKWIStream()));
        EXPECT_TRUE(live->IsPaused()) << "the emergency's pause holds on";
        live->EmergencyResume();
        EXPECT_EQ(live->IsPaused(), savedPaused);
        live->Resume();
        EXPECT_FALSE(live->IsPaused());
        live->Shutdown();
    }
}
