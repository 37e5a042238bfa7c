// The 24-hour clock given values no setting should hold, and its two pauses overlapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/city_clock_fixture.h"
#include "persist/ram_record.h"
#include "util/text/jn_string.h"

using namespace citytest;

namespace {

class HourClockOddValuesTest : public CityClockTest {
protected:
    HourClockOddValuesTest() : hours(new cVX924HourClock) {
        hours->SetMessageServer(server);
        hours->Init();
    }
    ~HourClockOddValuesTest() override { hours->Shutdown(); }
    void Idle(uint64 ms) {
        clock.AdvanceMs(ms);
        hours->OnIdle(0);
    }
    cJNAutoRefCount<cVX924HourClock> hours;
};

} // namespace

TEST_F(HourClockOddValuesTest, PercentagesBeyondAnyDayKeepTheTimeWithinTheDay) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float p : {nan, inf, -inf, 1e30f, -1e30f, 50000.25f}) {
        SCOPED_TRACE(p);
        hours->SetTimePercentage(p);
        EXPECT_LT(hours->GetTimeOfDay(), 86400u);
        EXPECT_LT(hours->GetHour(), 24u);
    }
}

TEST_F(HourClockOddValuesTest, AMagnificationThatIsNoNumberLeavesTheClockRunning) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(hours->SetTimeMagnification(nan)) << "refused";
    float magnification = 0;
    hours->GetTimeMagnification(magnification);
    EXPECT_FALSE(std::isnan(magnification));
    EXPECT_GE(magnification, 0.05f);
    EXPECT_LE(magnification, 2000.0f);
    // Whatever the cheat answers, the value must stay a number.
    hours->DoCheatCode(cVX924HourClock::kCheatPauseClock, cJNString("Haltclock magnify nan"));
    hours->GetTimeMagnification(magnification);
    EXPECT_FALSE(std::isnan(magnification));
    const uint32 before = hours->GetTimeOfDay();
    Idle(100000);
    EXPECT_LT(hours->GetTimeOfDay(), 86400u);
    EXPECT_NE(hours->GetTimeOfDay(), before) << "a stalled step still moves the clock";

    // A month-long stall (a suspended machine) at the fastest rate is still one step of twenty
    // minutes at most.
    hours->SetTimeMagnification(2000.0f);
    hours->SetHour(3);
    Idle(30ull * 86400 * 1000);
    EXPECT_EQ(hours->GetTimeOfDay(), 3u * 3600 + 1200);
}

TEST_F(HourClockOddValuesTest, OverlappingPausesEachHoldTheClock) {
    hours->Pause(true);
    hours->HiddenPause(true);
    hours->Pause(false);
    Idle(5000);
    EXPECT_EQ(hours->GetTimeOfDay(), 43200u) << "the hidden pause still holds it";
    hours->HiddenPause(false);
    EXPECT_FALSE(hours->IsPaused());
    EXPECT_FALSE(hours->IsHiddenPaused());
    Idle(700);
    EXPECT_EQ(hours->GetTimeOfDay(), 43270u) << "neither pause's time counts";

    hours->HiddenPause(true);
    hours->Pause(true);
    hours->HiddenPause(false);
    Idle(5000);
    EXPECT_EQ(hours->GetTimeOfDay(), 43270u) << "the user pause still holds it";
    hours->Pause(false);
    Idle(700);
    EXPECT_EQ(hours->GetTimeOfDay(), 43340u);
}

TEST_F(HourClockOddValuesTest, AStoredPauseCountAtItsLimitStillPausesAndResumes) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    ASSERT_TRUE(hours->Write(*record->AsIKWOStream()));
    store_le32(record->mBytes.data() + 2, 0x7FFFFFFF);
    record->SeekAbsolute(0);
    cJNAutoRefCount<cVX924HourClock> loaded(new cVX924HourClock);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    EXPECT_TRUE(loaded->IsPaused());
    loaded->Pause(true);
    EXPECT_TRUE(loaded->IsPaused());
    loaded->Pause(false);
    EXPECT_TRUE(loaded->IsPaused());
}
