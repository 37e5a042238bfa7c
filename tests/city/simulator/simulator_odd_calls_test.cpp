// The scheduler given calls a caller should not make, or makes in an unusual order: intervals
// outside the table, agents at the two intervals that are never served, agents enabled by name
// before the city's establishment changes, and a new city started twice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "city/simulator/city_clock_fixture.h"
#include "city/simulator/vx9_simulator.h"
#include "persist/ram_record.h"
#include "util/system/time/jn_date.h"
#include "util/text/jn_string.h"
#include "scoped_locale.h"

using namespace citytest;

namespace {

class SchedulerOddCallsTest : public CityClockTest {
protected:
    SchedulerOddCallsTest() : sim(new cVX9Simulator) {
        sim->SetMessageServer(server);
        sim->Init();
        sim->HiddenResume();
        sim->SetSimSpeed(2); // 100 ms a day
    }
    ~SchedulerOddCallsTest() override { sim->Shutdown(); }
    void Frame(uint64 ms = 100) {
        clock.AdvanceMs(ms);
        sim->OnTick(0);
    }
    uint32 Names() const {
        std::vector<cJNString> names;
        sim->EnumerateAgentsByName(names);
        return uint32(names.size());
    }
    cJNAutoRefCount<cVX9Simulator> sim;
};

} // namespace

TEST_F(SchedulerOddCallsTest, IntervalsOutsideTheTableChangeNothing) {
    cJNAutoRefCount<Recorder> agent(new Recorder("stray"));
    for (int32 interval : {-1, -2147483647 - 1, 11, 1000}) {
        SCOPED_TRACE(interval);
        EXPECT_TRUE(sim->AddAgent(agent, interval, cJNString("stray"), 3));
        EXPECT_EQ(Names(), 0u);
        EXPECT_FALSE(sim->RemoveAgent(agent, interval));
        EXPECT_TRUE(sim->RemoveAllAgents(interval));
    }
    EXPECT_FALSE(sim->RemoveAgent(agent)) << "it was never registered";
    const uint32 before = sim->GetSimDateNumber();
    Frame();
    Frame();
    EXPECT_EQ(sim->GetSimDateNumber(), before + 2);
    EXPECT_TRUE(agent->received.empty());
}

TEST_F(SchedulerOddCallsTest, AgentsAtTheUnservedIntervalsGetNothingAndHoldNothingUp) {
    cJNAutoRefCount<Recorder> eight(new Recorder("eight")), nine(new Recorder("nine"));
    eight->answer = false;
    nine->answer = false;
    sim->AddAgent(eight, 8, cJNString("eight"), 3);
    sim->AddAgent(nine, 9, cJNString("nine"), 3);
    EXPECT_EQ(Names(), 2u);
    const uint32 before = sim->GetSimDateNumber();
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(sim->GetSimDateNumber(), before + 10);
    EXPECT_TRUE(eight->received.empty());
    EXPECT_TRUE(nine->received.empty());
    EXPECT_TRUE(sim->RemoveAgent(eight));
    EXPECT_TRUE(sim->RemoveAgent(nine, 9));
}

TEST_F(SchedulerOddCallsTest, AgentNamesWithAnIUnderATurkishLocale) {
    // There the C library pairs I with a dotless i and i with a dotted I, neither of them a byte.
    ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.Active())
        GTEST_SKIP() << turkish.Missing();
    cJNAutoRefCount<Recorder> traffic(new Recorder("Traffic"));
    sim->AddAgent(traffic, kVX9IntervalDay, cJNString("Traffic"), kVX9AgentBeforeEstablished);
    EXPECT_TRUE(sim->GetAgentEnabled(cJNString("TRAFFIC")));
    sim->SetAgentEnabled(cJNString("TRAFFIC"), false);
    EXPECT_FALSE(sim->GetAgentEnabled(cJNString("traffic")));
    EXPECT_TRUE(sim->RemoveAgent(traffic));
}

TEST_F(SchedulerOddCallsTest, EstablishmentDecidesWhichAgentsRunAndOverridesEnablingByName) {
    cJNAutoRefCount<Recorder> before(new Recorder("Before")), after(new Recorder("After"));
    sim->AddAgent(before, kVX9IntervalDay, cJNString("Before"), kVX9AgentBeforeEstablished);
    sim->AddAgent(after, kVX9IntervalDay, cJNString("After"), kVX9AgentWhenEstablished);
    EXPECT_TRUE(sim->GetAgentEnabled(cJNString("before")));
    EXPECT_FALSE(sim->GetAgentEnabled(cJNString("AFTER")));
    Frame();
    EXPECT_EQ(before->Count(kVX9MsgSimulatorDay), 1u);
    EXPECT_EQ(after->Count(kVX9MsgSimulatorDay), 0u);

    sim->SetAgentEnabled(cJNString("after"), true);
    sim->SetCityEstablished(false); // unchanged: the name's enabling stays
    Frame();
    EXPECT_EQ(after->Count(kVX9MsgSimulatorDay), 1u);

    sim->SetAgentEnabled(cJNString("before"), true);
    sim->SetCityEstablished(true);
    Frame();
    EXPECT_EQ(before->Count(kVX9MsgSimulatorDay), 2u) << "disabled once the city is established";
    EXPECT_EQ(after->Count(kVX9MsgSimulatorDay), 2u);
    EXPECT_FALSE(sim->GetAgentEnabled(cJNString("Before")));
    EXPECT_FALSE(sim->GetAgentEnabled(cJNString("nobody")));
}

TEST_F(SchedulerOddCallsTest, ASecondInitLeavesTheRunningSchedulerAlone) {
    EXPECT_TRUE(sim->Init());
    EXPECT_FALSE(sim->IsHiddenPaused()) << "a second Init must not hide-pause a running city";
    const uint32 before = sim->GetSimDateNumber();
    Frame();
    EXPECT_EQ(sim->GetSimDateNumber(), before + 1);

    // Shut down and started again, it waits for the city once more, from the start date.
    sim->Shutdown();
    EXPECT_EQ(sim->GetSimDateNumber(), cJNDate(1, 1, 2000).DayNumber());
    sim->Init();
    EXPECT_TRUE(sim->IsHiddenPaused());
    EXPECT_TRUE(sim->IsAnyPaused());
    sim->HiddenResume();
    EXPECT_FALSE(sim->IsAnyPaused());
}

// A month agent that takes forty frames over its pass lets the days of February go on, and holds
// the date on 29 February until it is done, so that March does not begin over an unfinished February.
TEST_F(SchedulerOddCallsTest, AnUnfinishedMonthPassHoldsOnlyTheFirstOfTheNextMonth) {
    cJNAutoRefCount<Recorder> month(new Recorder("month"));
    std::vector<uint32> dates;
    month->onMessage = [&](const Received& r) {
        dates.push_back(r.data1);
        clock.AdvanceMs(70); // the tick's whole budget
        return dates.size() >= 40 || cJNDate(r.data1).Month() != 2;
    };
    sim->AddAgent(month, kVX9IntervalMonth, cJNString("month"), 3);
    const uint32 february = cJNDate(2, 1, 2000).DayNumber(), leap = cJNDate(2, 29, 2000).DayNumber();
    for (int i = 0; i < 120 && dates.size() < 41; ++i)
        Frame();
    ASSERT_EQ(dates.size(), 41u);
    EXPECT_EQ(dates.front(), february);
    for (std::size_t i = 1; i < 40; ++i) {
        ASSERT_GE(dates[i], dates[i - 1]) << i;
        ASSERT_LE(dates[i], leap) << "March began over an unfinished February, message " << i;
    }
    EXPECT_EQ(dates[39], leap) << "the days went on during the pass";
    EXPECT_EQ(dates[40], cJNDate(3, 1, 2000).DayNumber()) << "March began once it was done";
}

// Idle agents are offered a third of the budget at most, and no more than the budget has left.
TEST_F(SchedulerOddCallsTest, IdleSlicesAreAThirdOfTheBudgetOrWhatIsLeft) {
    cJNAutoRefCount<Recorder> first(new Recorder("first")), second(new Recorder("second"));
    first->onMessage = [&](const Received&) {
        clock.AdvanceMs(40);
        return true;
    };
    sim->AddAgent(first, kVX9IntervalIdle, cJNString("first"), 3);
    sim->AddAgent(second, kVX9IntervalIdle, cJNString("second"), 3);
    Frame(10); // budget 1000 / 15 - 10 = 56 ms
    ASSERT_EQ(sim->GetTickBudget(), 56u);
    ASSERT_EQ(first->received.size(), 1u);
    EXPECT_EQ(first->received[0].type, kVX9MsgSimulatorIdle);
    EXPECT_EQ(first->received[0].data3, 56u / 3);
    ASSERT_EQ(second->received.size(), 1u);
    EXPECT_EQ(second->received[0].data3, 16u) << "56 - 40 left";
}

// A damaged file may hold any pause count the reader accepts; pausing and resuming such a city
// goes on working.
TEST_F(SchedulerOddCallsTest, AStoredPauseCountAtItsLimitStillPausesAndResumes) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    ASSERT_TRUE(sim->Write(*record->AsIKWOStream()));
    store_le32(record->mBytes.data() + 4, 0x7FFFFFFF);
    record->SeekAbsolute(0);
    cJNAutoRefCount<cVX9Simulator> loaded(new cVX9Simulator);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    EXPECT_TRUE(loaded->IsPaused());
    loaded->Pause();
    EXPECT_TRUE(loaded->IsPaused());
    loaded->Resume();
    EXPECT_TRUE(loaded->IsPaused());

    // An emergency's pause refused at the limit is not given back at its end from the player's.
    loaded->Pause(); // back at the limit
    cJNAutoRefCount<cRamRecord> before(new cRamRecord), after(new cRamRecord);
    ASSERT_TRUE(loaded->Write(*before->AsIKWOStream()));
    loaded->EmergencyPause();
    loaded->EmergencyResume();
    ASSERT_TRUE(loaded->Write(*after->AsIKWOStream()));
    EXPECT_EQ(after->mBytes, before->mBytes);
}

// A stored date at the end of the day numbers still reads, runs and answers its calendar. The
// last day number has no day after it (the next would be 0, no date, which no city loads with):
// the calendar stops there instead of running on into day 0.
TEST_F(SchedulerOddCallsTest, AStoredDateAtTheEndOfTheDayNumbersRuns) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    ASSERT_TRUE(sim->Write(*record->AsIKWOStream()));
    const std::vector<uint8> good = record->mBytes;
    const struct {
        uint32 date;
        uint32 days; // the days that can begin, at most
    } cases[] = {{0xFFFFFFFFu, 0}, {0xFFFFFFF0u, 15}, {0x80000000u, 20}};
    for (const auto [date, days] : cases) {
        SCOPED_TRACE(date);
        record->mBytes = good;
        store_le32(record->mBytes.data() + record->mBytes.size() - 4, date);
        record->SeekAbsolute(0);
        record->ClearError();
        cJNAutoRefCount<cVX9Simulator> loaded(new cVX9Simulator);
        ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
        loaded->SetMessageServer(server);
        loaded->Init();
        loaded->HiddenResume();
        cJNAutoRefCount<Recorder> day(new Recorder("day")), year(new Recorder("year"));
        loaded->AddAgent(day, kVX9IntervalDay, cJNString("day"), 3);
        loaded->AddAgent(year, kVX9IntervalYear, cJNString("year"), 3);
        for (int i = 0; i < 20; ++i) {
            clock.AdvanceMs(5000);
            loaded->OnTick(0);
        }
        int32 y = 0, m = 0, d = 0, doy = 0, wd = 0;
        loaded->GetSimDate(&y, &m, &d, &doy, &wd);
        EXPECT_GE(day->Count(kVX9MsgSimulatorDay), std::min(days, 19u));
        EXPECT_LE(day->Count(kVX9MsgSimulatorDay), days);
        EXPECT_EQ(loaded->GetSimDateNumber(), date + day->Count(kVX9MsgSimulatorDay));
        EXPECT_GE(m, 1);
        EXPECT_LE(m, 12);
        EXPECT_GE(wd, 1);
        EXPECT_LE(wd, 7);
        loaded->Shutdown();
        Deliver();
    }
}

// Idle agents may take themselves and the next idle agent away in their slice, and the agents go
// on being offered slices safely.
TEST_F(SchedulerOddCallsTest, IdleAgentsMayRemoveThemselvesAndTheNextInTheirSlice) {
    std::vector<std::string> journal;
    cJNAutoRefCount<Recorder> second(new Recorder("second", &journal)), third(new Recorder("third", &journal));
    {
        // The first is held by the scheduler alone once this block ends.
        cJNAutoRefCount<Recorder> first(new Recorder("first", &journal));
        Recorder* raw = first.get();
        first->onMessage = [this, raw, &second](const Received&) {
            sim->RemoveAgent(raw);
            sim->RemoveAgent(second, kVX9IntervalIdle);
            return true;
        };
        for (Recorder* agent : {first.get(), second.get(), third.get()})
            sim->AddAgent(agent, kVX9IntervalIdle, cJNString(agent->name.c_str()), 3);
    }
    Frame(10);
    Frame(10);
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "third", "third"}));
}

// An agent that takes itself out and registers again inside its own message has had its turn:
// it is not served a second time in the same period, and it keeps its place among the others.
TEST_F(SchedulerOddCallsTest, AnAgentThatRegistersItselfAgainWhileServedIsNotServedTwice) {
    // A frame each: one day, or (too short for a day to begin) one round of idle slices.
    const struct {
        int32 interval;
        uint64 frameMs;
    } cases[] = {{kVX9IntervalDay, 100}, {kVX9IntervalIdle, 10}};
    for (const auto& c : cases) {
        const int32 interval = c.interval;
        SCOPED_TRACE(interval);
        std::vector<std::string> journal;
        cJNAutoRefCount<Recorder> first(new Recorder("first", &journal)), again(new Recorder("again", &journal)),
            last(new Recorder("last", &journal));
        Recorder* raw = again.get();
        again->onMessage = [this, raw, interval](const Received&) {
            sim->RemoveAgent(raw, interval);
            sim->AddAgent(raw, interval, cJNString("again"), 3);
            return true;
        };
        for (Recorder* agent : {first.get(), again.get(), last.get()})
            sim->AddAgent(agent, interval, cJNString(agent->name.c_str()), 3);
        Frame(c.frameMs);
        Frame(c.frameMs);
        EXPECT_EQ(journal, (std::vector<std::string>{"first", "again", "last", "first", "again", "last"}));
        sim->RemoveAllAgents();
    }
}

// Simulation-begin agents leave their set after their one message; one that takes itself or the
// agent after it out of the set while it is served must neither lose nor repeat anyone's message.
TEST_F(SchedulerOddCallsTest, ABeginAgentMayRemoveItselfOrTheNextWhileItIsServed) {
    for (const bool itself : {true, false}) {
        SCOPED_TRACE(itself);
        cJNAutoRefCount<Recorder> a(new Recorder("a")), b(new Recorder("b"));
        // Agents are served in the order they were registered, wherever the heap put them.
        Recorder* first = a.get();
        Recorder* second = b.get();
        sim->AddAgent(a, kVX9IntervalBegin, cJNString("a"), 3);
        sim->AddAgent(b, kVX9IntervalBegin, cJNString("b"), 3);
        first->onMessage = [&](const Received&) {
            EXPECT_TRUE(sim->RemoveAgent(itself ? first : second, kVX9IntervalBegin));
            return true;
        };
        const uint32 before = sim->GetSimDateNumber();
        Frame();
        Frame();
        EXPECT_EQ(first->Count(kVX9MsgSimulatorAgentBase), 1u);
        EXPECT_EQ(second->Count(kVX9MsgSimulatorAgentBase), itself ? 1u : 0u);
        EXPECT_EQ(Names(), 0u);
        EXPECT_GT(sim->GetSimDateNumber(), before) << "nothing pending holds the date";
    }
}

// A simulation-begin agent that is disabled (registered to run only once the city is established,
// or switched off by name) is passed over: it holds the date, as any pending begin agent does, but
// not the frame. A tick that spun over it for good would hang the game, so a watchdog ends the
// program should the tick not return.
TEST_F(SchedulerOddCallsTest, ADisabledBeginAgentHoldsTheDateButEndsTheTick) {
    cJNAutoRefCount<Recorder> later(new Recorder("later")), off(new Recorder("off"));
    sim->AddAgent(later, kVX9IntervalBegin, cJNString("later"), kVX9AgentWhenEstablished);
    sim->AddAgent(off, kVX9IntervalBegin, cJNString("off"), 3);
    sim->SetAgentEnabled(cJNString("off"), false);
    const uint32 before = sim->GetSimDateNumber();
    auto frames = std::async(std::launch::async, [this] {
        Frame();
        Frame();
    });
    if (frames.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "a tick over disabled simulation-begin agents never returned\n");
        std::abort();
    }
    frames.get();
    EXPECT_EQ(later->received.size() + off->received.size(), 0u);
    EXPECT_EQ(sim->GetSimDateNumber(), before) << "pending begin agents hold the date";
    // The establishment enables both by their flags: each has its one message and goes.
    sim->SetCityEstablished(true);
    Frame();
    EXPECT_EQ(later->Count(kVX9MsgSimulatorAgentBase), 1u);
    EXPECT_EQ(off->Count(kVX9MsgSimulatorAgentBase), 1u);
    Frame();
    EXPECT_GT(sim->GetSimDateNumber(), before);
}

// An agent that shuts the scheduler down from inside its message ends the city's time there: the
// rest of the tick and the next ones deliver nothing and move no date.
TEST_F(SchedulerOddCallsTest, AShutdownFromInsideAnAgentEndsTheTick) {
    cJNAutoRefCount<Recorder> closer(new Recorder("closer")), other(new Recorder("other"));
    closer->onMessage = [&](const Received&) {
        sim->Shutdown();
        return true;
    };
    sim->AddAgent(closer, kVX9IntervalDay, cJNString("closer"), 3);
    sim->AddAgent(other, kVX9IntervalIdle, cJNString("other"), 3);
    Frame();
    Frame();
    EXPECT_EQ(closer->Count(kVX9MsgSimulatorDay), 1u);
    EXPECT_EQ(sim->GetSimDateNumber(), cJNDate(1, 1, 2000).DayNumber());
    EXPECT_EQ(Names(), 0u);
    sim->Init(); // the fixture shuts it down again
}

// A speed chosen inside a tick sets the length of the next day.
TEST_F(SchedulerOddCallsTest, ASpeedChangedInsideATickPacesTheNextDay) {
    cJNAutoRefCount<Recorder> slower(new Recorder("slower"));
    slower->onMessage = [&](const Received&) {
        sim->SetSimSpeed(0);
        return true;
    };
    sim->AddAgent(slower, kVX9IntervalDay, cJNString("slower"), 3);
    const uint32 before = sim->GetSimDateNumber();
    Frame();
    EXPECT_EQ(sim->GetSimDateNumber(), before + 1);
    EXPECT_EQ(sim->GetSimSpeed(), 0);
    Frame(4800);
    EXPECT_EQ(sim->GetSimDateNumber(), before + 1) << "a day now takes 5000 ms";
    Frame(300);
    EXPECT_EQ(sim->GetSimDateNumber(), before + 2);
}
