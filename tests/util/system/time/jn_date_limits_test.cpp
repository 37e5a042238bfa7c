// Dates at the ends of the day-number range, and the year and weekday queries on them.

#include <gtest/gtest.h>

#include "util/system/time/jn_date.h"
#include "util/text/jn_string.h"

TEST(DateLimits, TheLastDayNumberReadsBackAndNothingPastItIsMade) {
    // The last date whose day number fits 32 bits.
    const cJNDate last(0xFFFFFFFFu);
    uint32 m = 0, d = 0, y = 0;
    last.Mdy(m, d, y);
    ASSERT_NE(cJNDate::Jday(m, d, y), 0u);
    EXPECT_EQ(cJNDate::Jday(m, d, y), 0xFFFFFFFFu);
    EXPECT_TRUE(cJNDate::DayWithinMonth(m, d, y));
    // The day after it has no number, in either form of Set.
    cJNDate next(1u);
    const uint32 dayOfYear = last.DayOfYear();
    EXPECT_EQ(next.Set(dayOfYear, y), 0xFFFFFFFFu);
    EXPECT_EQ(next.Set(dayOfYear + 1, y), 0u);
    EXPECT_EQ(cJNDate::Jday(12, 31, y + 1), 0u);
    EXPECT_GE(last.WeekDay(), 1u);
    EXPECT_LE(last.WeekDay(), 7u);
    EXPECT_EQ(last.FirstDayOfMonth(1), 1u);
    cJNString text;
    last.DateString(text, 1);
    EXPECT_EQ(text.str(), std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y));
}

TEST(DateLimits, YearZeroAndTheFirstDays) {
    // 1 March of year 0 follows the leap day of year 0.
    EXPECT_EQ(cJNDate::Jday(3, 1, 0) - cJNDate::Jday(2, 28, 0), 2u);
    const cJNDate jan1(1, 1, 0);
    ASSERT_TRUE(jan1.IsValid());
    EXPECT_EQ(jan1.Year(), 0u);
    EXPECT_EQ(jan1.Month(), 1u);
    EXPECT_EQ(jan1.DayOfMonth(), 1u);
    EXPECT_EQ(jan1.DayOfYear(), 1u);
    EXPECT_EQ(cJNDate(12, 31, 0).DayOfYear(), 366u);
    // Every weekday asked of Previous, in range or not, lands within the week before.
    for (uint32 w = 0; w <= 9; ++w) {
        const cJNDate p = cJNDate(1, 3, 2000).Previous(w);
        EXPECT_LE(cJNDate(1, 3, 2000).DayNumber() - p.DayNumber(), 6u) << w;
    }
}
