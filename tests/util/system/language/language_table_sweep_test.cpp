// Every language id against the formatting tables: the number, money, time and date texts and the
// separators, each rule written once here as its table gives it, so that an id filed in the wrong
// row of the code's switches shows up (the other tests look at a few ids of each row).
#include "util/system/language/jn_language_utility.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

const std::string kSweepNbsp = "\xC2\xA0";

bool SweepIn(uint32 id, std::initializer_list<uint32> ids) {
    for (uint32 i : ids)
        if (i == id)
            return true;
    return false;
}

bool SweepInRange(uint32 id, uint32 first, uint32 last) {
    return id >= first && id <= last;
}

std::string SweepThousands(uint32 id) {
    if (SweepIn(id, {10, 11, 16}))
        return kSweepNbsp;
    if (SweepIn(id, {3, 4, 5, 6, 7, 8, 9, 13, 14, 35}))
        return ".";
    return ",";
}

std::string SweepDecimal(uint32 id) {
    return SweepIn(id, {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 35}) ? "," : ".";
}

bool SweepSymbolFirst(uint32 id) {
    return SweepIn(id, {1, 2, 5, 7, 8, 10, 12, 15, 17, 18, 19, 20, 34, 35});
}

bool SweepSpaceBetween(uint32 id) {
    return !SweepIn(id, {1, 2, 10, 12, 15, 17, 18, 19, 20});
}

// 1234567 grouped as the table says.
std::string SweepGrouped(uint32 id) {
    const std::string sep = SweepThousands(id);
    return "1" + sep + "234" + sep + "567";
}

struct SweepUtility {
    explicit SweepUtility(uint32 language) {
        u.Init();
        u.SetLanguage(language);
        u.SetCountry(54);
    }
    cJNLanguageUtility u;
};

constexpr uint32 kLastId = 46; // two past the last language: unknown ids follow the "other" rows

TEST(LanguageTableSweep, SeparatorsAndCurrencyPlacement) {
    for (uint32 id = 0; id <= kLastId; ++id) {
        SweepUtility t(id);
        cJNString thousands, decimal;
        t.u.GetThousandSeparator(thousands);
        t.u.GetDecimalSeparator(decimal);
        EXPECT_EQ(thousands.str(), SweepThousands(id)) << "language " << id;
        EXPECT_EQ(decimal.str(), SweepDecimal(id)) << "language " << id;
        EXPECT_EQ(t.u.DoesCurrencySymbolPrecedeAmount(), SweepSymbolFirst(id)) << "language " << id;
        EXPECT_EQ(t.u.IsSpaceBetweenCurrencySymbolAndAmount(), SweepSpaceBetween(id)) << "language " << id;
    }
}

TEST(LanguageTableSweep, NumberAndMoneyText) {
    const cJNString dollar("$");
    for (uint32 id = 0; id <= kLastId; ++id) {
        SweepUtility t(id);
        const std::string digits = SweepGrouped(id);
        cJNString out;
        ASSERT_TRUE(t.u.MakeNumberString(1234567, out));
        EXPECT_EQ(out.str(), digits) << "language " << id;
        const bool signFirst = SweepInRange(id, 1, 10) || SweepIn(id, {12, 13}) || SweepInRange(id, 15, 20);
        if (signFirst || id == 11) { // the others have no negative form of their own
            ASSERT_TRUE(t.u.MakeNumberString(-1234567, out));
            EXPECT_EQ(out.str(), signFirst ? "-" + digits : digits + "-") << "language " << id;
        }

        const std::string space = SweepSpaceBetween(id) ? kSweepNbsp : "";
        const std::string money = SweepSymbolFirst(id) ? "$" + space + digits : digits + space + "$";
        ASSERT_TRUE(t.u.MakeMoneyString(1234567, out, &dollar));
        EXPECT_EQ(out.str(), money) << "language " << id;
        std::string negative = "-" + money;
        if (SweepIn(id, {8, 12}))
            negative = "$" + kSweepNbsp + "-" + digits;
        else if (id == 10)
            negative = "$-" + digits;
        ASSERT_TRUE(t.u.MakeMoneyString(-1234567, out, &dollar));
        EXPECT_EQ(out.str(), negative) << "language " << id;
    }
}

TEST(LanguageTableSweep, TimeText) {
    struct Expected {
        const char* full;
        const char* noSeconds;
        const char* hourOnly;
    };
    for (uint32 id = 0; id <= kLastId; ++id) {
        Expected e{"7:05:03", "7:05", "7:00"};
        if (SweepIn(id, {1, 42}))
            e = {"7:05:03 pm", "7:05 pm", "7 pm"};
        else if (SweepIn(id, {2, 3, 4, 10, 16, 29}))
            e = {"07:05:03", "07:05", "07:00"};
        else if (SweepIn(id, {8, 9, 36, 39, 40}))
            e = {"07.05.03", "07.05", "07:00"};
        else if (SweepIn(id, {5, 28}))
            e = {"7.05.03", "7.05", "7:00"};
        SweepUtility t(id);
        const int32 hour = SweepIn(id, {1, 42}) ? 19 : 7;
        cJNString out;
        ASSERT_TRUE(t.u.MakeTimeString(hour, 5, 3, out));
        EXPECT_EQ(out.str(), e.full) << "language " << id;
        ASSERT_TRUE(t.u.MakeTimeString(hour, 5, -1, out));
        EXPECT_EQ(out.str(), e.noSeconds) << "language " << id;
        ASSERT_TRUE(t.u.MakeTimeString(hour, -1, -1, out));
        EXPECT_EQ(out.str(), e.hourOnly) << "language " << id;
    }
}

TEST(LanguageTableSweep, NumericDateText) {
    using F = cIKWLanguageUtility::DateFormat;
    for (uint32 id = 1; id <= kLastId; ++id) {
        // 5 February 2037.
        std::string date = "2/5/2037", monthYear = "2/2037";
        if (SweepIn(id, {2, 3, 5, 6, 13, 19, 35}))
            date = "5/2/2037";
        else if (SweepIn(id, {7, 8, 9, 14}))
            date = "5-2-2037", monthYear = "2-2037";
        else if (SweepIn(id, {4, 10, 11, 16}))
            date = "5.2.2037", monthYear = "2.2037";
        else if (id == 15)
            date = "2037/2/5", monthYear = "2037/2";
        else if (SweepIn(id, {17, 18, 20}))
            date = "2037-2-5", monthYear = "2037-2";
        SweepUtility t(id);
        cJNString out;
        ASSERT_TRUE(t.u.MakeDateString(2, 5, 2037, out, F::kDateNumeric));
        EXPECT_EQ(out.str(), date) << "language " << id;
        ASSERT_TRUE(t.u.MakeDateString(2, 5, 2037, out, F::kDateNumericMonthYear));
        EXPECT_EQ(out.str(), monthYear) << "language " << id;
    }
}

TEST(LanguageTableSweep, NamedDateTextOfTheEnglishNamedLanguages) {
    using F = cIKWLanguageUtility::DateFormat;
    // Languages 1, 12 (month first) and 2, 13, 19 (day first) share the English month names.
    for (uint32 id : {1u, 2u, 12u, 13u, 19u}) {
        const bool dayFirst = SweepIn(id, {2, 13, 19});
        SweepUtility t(id);
        cJNString out;
        ASSERT_TRUE(t.u.MakeDateString(2, 5, 2037, out, F::kDateMonthNameDayYear));
        EXPECT_EQ(out.str(), dayFirst ? "5 February, 2037" : "February 5, 2037") << "language " << id;
        ASSERT_TRUE(t.u.MakeDateString(2, 5, 2037, out, F::kDateMonthNameYear));
        EXPECT_EQ(out.str(), "February 2037") << "language " << id;
        ASSERT_TRUE(t.u.MakeDateString(2, 5, 2037, out, F::kDateAbbrMonthNameDayYear));
        EXPECT_EQ(out.str(), dayFirst ? "5 Feb., 2037" : "Feb. 5, 2037") << "language " << id;
        ASSERT_TRUE(t.u.MakeDateString(2, 5, 2037, out, F::kDateAbbrMonthNameYear));
        EXPECT_EQ(out.str(), "Feb. 2037") << "language " << id;
    }
}

} // namespace
