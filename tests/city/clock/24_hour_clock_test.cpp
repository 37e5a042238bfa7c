#include <gtest/gtest.h>

#include <vector>

#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/city_clock_fixture.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/core/qp_pointers.h"
#include "persist/ram_record.h"
#include "util/text/jn_string.h"

using namespace citytest;

namespace {

class HourClockTest : public CityClockTest {
protected:
    HourClockTest() : hours(new cVX924HourClock) {
        hours->SetMessageServer(server);
        hours->Init();
    }
    ~HourClockTest() override { hours->Shutdown(); }
    void Idle(uint64 ms) {
        clock.AdvanceMs(ms);
        hours->OnIdle(0);
    }
    cJNAutoRefCount<cVX924HourClock> hours;
};

} // namespace

TEST_F(HourClockTest, StepsWaitForAMinuteOfGameTimeAndNeverJumpMoreThanTwentyMinutes) {
    Idle(600); // 60 game seconds: not yet
    EXPECT_EQ(hours->GetTimeOfDay(), 43200u);
    Idle(5); // 60.5 game seconds: still only 60 whole ones
    EXPECT_EQ(hours->GetTimeOfDay(), 43200u);
    Idle(5); // 61
    EXPECT_EQ(hours->GetTimeOfDay(), 43261u);
    Idle(60000); // a stalled minute of real time
    EXPECT_EQ(hours->GetTimeOfDay(), 43261u + 1200u);

    hours->Pause(true);
    Idle(5000);
    EXPECT_EQ(hours->GetTimeOfDay(), 44461u) << "paused";
    hours->Pause(false);
    hours->Pause(false); // unmatched: nothing
    EXPECT_FALSE(hours->IsPaused());
    Idle(700);
    EXPECT_EQ(hours->GetTimeOfDay(), 44461u + 70u) << "time spent paused is not counted";
}

TEST_F(HourClockTest, MidnightWrapsAndPostsTheHourAndVisualMessages) {
    hours->SetHour(23);
    hours->SetMinute(59);
    Deliver();
    posted->received.clear();
    Idle(1200); // 120 game seconds
    EXPECT_EQ(hours->GetHour(), 0u);
    EXPECT_EQ(hours->GetMinute(), 1u);
    Deliver();
    std::vector<uint32> types;
    for (const Received& r : posted->received)
        types.push_back(r.type);
    // The view still showed noon: its hour changes too, and day turns to night.
    EXPECT_EQ(types, (std::vector<uint32>{kVX9MsgClockHour, kVX9MsgClockFiveMinutes, kVX9MsgClockVisualHour,
                                          kVX9MsgClockVisualFiveMinutes, kVX9MsgClockDayNight}));
    EXPECT_EQ(posted->received[0].data2, 0u);
    EXPECT_EQ(posted->received[4].data2, 0u) << "night";

    hours->SetHour(25);
    EXPECT_EQ(hours->GetTimeOfDay(), 3600u);
    hours->SetMinute(75);
    EXPECT_EQ(hours->GetMinute(), 15u);
    hours->SetHour(1);
    EXPECT_EQ(hours->GetMinute(), 15u) << "setting the current hour changes nothing";
}

TEST_F(HourClockTest, NightHoursFollowTheEventHours) {
    for (uint32 h = 0; h < 24; ++h)
        EXPECT_EQ(hours->IsNightHour(h), h >= 20 || h < 4) << h;
    hours->SetVisualTimeMode(cIVX924HourClock::kFixedMidnight);
    EXPECT_TRUE(hours->IsNight());
    hours->SetVisualTimeMode(cIVX924HourClock::kFixedNoon);
    EXPECT_FALSE(hours->IsNight());
    hours->SetTimeMagnificationMinMax(10, 5);
    float low = 0, high = 0;
    hours->GetTimeMagnificationMinMax(low, high);
    EXPECT_EQ(low, 10.0f);
    EXPECT_EQ(high, 10.0f);
}

// The magnification is held within its bounds when it is set, and the step runs at the value
// held; new bounds do not move the value already set. A view mode the clock does not know is kept
// but leaves the view where it was, and following the clock again brings the view back to it.
TEST_F(HourClockTest, MagnificationStaysWithinItsBoundsAndUnknownViewModesMoveNothing) {
    float magnification = 0;
    const struct {
        float asked, held;
    } cases[] = {{5000.0f, 2000.0f}, {0.01f, 0.05f}, {250.0f, 250.0f}, {2000.0f, 2000.0f}};
    for (const auto& c : cases) {
        EXPECT_TRUE(hours->SetTimeMagnification(c.asked)) << c.asked;
        ASSERT_TRUE(hours->GetTimeMagnification(magnification));
        EXPECT_EQ(magnification, c.held) << c.asked;
    }
    Idle(1000); // one real second at 2000: capped at 20 game minutes
    EXPECT_EQ(hours->GetTimeOfDay(), 43200u + 1200u);
    hours->SetTimeMagnification(1000.0f);
    Idle(100); // 100 game seconds
    EXPECT_EQ(hours->GetTimeOfDay(), 44400u + 100u);

    hours->SetTimeMagnificationMinMax(1.0f, 10.0f);
    ASSERT_TRUE(hours->GetTimeMagnification(magnification));
    EXPECT_EQ(magnification, 1000.0f) << "new bounds do not clamp the value already set";
    hours->SetTimeMagnification(500.0f);
    ASSERT_TRUE(hours->GetTimeMagnification(magnification));
    EXPECT_EQ(magnification, 10.0f);

    hours->SetVisualTimeMode(cIVX924HourClock::kFixedMidnight);
    EXPECT_EQ(hours->GetVisualHour(), 0u);
    hours->SetVisualTimeMode(static_cast<cIVX924HourClock::EVisualTimeMode>(7));
    EXPECT_EQ(hours->GetVisualTimeMode(), 7);
    EXPECT_EQ(hours->GetVisualHour(), 0u) << "an unknown mode leaves the view as it was";
    hours->SetVisualTimeMode(cIVX924HourClock::kFollowClock);
    EXPECT_EQ(hours->GetVisualTimePercentage(), hours->GetTimePercentage());
}

TEST_F(HourClockTest, StoredValuesAreCheckedOnReading) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    hours->SetHour(7);
    ASSERT_TRUE(hours->Write(*record->AsIKWOStream()));
    const std::vector<uint8> good = record->mBytes;
    cJNAutoRefCount<cVX924HourClock> loaded(new cVX924HourClock);
    record->SeekAbsolute(0);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    EXPECT_EQ(loaded->GetHour(), 7u);

    struct Case {
        const char* what;
        std::size_t at;
        uint32 value;
    } cases[] = {{"time of day of a full day", 14, 86400}, {"night start hour 24", 18, 24},
                 {"negative magnification", 6, 0xBF800000}, {"pause count below 0", 2, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record->mBytes = good;
        store_le32(record->mBytes.data() + c.at, c.value);
        record->SeekAbsolute(0);
        record->ClearError();
        cJNAutoRefCount<cVX924HourClock> bad(new cVX924HourClock);
        EXPECT_FALSE(bad->Read(*record->AsIKWIStream()));
        EXPECT_EQ(bad->GetTimeOfDay(), 43200u) << "nothing taken";
    }
}

// A record of version 2, as the game wrote it before the gathered time was stored: 09:00, pause
// count 0, magnification 100 and its maximum 2000, night from 20:00 to 04:00.
const std::vector<uint8> kHourClockVersionTwoRecord = {
    0x02, 0x00,             // version
    0x00, 0x00, 0x00, 0x00, // pause count
    0x00, 0x00, 0xC8, 0x42, // magnification 100
    0x00, 0x00, 0xFA, 0x44, // maximum 2000
    0x90, 0x7E, 0x00, 0x00, // 32400 seconds
    0x14, 0x00, 0x00, 0x00, // night start 20
    0x04, 0x00, 0x00, 0x00, // night end 4
};

// The stored clock keeps the real time gathered towards its next step (here 300 ms, 30 game
// seconds), so a clock saved between steps steps on time after loading, where it used to start
// gathering again from nothing.
TEST_F(HourClockTest, AClockSavedBetweenStepsGoesOnFromTheTimeItHadGathered) {
    hours->SetHour(9);
    Idle(300);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    ASSERT_TRUE(hours->Write(*record->AsIKWOStream()));
    std::vector<uint8> expected = kHourClockVersionTwoRecord;
    expected[0] = 3;
    const uint8 gathered[8] = {0x2C, 0x01, 0, 0, 0, 0, 0, 0}; // 300 ms
    expected.insert(expected.end(), gathered, gathered + sizeof gathered);
    EXPECT_EQ(record->mBytes, expected);

    cJNAutoRefCount<cVX924HourClock> loaded(new cVX924HourClock);
    record->SeekAbsolute(0);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    ASSERT_TRUE(loaded->Init());
    clock.AdvanceMs(300);
    loaded->OnIdle(0);
    EXPECT_EQ(loaded->GetTimeOfDay(), 32400u) << "600 ms gathered: 60 game seconds, not yet a step";
    clock.AdvanceMs(10);
    loaded->OnIdle(0);
    EXPECT_EQ(loaded->GetTimeOfDay(), 32461u);
    loaded->Shutdown();

    // Saved paused: the gathered time (200 ms after a step) waits for the pause to end.
    hours->OnIdle(0);
    ASSERT_EQ(hours->GetTimeOfDay(), 32461u);
    Idle(200);
    hours->Pause(true);
    record->mBytes.clear();
    record->SeekAbsolute(0);
    ASSERT_TRUE(hours->Write(*record->AsIKWOStream()));
    cJNAutoRefCount<cVX924HourClock> paused(new cVX924HourClock);
    record->SeekAbsolute(0);
    ASSERT_TRUE(paused->Read(*record->AsIKWIStream()));
    ASSERT_TRUE(paused->Init());
    clock.AdvanceMs(5000);
    paused->OnIdle(0);
    EXPECT_EQ(paused->GetTimeOfDay(), 32461u);
    paused->Pause(false);
    clock.AdvanceMs(400);
    paused->OnIdle(0);
    EXPECT_EQ(paused->GetTimeOfDay(), 32461u) << "600 ms gathered";
    clock.AdvanceMs(10);
    paused->OnIdle(0);
    EXPECT_EQ(paused->GetTimeOfDay(), 32522u);
    paused->Shutdown();
}

// Older records load as before, with nothing gathered; a record of a newer version than the clock
// knows, or one cut short, fails the read and changes nothing.
TEST_F(HourClockTest, OlderRecordsLoadAsBeforeAndNewerOrCutOnesAreRefused) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    record->mBytes = kHourClockVersionTwoRecord;
    cJNAutoRefCount<cVX924HourClock> two(new cVX924HourClock);
    ASSERT_TRUE(two->Read(*record->AsIKWIStream()));
    EXPECT_EQ(two->GetTimeOfDay(), 32400u);
    EXPECT_EQ(two->GetEventHour(0), 20u);
    ASSERT_TRUE(two->Init());
    clock.AdvanceMs(600);
    two->OnIdle(0);
    EXPECT_EQ(two->GetTimeOfDay(), 32400u) << "nothing was gathered";
    clock.AdvanceMs(10);
    two->OnIdle(0);
    EXPECT_EQ(two->GetTimeOfDay(), 32461u);
    two->Shutdown();

    // Records before version 2 hold an old timer record after the time of day; it is read and
    // dropped, and the night hours after it are taken.
    std::vector<uint8>& b = record->mBytes;
    b = kHourClockVersionTwoRecord;
    b[0] = 1;
    const uint8 oldTimer[10] = {2, 1, 2, 3, 4, 5, 6, 7, 8, 1};
    b.insert(b.begin() + 18, oldTimer, oldTimer + sizeof oldTimer);
    store_le32(b.data() + 28, 21);
    store_le32(b.data() + 32, 5);
    cJNAutoRefCount<cVX924HourClock> one(new cVX924HourClock);
    record->SeekAbsolute(0);
    ASSERT_TRUE(one->Read(*record->AsIKWIStream()));
    EXPECT_EQ(one->GetHour(), 9u);
    EXPECT_EQ(one->GetEventHour(0), 21u);
    EXPECT_EQ(one->GetEventHour(1), 5u);
    EXPECT_EQ(one->GetEventHour(2), 0u) << "no third event hour";

    cJNAutoRefCount<cRamRecord> current(new cRamRecord);
    ASSERT_TRUE(hours->Write(*current->AsIKWOStream()));
    std::vector<uint8> newer = current->mBytes;
    newer[0] = 4;
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
    } cases[] = {
        {"version 1 cut inside the old timer", std::vector<uint8>(b.begin(), b.begin() + 24)},
        {"version 2 cut inside the night hours",
         std::vector<uint8>(kHourClockVersionTwoRecord.begin(), kHourClockVersionTwoRecord.end() - 2)},
        {"cut inside the gathered time",
         std::vector<uint8>(current->mBytes.begin(), current->mBytes.end() - 3)},
        {"a newer version", newer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record->mBytes = c.bytes;
        record->SeekAbsolute(0);
        record->ClearError();
        cJNAutoRefCount<cVX924HourClock> bad(new cVX924HourClock);
        EXPECT_FALSE(bad->Read(*record->AsIKWIStream()));
        EXPECT_EQ(bad->GetTimeOfDay(), 43200u) << "nothing taken";
    }
}

TEST_F(HourClockTest, PercentageAndSecondsSettersPostNothing) {
    Deliver();
    posted->received.clear();
    struct Case {
        float percentage;
        uint32 time;
    } cases[] = {{0.75f, 64800}, {1.25f, 21600}, {0.0f, 0}, {-0.5f, 0}};
    for (const Case& c : cases) {
        hours->SetTimePercentage(c.percentage);
        EXPECT_EQ(hours->GetTimeOfDay(), c.time) << c.percentage;
    }
    hours->SetHour(13);
    hours->SetMinute(20);
    hours->SetSeconds(75);
    EXPECT_EQ(hours->GetTimeOfDay(), 13u * 3600 + 20 * 60 + 15);
    Deliver();
    EXPECT_EQ(posted->Count(kVX9MsgClockFiveMinutes), 1u) << "only SetHour posts";

    // Switching the day/night notifications on tells the state at once; off and on again only.
    posted->received.clear();
    hours->EnableDayNightTransitionNotifications(true);
    hours->EnableDayNightTransitionNotifications(false);
    hours->EnableDayNightTransitionNotifications(false);
    Deliver();
    EXPECT_EQ(posted->Count(kVX9MsgClockDayNight), 0u) << "on already, and switching off posts nothing";
    hours->SetVisualTimeMode(cIVX924HourClock::kFixedMidnight);
    hours->EnableDayNightTransitionNotifications(true);
    Deliver();
    ASSERT_EQ(posted->Count(kVX9MsgClockDayNight), 1u);
    EXPECT_EQ(posted->received.back().data2, 0u) << "night";
}

// The visual time is not stored: a loaded clock takes it from its time of day as it starts, paused
// or not, so that a city saved at 01:00 with night from 22:00 opens dark, with its day/night change
// posted for the night lights; reading alone moves nothing. Fixing the view at noon then turns
// night into day with its message.
TEST_F(HourClockTest, ALoadedClockShowsItsStoredTimeFromItsStart) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "saved with the clock halted" : "saved running");
        cJNAutoRefCount<cRamRecord> record(new cRamRecord);
        hours->SetHour(1);
        if (paused)
            hours->Pause(true);
        ASSERT_TRUE(hours->Write(*record->AsIKWOStream()));
        if (paused)
            hours->Pause(false);
        store_le32(record->mBytes.data() + 18, 22); // night from 22:00
        store_le32(record->mBytes.data() + 22, 6);  // to 06:00
        cJNAutoRefCount<cVX924HourClock> loaded(new cVX924HourClock);
        loaded->SetMessageServer(server);
        record->SeekAbsolute(0);
        ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
        EXPECT_EQ(loaded->GetHour(), 1u);
        EXPECT_EQ(loaded->GetVisualHour(), 12u) << "reading moves nothing";
        Deliver();
        posted->received.clear();

        ASSERT_TRUE(loaded->Init());
        EXPECT_EQ(loaded->IsPaused(), paused);
        EXPECT_EQ(loaded->GetVisualHour(), 1u);
        EXPECT_TRUE(loaded->IsNight());
        Deliver();
        ASSERT_EQ(posted->Count(kVX9MsgClockDayNight), 1u);
        EXPECT_EQ(posted->received.back().type, kVX9MsgClockDayNight);
        EXPECT_EQ(posted->received.back().data2, 0u) << "night";

        posted->received.clear();
        loaded->SetVisualTimeMode(cIVX924HourClock::kFixedNoon);
        Deliver();
        ASSERT_EQ(posted->Count(kVX9MsgClockDayNight), 1u);
        EXPECT_EQ(posted->received.back().data2, 1u) << "day";
        loaded->Shutdown();
        posted->received.clear();
    }
}

TEST_F(HourClockTest, HourAndHaltCheatsComeThroughTheCheatManager) {
    cJNAutoRefCount<cKWCheatCodeManager> cheats(new cKWCheatCodeManager);
    auto* saved = QP::spCCM;
    QP::spCCM = cheats;
    cJNAutoRefCount<cVX924HourClock> clock24(new cVX924HourClock);
    clock24->SetMessageServer(server);
    clock24->Init();
    uint32 id = 0;
    struct Case {
        const char* text;
        uint32 hour;
        bool paused;
        float magnification;
    } cases[] = {
        {"HourCheckNow 25", 1, false, 100.0f},     // hours past 23 wrap
        {"HourCheckNow seven", 1, false, 100.0f},  // not a number: nothing
        {"Haltclock PAUSE", 1, true, 100.0f},      // the word is not case-sensitive
        {"Haltclock resume", 1, false, 100.0f},
        {"Haltclock magnify 250", 1, false, 250.0f},
        {"Haltclock magnify 1e9", 1, false, 2000.0f}, // held to the maximum
        {"Haltclock magnify", 1, false, 2000.0f},   // without a value: nothing
        {"Haltclock stop", 1, false, 2000.0f},      // unknown word: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cheats->DoDefaultCheatCodeProcessing(cJNString(c.text), id);
        EXPECT_EQ(clock24->GetHour(), c.hour);
        EXPECT_EQ(clock24->IsPaused(), c.paused);
        float magnification = 0;
        clock24->GetTimeMagnification(magnification);
        EXPECT_EQ(magnification, c.magnification);
    }
    clock24->Shutdown();
    cheats->DoDefaultCheatCodeProcessing(cJNString("HourCheckNow 5"), id);
    EXPECT_EQ(clock24->GetHour(), 0u) << "unregistered at Shutdown (which leaves midnight)";
    QP::spCCM = saved;
}

// A record read into a clock that runs already: its run starts again from the record's gathered
// time, and what the clock had gathered itself is gone.
TEST_F(HourClockTest, ARunningClockTakesTheGatheredTimeOfTheRecordItReads) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    record->mBytes = kHourClockVersionTwoRecord;
    record->mBytes[0] = 3;
    const uint8 gathered[8] = {0x2C, 0x01, 0, 0, 0, 0, 0, 0}; // 300 ms
    record->mBytes.insert(record->mBytes.end(), gathered, gathered + sizeof gathered);
    Idle(500);
    ASSERT_TRUE(hours->Read(*record->AsIKWIStream()));
    Idle(300);
    EXPECT_EQ(hours->GetTimeOfDay(), 32400u) << "600 ms gathered, not the 1,100 ms of both";
    Idle(10);
    EXPECT_EQ(hours->GetTimeOfDay(), 32461u);
}
