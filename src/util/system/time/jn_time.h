// A local date and time held as seconds since 1 January 1901 00:00 local time, and the system's
// millisecond clock.
//
// In memory the count is a signed 64-bit number, so times after 2037 (and before 1901) work. Files
// keep the 32-bit form of the count: FromStoredSeconds and GetStoredSeconds convert, and the stored
// form reaches only from 1901-01-01 00:00:00 (0) to 2037-02-06 06:28:15 (0xFFFFFFFF). The stored
// value 0 means "no time", as the count 0 does.
#pragma once

#include <compare>

#include "ground/types.h"
#include "util/system/time/jn_date.h"

// Local calendar time broken down into its fields (month 1-12, day 1-31, full year).
struct sJNLocalTime {
    uint32 year = 0;
    uint32 month = 0;
    uint32 day = 0;
    uint32 hour = 0;
    uint32 minute = 0;
    uint32 second = 0;
};

// Reads the local time now; false when it cannot be read. The default breaks the calendar time
// (time) down with localtime_r; tests replace it.
using JNLocalTimeFn = bool (*)(sJNLocalTime& out);
// Replaces the source of the local time; null restores the system clock.
void JNSetLocalTimeSource(JNLocalTimeFn source);

class cJNTime {
public:
    static constexpr uint32 kSecondsPerDay = 86400;
    // The largest count the stored 32-bit form holds.
    static constexpr int64 kMaxStoredSeconds = 0xFFFFFFFFll;

    // 1 January 1901, the day the seconds count from (day number 2,415,386).
    static const cJNDate mRefDate;
    // 5 February 2037 (day number 2,465,095), the last whole day whose seconds fit the stored form.
    static const cJNDate MaxDate;

    // 0: no time.
    cJNTime() = default;
    explicit cJNTime(int64 seconds) : mSeconds(seconds) {}
    // As Set(date, hour, minute, second).
    cJNTime(const cJNDate& date, uint32 hour, uint32 minute, uint32 second) {
        Set(date, hour, minute, second);
    }

    // The local time now; 0 when the clock cannot be read.
    static cJNTime Now();
    // A time read from a file's 32-bit field.
    static cJNTime FromStoredSeconds(uint32 seconds) { return cJNTime(static_cast<int64>(seconds)); }
    // The 32-bit form for a file's field; false (out untouched) for a time outside its range.
    bool GetStoredSeconds(uint32& out) const;

    int64 GetSeconds() const { return mSeconds; }
    void SetSeconds(int64 seconds) { mSeconds = seconds; }
    // (date's day number − the reference day) × 86,400 + hour × 3,600 + minute × 60 + second, the
    // fields added as given; 0 for a date that is not valid (day number 0).
    void Set(const cJNDate& date, uint32 hour, uint32 minute, uint32 second);
    // True for any count but 0.
    bool IsSet() const { return mSeconds != 0; }

    // The day of this time (the reference date for the count 0).
    cJNDate GetDate() const;
    void GetTimeOfDay(uint32& hour, uint32& minute, uint32& second) const;
    uint32 Hour() const { return SecondOfDay() / 3600u; }
    uint32 Minute() const { return SecondOfDay() / 60u % 60u; }
    uint32 Second() const { return SecondOfDay() % 60u; }

    cJNTime& operator+=(int64 seconds) {
        mSeconds += seconds;
        return *this;
    }
    cJNTime& operator-=(int64 seconds) {
        mSeconds -= seconds;
        return *this;
    }
    // The seconds between two times.
    int64 operator-(const cJNTime& other) const { return mSeconds - other.mSeconds; }
    auto operator<=>(const cJNTime& other) const = default;

    // The system's millisecond clock for timing by difference: the monotonic clock in milliseconds,
    // truncated to 32 bits (it wraps about every 49.7 days; subtract as unsigned). It keeps running
    // while the process waits.
    static uint32 GetMillisecondSystemTime();

private:
    uint32 SecondOfDay() const;

    int64 mSeconds = 0;
};
