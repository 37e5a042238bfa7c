#include "city/simulator/vx9_day_calendar.h"

void cVX9DayCalendar::Convert(uint32 number) {
    const cJNDate date(number);
    mKnown = true;
    mDay.number = number;
    date.Mdy(mDay.month, mDay.dayOfMonth, mDay.year);
    mDay.weekDay = date.WeekDay();
    // The day before 1 January; also right for year 0, which has no year before it.
    mDay.dayOfYear = number - (cJNDate::Jday(1, 1, mDay.year) - 1);
}
