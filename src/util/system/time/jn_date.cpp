#include "util/system/time/jn_date.h"

#include <atomic>
#include <ctime>

#include "util/system/time/jn_time.h"
#include "util/system/time/kw_date.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint8 kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr uint16 kFirstDayOfMonth[12] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr const char* kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int64 kDayNumberOffset = 1721119;

bool SystemToday(uint32& month, uint32& day, uint32& year) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return false;
    month = static_cast<uint32>(local.tm_mon + 1);
    day = static_cast<uint32>(local.tm_mday);
    year = static_cast<uint32>(local.tm_year + 1900);
    return true;
}

std::atomic<JNDateTodayFn> gToday{&SystemToday};

} // namespace

void JNSetDateTodaySource(JNDateTodayFn source) {
    gToday.store(source ? source : &SystemToday);
}

cJNDate::cJNDate() {
    uint32 month = 0;
    uint32 day = 0;
    uint32 year = 0;
    if (gToday.load(std::memory_order_relaxed)(month, day, year))
        mDayNumber = Jday(month, day, year);
}

cJNDate::cJNDate(const cIKWDate& other) : mDayNumber(other.DayNumber()) {}

cJNDate::cJNDate(const cKWDate& other) : mDayNumber(other.DayNumber()) {}

cJNDate::cJNDate(uint32 dayOfYear, uint32 year) {
    Set(dayOfYear, year);
}

uint32 cJNDate::Set(uint32 dayOfYear, uint32 year) {
    const uint32 dayBeforeFirst = year == 0 ? kDayNumber1901 : Jday(12, 31, year - 1);
    const uint64 number = uint64(dayBeforeFirst) + dayOfYear;
    mDayNumber = (dayBeforeFirst == 0 || number > 0xFFFFFFFFu) ? 0 : static_cast<uint32>(number);
    return mDayNumber;
}

uint32 cJNDate::Set(uint32 month, uint32 day, uint32 year) {
    return mDayNumber = Jday(month, day, year);
}

uint32 cJNDate::Set(const char* monthName, uint32 day, uint32 year) {
    uint32 month = 1;
    if (monthName != nullptr) {
        for (uint32 m = 0; m < 12; ++m) {
            const char* abbreviation = kMonthAbbreviations[m];
            bool match = true;
            for (int i = 0; i < 3 && match; ++i) {
                // A shorter name stops at its terminator, which matches no letter.
                match = JNTolowerWImp(static_cast<unsigned char>(monthName[i])) ==
                        JNTolowerWImp(static_cast<unsigned char>(abbreviation[i]));
            }
            if (match)
                month = m + 1;
        }
    }
    return Set(month, day, year);
}

uint32 cJNDate::SetFromTimeSeconds(uint32 seconds) {
    return mDayNumber = seconds == 0 ? 0 : seconds / 86400 + kDayNumber1901;
}

uint32 cJNDate::Set(const cJNTime& time) {
    const int64 seconds = time.GetSeconds();
    if (seconds >= 0 && seconds <= cJNTime::kMaxStoredSeconds)
        return SetFromTimeSeconds(static_cast<uint32>(seconds));
    const int64 day = JNFloorDiv(seconds, cJNTime::kSecondsPerDay) + kDayNumber1901;
    return mDayNumber = (day > 0 && day <= 0xFFFFFFFFll) ? static_cast<uint32>(day) : 0u;
}

bool cJNDate::DayWithinMonth(uint32 month, uint32 day, uint32 year) {
    if (month < 1 || month > 12 || day < 1)
        return false;
    const uint32 length = (month == 2 && LeapYear(year)) ? 29u : kDaysInMonth[month - 1];
    return day <= length;
}

uint32 cJNDate::Jday(uint32 month, uint32 day, uint32 year) {
    if (!DayWithinMonth(month, day, year))
        return 0;
    int64 y = year;
    int64 m;
    if (month > 2) {
        m = month - 3;
    } else {
        m = month + 9;
        y -= 1;
    }
    const int64 c = JNFloorDiv(y, 100);
    const int64 a = y - 100 * c;
    const int64 number =
        JNFloorDiv(146097 * c, 4) + (1461 * a) / 4 + (153 * m + 2) / 5 + day + kDayNumberOffset;
    // Far-off years whose number does not fit 32 bits have no day number rather than a wrapped one.
    if (number <= 0 || number > 0xFFFFFFFFll)
        return 0;
    return static_cast<uint32>(number);
}

void cJNDate::Mdy(uint32& month, uint32& day, uint32& year) const {
    const int64 j = 4 * (int64(mDayNumber) - kDayNumberOffset) - 1;
    const int64 y = JNFloorDiv(j, 146097);
    const int64 d = 4 * ((j - 146097 * y) / 4) + 3;
    const int64 y2 = d / 1461;
    const int64 q = ((d - 1461 * y2) + 4) / 4;
    const int64 j3 = 5 * q - 3;
    const int64 m = j3 / 153;
    day = static_cast<uint32>((j3 - 153 * m + 5) / 5);
    int64 fullYear = 100 * y + y2;
    if (m < 10) {
        month = static_cast<uint32>(m + 3);
    } else {
        month = static_cast<uint32>(m - 9);
        ++fullYear;
    }
    // Day numbers before year 0 (and 0 itself) have no meaningful year in this representation.
    year = static_cast<uint32>(fullYear);
}

uint32 cJNDate::Month() const {
    uint32 month, day, year;
    Mdy(month, day, year);
    return month;
}

uint32 cJNDate::DayOfMonth() const {
    uint32 month, day, year;
    Mdy(month, day, year);
    return day;
}

uint32 cJNDate::Year() const {
    uint32 month, day, year;
    Mdy(month, day, year);
    return year;
}

uint32 cJNDate::DayOfYear() const {
    // The day before 1 January of this year; also right for year 0, which has no year before it.
    return mDayNumber - (Jday(1, 1, Year()) - 1);
}

uint32 cJNDate::FirstDayOfMonth(uint32 month) const {
    if (month < 1 || month > 12)
        return 0;
    return kFirstDayOfMonth[month - 1] + ((month >= 3 && LeapYear(Year())) ? 1u : 0u);
}

uint32 cJNDate::WeekDay() const {
    return static_cast<uint32>((uint64(mDayNumber) + 1) % 7 + 6) % 7 + 1;
}

cJNDate cJNDate::Previous(uint32 weekday) const {
    // Days back to the wanted weekday, counted modulo 7 without wrapping through unsigned
    // arithmetic (a Monday looking for a Sunday goes back 1 day, not 5).
    const uint32 back = (WeekDay() + 7 - weekday % 7) % 7;
    return cJNDate(mDayNumber - back);
}

int32 cJNDate::CompareTo(const cJNDate& other) const {
    if (mDayNumber < other.mDayNumber)
        return -1;
    return mDayNumber > other.mDayNumber ? 1 : 0;
}

cJNDate cJNDate::MaxDate(const cJNDate& other) const {
    return other.mDayNumber > mDayNumber ? other : *this;
}

cJNDate cJNDate::MinDate(const cJNDate& other) const {
    return other.mDayNumber < mDayNumber ? other : *this;
}

void cJNDate::NameOfDayString(cJNString&, uint32) const {}

void cJNDate::NameOfMonthString(cJNString&, uint32) const {}

void cJNDate::DateString(cJNString& out, uint32 languageId) const {
    uint32 m, d, y;
    Mdy(m, d, y);
    switch (languageId == 0 ? 1u : languageId) {
    case 0xFFFFFFFFu:
    case 1: // English
        out.Sprintf("%u/%u/%4u", m, d, y);
        break;
    case 3:  // French
    case 4:  // German
    case 10: // Norwegian
    case 11: // Finnish
        out.Sprintf("%u.%u.%4u", d, m, y);
        break;
    case 7:  // Dutch
    case 8:  // Danish
    case 14: // Portuguese
        out.Sprintf("%u-%u-%4u", d, m, y);
        break;
    case 9: // Swedish
        out.Sprintf("%4u.%u.%u", y, m, d);
        break;
    case 15: // Japanese
        out.Sprintf("%4u/%u/%u", y, m, d);
        break;
    default: // UK English, Italian, Spanish, Russian, Hebrew and every other language
        out.Sprintf("%u/%u/%4u", d, m, y);
        break;
    }
}
