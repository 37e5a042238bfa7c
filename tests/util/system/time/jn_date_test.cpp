#include <gtest/gtest.h>

#include "at_scope_end.h"
#include "util/system/time/jn_date.h"
#include "util/system/time/kw_date.h"
#include "util/text/jn_string.h"

namespace {

struct Mdy {
    uint32 month, day, year;
};

Mdy Parts(const cJNDate& d) {
    Mdy r{};
    d.Mdy(r.month, r.day, r.year);
    return r;
}

bool Today2037(uint32& month, uint32& day, uint32& year) {
    month = 2;
    day = 5;
    year = 2037;
    return true;
}

bool NoClock(uint32&, uint32&, uint32&) {
    return false;
}

} // namespace

TEST(Date, DayNumbersOfKnownDates) {
    struct Case {
        uint32 month, day, year, number;
    } cases[] = {
        {1, 1, 2000, 2451545},
        {2, 29, 2000, 2451604},
        {2, 29, 2001, 0},
        {13, 1, 2001, 0},
        {1, 0, 2001, 0},
        {0, 1, 2001, 0},
        {4, 31, 2001, 0},
        {1, 1, 1901, 2415386},
        {2, 5, 2037, 2465095},
        {12, 31, 0, 1721425},
        {1, 1, 1, 1721426},
        // January and February of year 0 count from the year before it.
        {1, 1, 0, 1721060},
        {2, 29, 0, 1721119},
        // A number that does not fit 32 bits is no date, not a wrapped one.
        {1, 1, 20000000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cJNDate::Jday(c.month, c.day, c.year), c.number)
            << c.month << "/" << c.day << "/" << c.year;
        if (c.number == 0)
            continue;
        const Mdy back = Parts(cJNDate(c.number));
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
        EXPECT_EQ(back.year, c.year);
    }
}

TEST(Date, ConversionRoundTripsEveryDay) {
    // Every day from 1 January of year 0 to the year 3000, and a stretch around a far year where a
    // 32-bit product would overflow.
    const uint32 ranges[][2] = {{1721060, cJNDate::Jday(12, 31, 3000)},
                                {cJNDate::Jday(1, 1, 2999990), cJNDate::Jday(12, 31, 3000010)}};
    for (const auto& range : ranges) {
        uint32 expectedWeekDay = cJNDate(range[0]).WeekDay();
        for (uint32 n = range[0]; n <= range[1]; ++n) {
            const cJNDate date(n);
            const Mdy p = Parts(date);
            ASSERT_EQ(cJNDate::Jday(p.month, p.day, p.year), n) << n;
            ASSERT_EQ(date.WeekDay(), expectedWeekDay) << n;
            expectedWeekDay = expectedWeekDay % 7 + 1;
        }
    }
}

TEST(Date, SetForms) {
    cJNDate d(1u);
    EXPECT_EQ(d.Set(0u, 0u), 2415386u) << "day 0 of year 0 is 1 January 1901";
    EXPECT_EQ(d.Set(1u, 2000u), 2451545u);
    EXPECT_EQ(d.Set(0u, 2000u), cJNDate::Jday(12, 31, 1999));
    EXPECT_EQ(d.Set(366u, 2000u), cJNDate::Jday(12, 31, 2000));
    EXPECT_EQ(cJNDate(60u, 2000u).DayNumber(), cJNDate::Jday(2, 29, 2000));
    EXPECT_EQ(d.Set(2u, 30u, 2000u), 0u);
    EXPECT_FALSE(d.IsValid());
    EXPECT_EQ(d.Set(12345u), 12345u);
    // A day past the 32-bit range gives no date in either form, never a wrapped one.
    EXPECT_EQ(d.Set(0xFFFFFFFFu, 0u), 0u);
    EXPECT_EQ(d.Set(0xFFFFFFFFu, 2000u), 0u);

    struct Case {
        const char* name;
        uint32 month;
    } names[] = {{"aug", 8}, {"AUGUST", 8}, {"August", 8}, {"xyz", 1}, {"Ma", 1}, {"", 1}, {"dEc", 12}};
    for (const auto& c : names)
        EXPECT_EQ(d.Set(c.name, 3, 2003), cJNDate::Jday(c.month, 3, 2003)) << c.name;
    EXPECT_EQ(d.Set(nullptr, 3, 2003), cJNDate::Jday(1, 3, 2003));

    EXPECT_EQ(d.SetFromTimeSeconds(0), 0u);
    EXPECT_EQ(d.SetFromTimeSeconds(86401), 2415387u);
    EXPECT_EQ(d.SetFromTimeSeconds(49710u * 86400u - 1u), 2465095u); // 5 February 2037, 23:59:59
    EXPECT_EQ(d.SetFromTimeSeconds(0xFFFFFFFFu), 2465096u);
}

TEST(Date, CalendarQueries) {
    EXPECT_FALSE(cJNDate::LeapYear(1900));
    EXPECT_TRUE(cJNDate::LeapYear(2000));
    EXPECT_TRUE(cJNDate::LeapYear(2004));
    EXPECT_FALSE(cJNDate::LeapYear(2100));
    EXPECT_TRUE(cJNDate::LeapYear(0));
    EXPECT_EQ(cJNDate::DaysInYear(2000), 366u);
    EXPECT_EQ(cJNDate::DaysInYear(2001), 365u);
    EXPECT_TRUE(cJNDate::DayWithinMonth(2, 29, 2000));
    EXPECT_FALSE(cJNDate::DayWithinMonth(2, 29, 1900));

    EXPECT_EQ(cJNDate(12, 31, 2000).DayOfYear(), 366u);
    EXPECT_EQ(cJNDate(1, 1, 2000).DayOfYear(), 1u);
    EXPECT_EQ(cJNDate(3, 1, 0).DayOfYear(), 61u);
    EXPECT_EQ(cJNDate(5, 5, 2000).FirstDayOfMonth(3), 61u);
    EXPECT_EQ(cJNDate(5, 5, 2001).FirstDayOfMonth(3), 60u);
    EXPECT_EQ(cJNDate(5, 5, 2001).FirstDayOfMonth(2), 32u);
    EXPECT_EQ(cJNDate(5, 5, 2001).FirstDayOfMonth(), 121u);
    EXPECT_EQ(cJNDate(5, 5, 2001).FirstDayOfMonth(13), 0u);
    EXPECT_EQ(cJNDate(5, 5, 2001).FirstDayOfMonth(0), 0u);
    EXPECT_EQ(cJNDate(7, 2, 2004).YearLastTwoDigits(), 4u);
}

TEST(Date, WeekDaysAndPrevious) {
    EXPECT_EQ(cJNDate(1, 1, 2000).WeekDay(), 6u) << "Saturday";
    EXPECT_EQ(cJNDate(1, 2, 2000).WeekDay(), 7u) << "Sunday";
    EXPECT_EQ(cJNDate(1, 3, 2000).WeekDay(), 1u) << "Monday";
    // The last day number follows the one before it, without wrapping to the start of the week.
    EXPECT_EQ(cJNDate(0xFFFFFFFFu).WeekDay(), cJNDate(0xFFFFFFFEu).WeekDay() % 7 + 1);

    const cJNDate monday(1, 3, 2000);
    const cJNDate sunday(1, 2, 2000);
    EXPECT_EQ(monday.Previous(1), monday);
    EXPECT_EQ(sunday.Previous(1), cJNDate(12, 27, 1999));
    EXPECT_EQ(monday.Previous(7), sunday) << "a Monday looking for a Sunday goes back one day";
    EXPECT_EQ(monday.Previous(6), cJNDate(1, 1, 2000));
    for (uint32 wd = 1; wd <= 7; ++wd) {
        const cJNDate p = cJNDate(6, 15, 2011).Previous(wd);
        EXPECT_EQ(p.WeekDay(), wd);
        EXPECT_LE(p, cJNDate(6, 15, 2011));
        EXPECT_GT(p, cJNDate(6, 8, 2011));
    }
}

TEST(Date, CompareAndArithmetic) {
    const cJNDate a(1, 1, 2000), b(1, 2, 2000);
    EXPECT_EQ(a.CompareTo(b), -1);
    EXPECT_EQ(b.CompareTo(a), 1);
    EXPECT_EQ(a.CompareTo(cJNDate(a)), 0);
    EXPECT_EQ(a.MaxDate(b), b);
    EXPECT_EQ(a.MinDate(b), a);
    EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b);
    EXPECT_EQ(a.Hash(), 2451545u);
    cJNDate c(a);
    c += 31;
    EXPECT_EQ(c, cJNDate(2, 1, 2000));
    c -= 32;
    EXPECT_EQ(c, cJNDate(12, 31, 1999));
}

TEST(Date, DateStringByLanguage) {
    struct Case {
        uint32 language;
        const char* text;
    } cases[] = {
        {0xFFFFFFFFu, "2/5/2037"}, {0, "2/5/2037"},  {1, "2/5/2037"},  {2, "5/2/2037"},  {5, "5/2/2037"},
        {6, "5/2/2037"},           {13, "5/2/2037"}, {3, "5.2.2037"},  {4, "5.2.2037"},  {10, "5.2.2037"},
        {11, "5.2.2037"},          {7, "5-2-2037"},  {8, "5-2-2037"},  {14, "5-2-2037"}, {9, "2037.2.5"},
        {15, "2037/2/5"},          {12, "5/2/2037"}, {99, "5/2/2037"},
    };
    const cJNDate date(2465095u);
    for (const Case& c : cases) {
        cJNString out;
        date.DateString(out, c.language);
        EXPECT_STREQ(out.ToChar(), c.text) << "language " << c.language;
    }
    cJNString out;
    cJNDate(7, 2, 2004).DateString(out, 1);
    EXPECT_STREQ(out.ToChar(), "7/2/2004");
    cJNDate(7, 2, 2004).DateString(out, 4);
    EXPECT_STREQ(out.ToChar(), "2.7.2004");
    cJNDate(7, 2, 999).DateString(out, 1);
    EXPECT_STREQ(out.ToChar(), "7/2/ 999") << "the year is at least four wide";
}

TEST(Date, TodayComesThroughTheSeam) {
    JNSetDateTodaySource(&Today2037);
    const AtScopeEnd undoDateTodaySource([] { JNSetDateTodaySource(nullptr); });
    EXPECT_EQ(cJNDate().DayNumber(), 2465095u);
    EXPECT_EQ(cKWDate().DayNumber(), 2465095u);
    JNSetDateTodaySource(&NoClock);
    EXPECT_FALSE(cJNDate().IsValid());
    JNSetDateTodaySource(nullptr);
    const cJNDate today;
    EXPECT_TRUE(today.IsValid());
    EXPECT_GE(today.Year(), 2024u);
}

TEST(KWDate, ObjectLifetimeAndInterfaces) {
    cKWDate* date = new cKWDate(2, 5, 2037);
    cIKWDate* iface = nullptr;
    ASSERT_TRUE(date->QueryInterface(kIKWDateIID, reinterpret_cast<void**>(&iface)));
    EXPECT_EQ(iface, static_cast<cIKWDate*>(date));
    cIKWUnknown* unknown = nullptr;
    ASSERT_TRUE(date->QueryInterface(kIKWUnknownIID, reinterpret_cast<void**>(&unknown)));
    void* other = &other;
    EXPECT_FALSE(date->QueryInterface(0x1234, &other));
    EXPECT_EQ(other, &other);

    cIKWDate* clone = nullptr;
    ASSERT_TRUE(iface->Clone(&clone));
    EXPECT_EQ(clone->DayNumber(), 2465095u);
    EXPECT_EQ(clone->Release(), 0u) << "a clone holds exactly the caller's reference";

    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(iface->Release(), 0u); // destroys; ASan reports a leak or double free otherwise

    cKWDate fresh(1u);
    cKWDate copy(fresh);
    fresh.AddRef();
    EXPECT_EQ(copy.AddRef(), 1u) << "a copy starts with no references";
    EXPECT_EQ(copy.AddRef(), 2u);
    EXPECT_EQ(copy.Release(), 1u);
}

TEST(KWDate, InterfaceOperations) {
    cKWDate d(1, 3, 2000);
    cIKWDate& i = d;
    const cKWDate lo(12, 1, 1999), hi(2, 1, 2000);
    EXPECT_TRUE(i.Between(lo, hi));
    EXPECT_TRUE(i.Between(hi, lo));
    EXPECT_TRUE(i.Between(d, hi));
    EXPECT_FALSE(lo.Between(d, hi));

    cKWDate out(1u);
    i.MaxDate(hi, out);
    EXPECT_EQ(out.DayNumber(), hi.DayNumber());
    i.MinDate(hi, out);
    EXPECT_EQ(out.DayNumber(), d.DayNumber());
    i.Previous(7, out);
    EXPECT_EQ(out.DayNumber(), cJNDate::Jday(1, 2, 2000));
    out.Copy(lo);
    EXPECT_EQ(out.DayNumber(), lo.DayNumber());

    EXPECT_EQ(i.CompareTo(hi), -1);
    EXPECT_TRUE(i < hi && i <= hi && hi > i && hi >= i && i != hi && i == cKWDate(1, 3, 2000));
    EXPECT_EQ(hi - i, 29u);
    EXPECT_EQ(i - hi, uint32(-29)) << "an unsigned count of days";
    EXPECT_EQ(i + 10, d.DayNumber() + 10);
    EXPECT_EQ(i - 3, d.DayNumber() - 3);
    EXPECT_EQ(i + lo, d.DayNumber() + lo.DayNumber());

    EXPECT_EQ(&++i, &i);
    EXPECT_EQ(i.DayOfMonth(), 4u);
    --i;
    i += 29;
    EXPECT_EQ(i.Month(), 2u);
    EXPECT_EQ(i.DayOfMonth(), 1u);
    i -= 29;
    const cKWDate before = d++;
    EXPECT_EQ(before.DayOfMonth(), 3u);
    EXPECT_EQ(d.DayOfMonth(), 4u);
    const cKWDate beforeDown = d--;
    EXPECT_EQ(beforeDown.DayOfMonth(), 4u);

    EXPECT_EQ(i.Year(), 2000u);
    EXPECT_EQ(i.YearLastTwoDigits(), 0u);
    EXPECT_EQ(i.DayOfYear(), 3u);
    EXPECT_EQ(i.WeekDay(), 1u);
    EXPECT_TRUE(i.Leap());
    EXPECT_TRUE(i.IsValid());
    EXPECT_EQ(i.FirstDayOfMonth(), 1u);
    EXPECT_EQ(i.FirstDayOfMonth(4), 92u);
    EXPECT_EQ(i.Hash(), d.DayNumber());
    EXPECT_EQ(i.Jday(1, 1, 2000), 2451545u);
    EXPECT_TRUE(i.LeapYear(2000));
    EXPECT_EQ(i.DaysInYear(1999), 365u);
    EXPECT_FALSE(i.DayWithinMonth(2, 30, 2000));
    EXPECT_EQ(i.Set("jun", 1, 2000), cJNDate::Jday(6, 1, 2000));
    EXPECT_EQ(i.Set(2u, 2001u), cJNDate::Jday(1, 2, 2001));

    cJNString text("old");
    cIKWString& asInterface = text;
    i.DateString(asInterface, 3);
    EXPECT_STREQ(text.ToChar(), "2.1.2001");

    const cJNDate plain(d);
    EXPECT_EQ(plain.DayNumber(), d.DayNumber());
    const cJNDate fromInterface(static_cast<const cIKWDate&>(d));
    EXPECT_EQ(fromInterface, plain);
    EXPECT_EQ(cKWDate(plain).DayNumber(), plain.DayNumber());
    EXPECT_EQ(cKWDate(static_cast<const cIKWDate&>(d)).DayNumber(), plain.DayNumber());
}
