// Calendar dates held as one 32-bit day number: the Julian day number of the date in the proleptic
// Gregorian calendar (1 January 2000 is 2,451,545). Day number 0 means that no valid date is set.
//
// Saved cities store a date as its unsigned 32-bit day number, so that number is the whole state.
#pragma once

#include "ground/types.h"

class cIKWDate;
class cJNString;
class cJNTime;
class cKWDate;

// Division rounding towards minus infinity, so that day and year arithmetic on dates and times
// before a reference point lands on the day or year they belong to.
inline int64 JNFloorDiv(int64 a, int64 b) {
    const int64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Reads today's local date. The default reads the calendar time (time) broken down by
// localtime_r; tests replace it. Returns false when the date cannot be read.
using JNDateTodayFn = bool (*)(uint32& month, uint32& day, uint32& year);
// Replaces the source of today's date; null restores the system clock.
void JNSetDateTodaySource(JNDateTodayFn source);

class cJNDate {
public:
    // Day numbers of two reference dates.
    static constexpr uint32 kDayNumber1901 = 2415386; // 1 January 1901
    static constexpr uint32 kDayNumber2000 = 2451545; // 1 January 2000

    // Today's local date (day number 0 when the clock cannot be read).
    cJNDate();
    cJNDate(const cJNDate& other) = default;
    explicit cJNDate(const cIKWDate& other);
    explicit cJNDate(const cKWDate& other);
    explicit cJNDate(uint32 dayNumber) : mDayNumber(dayNumber) {}
    // As Set(dayOfYear, year).
    cJNDate(uint32 dayOfYear, uint32 year);
    cJNDate(uint32 month, uint32 day, uint32 year) : mDayNumber(Jday(month, day, year)) {}
    virtual ~cJNDate() = default;
    cJNDate& operator=(const cJNDate& other) = default;

    // Year 0: day 0 is 1 January 1901. Other years: day 1 is 1 January of that year.
    uint32 Set(uint32 dayOfYear, uint32 year);
    uint32 Set(uint32 month, uint32 day, uint32 year);
    uint32 Set(uint32 dayNumber) { return mDayNumber = dayNumber; }
    // The month is the last of "Jan" … "Dec" that matches the first three letters of the name
    // without regard to case; January when none does.
    uint32 Set(const char* monthName, uint32 day, uint32 year);
    // From a time held as seconds since 1 January 1901 00:00 local time; 0 (no date) for 0.
    uint32 SetFromTimeSeconds(uint32 seconds);
    // The day of a time (seconds since 1 January 1901 00:00); 0 (no date) for the time 0. Times
    // beyond the 32-bit range of SetFromTimeSeconds follow the same rule.
    uint32 Set(const cJNTime& time);

    static bool DayWithinMonth(uint32 month, uint32 day, uint32 year);
    static uint32 DaysInYear(uint32 year) { return LeapYear(year) ? 366 : 365; }
    static bool LeapYear(uint32 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
    // The day number of a date; 0 when the date does not exist or its number does not fit 32 bits.
    static uint32 Jday(uint32 month, uint32 day, uint32 year);

    void Mdy(uint32& month, uint32& day, uint32& year) const;
    uint32 Month() const;
    uint32 DayOfMonth() const;
    uint32 Year() const;
    uint32 YearLastTwoDigits() const { return Year() % 100; }
    // 1 on 1 January.
    uint32 DayOfYear() const;
    // The day of the year on which `month` begins in this date's year; 0 for a month outside 1-12.
    uint32 FirstDayOfMonth(uint32 month) const;
    uint32 FirstDayOfMonth() const { return FirstDayOfMonth(Month()); }
    bool Leap() const { return LeapYear(Year()); }
    // 1 for Monday to 7 for Sunday.
    uint32 WeekDay() const;
    // The latest date on or before this one that falls on `weekday` (1 Monday … 7 Sunday).
    cJNDate Previous(uint32 weekday) const;

    int32 CompareTo(const cJNDate& other) const;
    // A copy of the later (earlier) date; this date when both are equal.
    cJNDate MaxDate(const cJNDate& other) const;
    cJNDate MinDate(const cJNDate& other) const;
    uint32 Hash() const { return mDayNumber; }
    uint32 DayNumber() const { return mDayNumber; }
    bool IsValid() const { return mDayNumber != 0; }

    // Localised names come from the language service; the plain date has none.
    virtual void NameOfDayString(cJNString& out, uint32 weekday) const;
    virtual void NameOfMonthString(cJNString& out, uint32 month) const;
    // Formats the date in the order and with the separator of the language (numbers unpadded,
    // the year at least four wide): "2/5/2037" in English, "5.2.2037" in German.
    virtual void DateString(cJNString& out, uint32 languageId) const;

    // Day arithmetic on the day number.
    cJNDate& operator+=(int32 days) {
        mDayNumber += static_cast<uint32>(days);
        return *this;
    }
    cJNDate& operator-=(int32 days) {
        mDayNumber -= static_cast<uint32>(days);
        return *this;
    }
    bool operator==(const cJNDate& other) const { return mDayNumber == other.mDayNumber; }
    bool operator!=(const cJNDate& other) const { return mDayNumber != other.mDayNumber; }
    bool operator<(const cJNDate& other) const { return mDayNumber < other.mDayNumber; }
    bool operator<=(const cJNDate& other) const { return mDayNumber <= other.mDayNumber; }
    bool operator>(const cJNDate& other) const { return mDayNumber > other.mDayNumber; }
    bool operator>=(const cJNDate& other) const { return mDayNumber >= other.mDayNumber; }

protected:
    uint32 mDayNumber = 0;
};
