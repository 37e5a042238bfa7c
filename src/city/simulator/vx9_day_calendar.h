// The calendar facts of the simulation's days: month, day of the month, year, week day and day of
// the year, as cJNDate gives them. The scheduler asks about the day after the simulation date
// whenever that day may begin, and the date moves on a day at a time, so nearly every answer is
// the last one again or stepped on from it by a day; the full conversion, a chain of divisions
// the step does without, is left for any other day (the date was set, a city was loaded).
#pragma once

#include "util/system/time/jn_date.h"

class cVX9DayCalendar {
public:
    struct Day {
        uint32 number = 0;
        uint32 month = 0;
        uint32 dayOfMonth = 0;
        uint32 year = 0;
        // 1 Monday … 7 Sunday.
        uint32 weekDay = 0;
        // The day number less that of the day before 1 January of the year (1 on 1 January).
        uint32 dayOfYear = 0;
    };

    // The facts of the day with this number.
    const Day& Facts(uint32 number) {
        if (!mKnown || number != mDay.number) {
            if (mKnown && number == mDay.number + 1 && mDay.year >= kFirstSteppedYear && mDay.year <= kLastSteppedYear)
                StepOn();
            else
                Convert(number);
        }
        return mDay;
    }

private:
    // Days of these years step on to the next by the plain rules of the Gregorian calendar; the
    // day numbers of years far off are left to the conversion.
    static constexpr uint32 kFirstSteppedYear = 1;
    static constexpr uint32 kLastSteppedYear = 9999;

    void StepOn() {
        static constexpr uint8 kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        ++mDay.number;
        mDay.weekDay = mDay.weekDay % 7 + 1;
        ++mDay.dayOfYear;
        const uint32 days = mDay.month == 2 && cJNDate::LeapYear(mDay.year) ? 29u : kDaysInMonth[mDay.month - 1];
        if (mDay.dayOfMonth < days) {
            ++mDay.dayOfMonth;
            return;
        }
        mDay.dayOfMonth = 1;
        if (mDay.month < 12) {
            ++mDay.month;
            return;
        }
        mDay.month = 1;
        ++mDay.year;
        mDay.dayOfYear = 1;
    }
    void Convert(uint32 number);

    bool mKnown = false;
    Day mDay;
};
