// The date interface through which components exchange dates, and cKWDate, the reference-counted
// date object that implements it over cJNDate.
#pragma once

#include "ground/kw_unknown.h"
#include "util/system/time/jn_date.h"

class cIKWString;

inline constexpr uint32 kIKWDateIID = 0x43378255;

// Every date argument is read through its DayNumber.
class cIKWDate : public cIKWUnknown {
public:
    virtual uint32 Set(uint32 dayOfYear, uint32 year) = 0;
    virtual uint32 Set(uint32 month, uint32 day, uint32 year) = 0;
    virtual uint32 Set(const cJNTime& time) = 0;
    virtual uint32 Set(uint32 dayNumber) = 0;
    virtual uint32 Set(const char* monthName, uint32 day, uint32 year) = 0;
    virtual void Copy(const cIKWDate& other) = 0;
    // Stores a new date object with the same day number, holding one reference for the caller.
    virtual bool Clone(cIKWDate** out) const = 0;
    // True when this date lies between the two, both included, in whichever order they come.
    virtual bool Between(const cIKWDate& a, const cIKWDate& b) const = 0;
    virtual int32 CompareTo(const cIKWDate& other) const = 0;
    virtual uint32 WeekDay() const = 0;
    virtual uint32 Year() const = 0;
    virtual uint32 DayOfYear() const = 0;
    virtual uint32 DayOfMonth() const = 0;
    virtual uint32 FirstDayOfMonth() const = 0;
    virtual uint32 FirstDayOfMonth(uint32 month) const = 0;
    virtual uint32 Hash() const = 0;
    virtual bool IsValid() const = 0;
    virtual bool Leap() const = 0;
    // Copy the later (earlier) of this date and `other` into `out`; this date on a tie.
    virtual void MaxDate(const cIKWDate& other, cIKWDate& out) const = 0;
    virtual void MinDate(const cIKWDate& other, cIKWDate& out) const = 0;
    virtual uint32 Month() const = 0;
    virtual void Previous(uint32 weekday, cIKWDate& out) const = 0;
    virtual uint32 YearLastTwoDigits() const = 0;
    virtual uint32 DayNumber() const = 0;
    virtual bool operator<(const cIKWDate& other) const = 0;
    virtual bool operator<=(const cIKWDate& other) const = 0;
    virtual bool operator>(const cIKWDate& other) const = 0;
    virtual bool operator>=(const cIKWDate& other) const = 0;
    virtual bool operator==(const cIKWDate& other) const = 0;
    virtual bool operator!=(const cIKWDate& other) const = 0;
    // The difference of the day numbers, unsigned 32-bit (a count of days when `other` is earlier).
    virtual uint32 operator-(const cIKWDate& other) const = 0;
    virtual uint32 operator+(const cIKWDate& other) const = 0;
    // The day number moved by n days (a number, not a date).
    virtual uint32 operator-(int32 n) const = 0;
    virtual uint32 operator+(int32 n) const = 0;
    virtual cIKWDate& operator++() = 0;
    virtual cIKWDate& operator--() = 0;
    virtual cIKWDate& operator+=(int32 n) = 0;
    virtual cIKWDate& operator-=(int32 n) = 0;
    virtual void DateString(cIKWString& out, uint32 languageId) const = 0;
    virtual bool DayWithinMonth(uint32 month, uint32 day, uint32 year) const = 0;
    virtual uint32 DaysInYear(uint32 year) const = 0;
    virtual uint32 Jday(uint32 month, uint32 day, uint32 year) const = 0;
    virtual bool LeapYear(uint32 year) const = 0;

protected:
    ~cIKWDate() = default;
};

class cKWDate : public cJNDate, public cIKWDate {
public:
    // Today's local date.
    cKWDate() = default;
    explicit cKWDate(const cIKWDate& other) : cJNDate(other.DayNumber()) {}
    cKWDate(const cKWDate& other) : cJNDate(other.cJNDate::DayNumber()), cIKWDate() {}
    explicit cKWDate(const cJNDate& other) : cJNDate(other) {}
    cKWDate(uint32 month, uint32 day, uint32 year) : cJNDate(month, day, year) {}
    explicit cKWDate(uint32 dayNumber) : cJNDate(dayNumber) {}
    ~cKWDate() override = default;
    // Copies the date; the reference count stays with the object.
    cKWDate& operator=(const cKWDate& other) {
        mDayNumber = other.mDayNumber;
        return *this;
    }

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the object when the count is 1 or less.
    uint32 Release() override;

    uint32 Set(uint32 dayOfYear, uint32 year) override { return cJNDate::Set(dayOfYear, year); }
    uint32 Set(uint32 month, uint32 day, uint32 year) override { return cJNDate::Set(month, day, year); }
    uint32 Set(const cJNTime& time) override { return cJNDate::Set(time); }
    uint32 Set(uint32 dayNumber) override { return cJNDate::Set(dayNumber); }
    uint32 Set(const char* monthName, uint32 day, uint32 year) override {
        return cJNDate::Set(monthName, day, year);
    }
    void Copy(const cIKWDate& other) override { mDayNumber = other.DayNumber(); }
    bool Clone(cIKWDate** out) const override;
    bool Between(const cIKWDate& a, const cIKWDate& b) const override;
    int32 CompareTo(const cIKWDate& other) const override;
    uint32 WeekDay() const override { return cJNDate::WeekDay(); }
    uint32 Year() const override { return cJNDate::Year(); }
    uint32 DayOfYear() const override { return cJNDate::DayOfYear(); }
    uint32 DayOfMonth() const override { return cJNDate::DayOfMonth(); }
    uint32 FirstDayOfMonth() const override { return cJNDate::FirstDayOfMonth(); }
    uint32 FirstDayOfMonth(uint32 month) const override { return cJNDate::FirstDayOfMonth(month); }
    uint32 Hash() const override { return mDayNumber; }
    bool IsValid() const override { return mDayNumber != 0; }
    bool Leap() const override { return cJNDate::Leap(); }
    using cJNDate::MaxDate;
    using cJNDate::MinDate;
    void MaxDate(const cIKWDate& other, cIKWDate& out) const override;
    void MinDate(const cIKWDate& other, cIKWDate& out) const override;
    uint32 Month() const override { return cJNDate::Month(); }
    using cJNDate::Previous;
    void Previous(uint32 weekday, cIKWDate& out) const override;
    uint32 YearLastTwoDigits() const override { return cJNDate::YearLastTwoDigits(); }
    uint32 DayNumber() const override { return mDayNumber; }

    bool operator<(const cIKWDate& other) const override { return mDayNumber < other.DayNumber(); }
    bool operator<=(const cIKWDate& other) const override { return mDayNumber <= other.DayNumber(); }
    bool operator>(const cIKWDate& other) const override { return mDayNumber > other.DayNumber(); }
    bool operator>=(const cIKWDate& other) const override { return mDayNumber >= other.DayNumber(); }
    bool operator==(const cIKWDate& other) const override { return mDayNumber == other.DayNumber(); }
    bool operator!=(const cIKWDate& other) const override { return mDayNumber != other.DayNumber(); }
    uint32 operator-(const cIKWDate& other) const override { return mDayNumber - other.DayNumber(); }
    uint32 operator+(const cIKWDate& other) const override { return mDayNumber + other.DayNumber(); }
    uint32 operator-(int32 n) const override { return mDayNumber - static_cast<uint32>(n); }
    uint32 operator+(int32 n) const override { return mDayNumber + static_cast<uint32>(n); }
    cIKWDate& operator++() override {
        ++mDayNumber;
        return *this;
    }
    cIKWDate& operator--() override {
        --mDayNumber;
        return *this;
    }
    cIKWDate& operator+=(int32 n) override {
        mDayNumber += static_cast<uint32>(n);
        return *this;
    }
    cIKWDate& operator-=(int32 n) override {
        mDayNumber -= static_cast<uint32>(n);
        return *this;
    }
    // Return the date as it was before the change.
    cKWDate operator++(int) {
        cKWDate before(*this);
        ++mDayNumber;
        return before;
    }
    cKWDate operator--(int) {
        cKWDate before(*this);
        --mDayNumber;
        return before;
    }

    using cJNDate::DateString;
    void DateString(cIKWString& out, uint32 languageId) const override;
    bool DayWithinMonth(uint32 month, uint32 day, uint32 year) const override {
        return cJNDate::DayWithinMonth(month, day, year);
    }
    uint32 DaysInYear(uint32 year) const override { return cJNDate::DaysInYear(year); }
    uint32 Jday(uint32 month, uint32 day, uint32 year) const override {
        return cJNDate::Jday(month, day, year);
    }
    bool LeapYear(uint32 year) const override { return cJNDate::LeapYear(year); }

private:
    uint32 mRefCount = 0;
};
