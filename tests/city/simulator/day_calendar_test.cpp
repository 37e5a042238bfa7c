#include <gtest/gtest.h>

#include "city/simulator/vx9_day_calendar.h"

namespace {

// The facts as the full conversion of cJNDate gives them.
cVX9DayCalendar::Day Converted(uint32 number) {
    cVX9DayCalendar::Day day;
    const cJNDate date(number);
    day.number = number;
    date.Mdy(day.month, day.dayOfMonth, day.year);
    day.weekDay = date.WeekDay();
    day.dayOfYear = number - (cJNDate::Jday(1, 1, day.year) - 1);
    return day;
}

void ExpectSame(const cVX9DayCalendar::Day& got, uint32 number) {
    const cVX9DayCalendar::Day want = Converted(number);
    EXPECT_EQ(got.number, number);
    EXPECT_EQ(got.month, want.month) << number;
    EXPECT_EQ(got.dayOfMonth, want.dayOfMonth) << number;
    EXPECT_EQ(got.year, want.year) << number;
    EXPECT_EQ(got.weekDay, want.weekDay) << number;
    EXPECT_EQ(got.dayOfYear, want.dayOfYear) << number;
}

} // namespace

TEST(DayCalendar, DaysSteppedOnOneAtATimeHaveTheFactsOfTheFullConversion) {
    // From 1582 to 2500: leap years, centuries that are not (1700, 1800, 1900, 2100) and those
    // that are (1600, 2000, 2400), every month's end and every year's. Each day is asked for
    // twice, as the scheduler does while a day waits to begin.
    cVX9DayCalendar calendar;
    const uint32 first = cJNDate(1, 1, 1582).DayNumber();
    const uint32 last = cJNDate(12, 31, 2500).DayNumber();
    for (uint32 number = first; number <= last && !HasFailure(); ++number) {
        ExpectSame(calendar.Facts(number), number);
        ExpectSame(calendar.Facts(number), number);
    }
}

TEST(DayCalendar, DaysAskedForOutOfTurnAreConvertedInFull) {
    cVX9DayCalendar calendar;
    const uint32 cases[] = {
        cJNDate(2, 28, 2000).DayNumber(),  // the first answer
        cJNDate(2, 27, 2000).DayNumber(),  // a day back
        cJNDate(3, 1, 2100).DayNumber(),   // a jump
        cJNDate(3, 2, 2100).DayNumber(),   // the day after, stepped on again
        cJNDate(12, 31, 9999).DayNumber(), // the last day stepped on
        cJNDate(1, 1, 10000).DayNumber(),  // stepped on into a far year
        cJNDate(1, 2, 10000).DayNumber(),  // converted there
        cJNDate(1, 1, 1).DayNumber(),      // the first year stepped on
        cJNDate(1, 2, 1).DayNumber(),
        cJNDate(12, 31, 0).DayNumber(),    // and the year before it
        cJNDate(1, 1, 1).DayNumber(),
        // The last day of year -2 and the first of year -1, whose 1 January the conversion finds
        // no day number for: there the day of the year is reckoned from 0.
        cJNDate(1, 1, 0).DayNumber() - 366,
        cJNDate(1, 1, 0).DayNumber() - 365,
        1,                                 // the first day number, far before year 0
        2,
        0xFFFFFFFFu,                       // the last one
    };
    for (const uint32 number : cases)
        ExpectSame(calendar.Facts(number), number);
}
