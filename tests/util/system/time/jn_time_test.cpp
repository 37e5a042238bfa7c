#include "util/system/time/jn_time.h"

#include <gtest/gtest.h>

#include "at_scope_end.h"
#include "os/fake_clock.h"
#include "util/system/time/jn_date.h"
#include "util/system/time/kw_date.h"

namespace {

struct Fields {
    uint32 month, day, year, hour, minute, second;
};

Fields Split(const cJNTime& t) {
    Fields f{};
    t.GetDate().Mdy(f.month, f.day, f.year);
    t.GetTimeOfDay(f.hour, f.minute, f.second);
    return f;
}

bool FixedLocalTime(sJNLocalTime& out) {
    out.year = 2040;
    out.month = 7;
    out.day = 14;
    out.hour = 9;
    out.minute = 8;
    out.second = 7;
    return true;
}

bool BrokenLocalTime(sJNLocalTime&) {
    return false;
}

} // namespace

TEST(Time, ConvertsDatesAndTimesOfDayBothWaysAcrossTheStoredRange) {
    struct Case {
        Fields at;
        int64 seconds;
        bool fitsStoredForm;
    } cases[] = {
        {{1, 1, 1901, 0, 0, 0}, 0, true},
        {{1, 2, 1901, 0, 0, 1}, 86401, true},
        {{2, 5, 2037, 23, 59, 59}, 49710ll * 86400 - 1, true},
        // The last second of the 32-bit form, and the first one past it.
        {{2, 6, 2037, 6, 28, 15}, 0xFFFFFFFFll, true},
        {{2, 6, 2037, 6, 28, 16}, 0x100000000ll, false},
        // The POSIX 32-bit rollover (19 January 2038 03:14:08) and well beyond.
        {{1, 19, 2038, 3, 14, 8}, 4324936448ll, false},
        {{3, 1, 2100, 12, 34, 56}, 6285040496ll, false},
        // Before the reference date.
        {{12, 31, 1900, 23, 59, 59}, -1, false},
    };
    for (const Case& c : cases) {
        const cJNTime t(cJNDate(c.at.month, c.at.day, c.at.year), c.at.hour, c.at.minute, c.at.second);
        EXPECT_EQ(t.GetSeconds(), c.seconds) << c.at.year;
        const Fields back = Split(cJNTime(c.seconds));
        EXPECT_EQ(back.year, c.at.year);
        EXPECT_EQ(back.month, c.at.month);
        EXPECT_EQ(back.day, c.at.day);
        EXPECT_EQ(back.hour, c.at.hour);
        EXPECT_EQ(back.minute, c.at.minute);
        EXPECT_EQ(back.second, c.at.second);

        uint32 stored = 0xABCDu;
        EXPECT_EQ(t.GetStoredSeconds(stored), c.fitsStoredForm) << c.seconds;
        if (c.fitsStoredForm) {
            EXPECT_EQ(stored, static_cast<uint32>(c.seconds));
            EXPECT_EQ(cJNTime::FromStoredSeconds(stored), t);
        } else {
            EXPECT_EQ(stored, 0xABCDu) << "a time outside the stored form leaves the field untouched";
        }
    }
}

TEST(Time, ReferenceDatesAndInvalidDates) {
    EXPECT_EQ(cJNTime::mRefDate.DayNumber(), 2415386u);
    EXPECT_EQ(cJNTime::MaxDate, cJNDate(2, 5, 2037));
    const cJNTime endOfMaxDate(cJNTime::MaxDate, 23, 59, 59);
    uint32 stored = 0;
    EXPECT_TRUE(endOfMaxDate.GetStoredSeconds(stored));

    const cJNTime invalid(cJNDate(2, 30, 2001), 12, 0, 0);
    EXPECT_EQ(invalid.GetSeconds(), 0);
    EXPECT_FALSE(invalid.IsSet());
    // The count 0 is the reference day itself when converted back.
    EXPECT_EQ(cJNTime().GetDate(), cJNTime::mRefDate);
    // Fields are added as given: hour 24 is the next day.
    EXPECT_EQ(cJNTime(cJNDate(1, 1, 1901), 24, 0, 0).GetSeconds(), 86400);
}

TEST(Time, DateFromTimeFollowsTheFullCount) {
    cJNDate d(1u);
    EXPECT_EQ(d.Set(cJNTime()), 0u) << "the time 0 is no date";
    EXPECT_EQ(d.Set(cJNTime(86401)), 2415387u);
    EXPECT_EQ(d.Set(cJNTime(0xFFFFFFFFll)), 2465096u);
    const cJNTime in2100(cJNDate(3, 1, 2100), 12, 0, 0);
    EXPECT_EQ(d.Set(in2100), cJNDate(3, 1, 2100).DayNumber()) << "past the 32-bit range";
    EXPECT_EQ(d.Set(cJNTime(-1)), cJNDate(12, 31, 1900).DayNumber());

    cKWDate object(1u);
    cIKWDate& face = object;
    EXPECT_EQ(face.Set(in2100), cJNDate(3, 1, 2100).DayNumber());
}

TEST(Time, NowReadsTheLocalTimeSource) {
    JNSetLocalTimeSource(&FixedLocalTime);
    const AtScopeEnd undoLocalTimeSource([] { JNSetLocalTimeSource(nullptr); });
    const Fields now = Split(cJNTime::Now());
    EXPECT_EQ(now.year, 2040u);
    EXPECT_EQ(now.month, 7u);
    EXPECT_EQ(now.day, 14u);
    EXPECT_EQ(now.hour, 9u);
    EXPECT_EQ(now.minute, 8u);
    EXPECT_EQ(now.second, 7u);
    JNSetLocalTimeSource(&BrokenLocalTime);
    EXPECT_FALSE(cJNTime::Now().IsSet());
    JNSetLocalTimeSource(nullptr);
    EXPECT_GT(cJNTime::Now().GetSeconds(), cJNTime(cJNDate(1, 1, 2020), 0, 0, 0).GetSeconds());
}

TEST(Time, MillisecondClockIsMonotonicWallTimeNotProcessorTime) {
    FakeMonotonicClock clock;
    const uint32 before = cJNTime::GetMillisecondSystemTime();
    // The process does nothing meanwhile: a processor-time clock would stand still.
    clock.AdvanceMs(1500);
    EXPECT_EQ(cJNTime::GetMillisecondSystemTime() - before, 1500u);
    clock.AdvanceMs(0x100000000ull); // a whole 32-bit turn
    EXPECT_EQ(cJNTime::GetMillisecondSystemTime() - before, 1500u) << "differences survive the wrap";
}
