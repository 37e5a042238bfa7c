#include "util/system/language/jn_language_utility.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

const std::string kNbsp = "\xC2\xA0";

// A utility set up as the language manager sets up its own.
struct Utility {
    explicit Utility(uint32 language, uint32 country = 54) {
        u.Init();
        u.SetLanguage(language);
        u.SetCountry(country);
    }
    cJNLanguageUtility u;
};

std::string Nb(std::string text) {
    // Writes "_" for the no-break space so that expectations stay readable.
    for (size_t pos; (pos = text.find('_')) != std::string::npos;)
        text.replace(pos, 1, kNbsp);
    return text;
}

TEST(JNLanguageUtility, NumberText) {
    struct Case {
        uint32 language;
        int64 value;
        const char* expected;
    } cases[] = {
        {1, 0, "0"},
        {1, 999, "999"},
        {1, 1000, "1,000"},
        {1, -1234567, "-1,234,567"},
        {4, 1234567, "1.234.567"},
        {10, 1234567, "1_234_567"},
        {11, -1234567, "1_234_567-"},
        {16, -12345, "-12_345"},
        // Languages whose sign had no place: in front, like most.
        {0, -5, "-5"},
        {14, -1234, "-1.234"},
        {21, -1234, "-1,234"},
        {44, -1234, "-1,234"},
        {1000, -1234, "-1,234"},
        {1, INT64_MIN, "-9,223,372,036,854,775,808"},
        {1, INT64_MAX, "9,223,372,036,854,775,807"},
    };
    for (const Case& c : cases) {
        Utility t(c.language);
        cJNString out;
        EXPECT_TRUE(t.u.MakeNumberString(c.value, out));
        EXPECT_EQ(out.str(), Nb(c.expected)) << "language " << c.language << " value " << c.value;
    }
}

TEST(JNLanguageUtility, MoneyText) {
    struct Case {
        uint32 language;
        int64 amount;
        const char* symbol; // null: the language's own
        const char* expected;
    } cases[] = {
        {1, 1234, nullptr, "$1,234"},
        {1, -1234, "$", "-$1,234"},
        {8, 1234, "$", "$_1.234"},
        {8, -1234, "$", "$_-1.234"},
        {10, 1234, "$", "$1_234"},
        {10, -1234, "$", "$-1_234"},
        {12, -1234, "$", "$_-1,234"},
        {4, 1234567, nullptr, "1.234.567_$"},
        {4, -5, nullptr, "-5_$"},
        {3, 1234, "€", "1.234_€"},
        {34, 1234, nullptr, "$_1,234"},
        {21, -1234, nullptr, "-1,234_$"},
        {1, INT64_MIN, nullptr, "-$9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        Utility t(c.language);
        cJNString out, symbol(c.symbol ? c.symbol : "");
        EXPECT_TRUE(t.u.MakeMoneyString(c.amount, out, c.symbol ? &symbol : nullptr));
        EXPECT_EQ(out.str(), Nb(c.expected)) << "language " << c.language << " amount " << c.amount;
    }
}

TEST(JNLanguageUtility, FormattedMoneyText) {
    struct Case {
        uint32 language;
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {1, 1234.5, "%.2f%%", "$1,234.50%"},
        {1, -1234567.891, "Total: %.2f", "Total: -$1,234,567.89"},
        {1, 1234.5, "%10.2f", "$   1,234.50"},
        {1, 5, "100%% %.1f", "100% $5.0"},
        {1, 999.25, "%.2f", "$999.25"},
        {1, 1234.5, "%e", "$1.234500e+03"},
        // The sign is the money text's alone: a '+' or blank flag adds none of its own.
        {1, 1234.5, "%+.2f", "$1,234.50"},
        {1, -1234.5, "%+.2f", "-$1,234.50"},
        {1, -1234.5, "% .2f", "-$1,234.50"},
        {1, -1234.5, "%+ 10.2f", "-$   1,234.50"},
        {1, 1234.5, "%-+12.1f|", "$1,234.5      |"}, // other flags stay
        // The language's own separators: grouping and decimal point.
        {4, 1234.5, "%.2f", "1.234,50_$"},
        {11, 1234567.5, "%.1f", "1_234_567,5_$"},
        {8, -1234.5, "%.0f", "$_-1.234"},
    };
    for (const Case& c : cases) {
        Utility t(c.language);
        cJNString out;
        EXPECT_TRUE(t.u.MakeFormattedMoneyString(c.value, out, cJNString(c.format), nullptr)) << c.format;
        EXPECT_EQ(out.str(), Nb(c.expected)) << "language " << c.language << " format " << c.format;
    }
}

TEST(JNLanguageUtility, FormattedMoneyRefusesFormatsWithoutAFloatingConversion) {
    Utility t(1);
    for (const char* format : {"%d", "no conversion", "%%", "%s", "%lf", "%5.2Lf", "%*f", "%.*f", "%.999f",
                               "%999f", "%1$f", "abc %"}) {
        cJNString out("old");
        EXPECT_FALSE(t.u.MakeFormattedMoneyString(1.0, out, cJNString(format), nullptr)) << format;
        EXPECT_TRUE(out.empty()) << format;
    }
}

TEST(JNLanguageUtility, FormattedNumberTextReadsOneDoubleAtMost) {
    Utility t(4);
    cJNString out;
    EXPECT_TRUE(t.u.MakeFormattedNumberString(1234.5, out, cJNString("%.2f")));
    EXPECT_EQ(out.str(), "1234.50"); // no separators
    EXPECT_TRUE(t.u.MakeFormattedNumberString(2.5, out, cJNString("%5.1lf%%")));
    EXPECT_EQ(out.str(), "  2.5%");
    EXPECT_TRUE(t.u.MakeFormattedNumberString(2.5, out, cJNString("plain")));
    EXPECT_EQ(out.str(), "plain");
    for (const char* format : {"%s", "%d", "%.1f %.1f", "%n", "%*f", "%", "%.1000f"}) {
        out = "old";
        EXPECT_FALSE(t.u.MakeFormattedNumberString(1.0, out, cJNString(format))) << format;
        EXPECT_TRUE(out.empty()) << format;
    }
}

TEST(JNLanguageUtility, TimeText) {
    struct Case {
        uint32 language;
        int32 hour, minute, second;
        const char* expected;
    } cases[] = {
        {1, 0, 5, -1, "12:05 am"},
        {1, 13, 7, 9, "1:07:09 pm"},
        {1, 12, -1, -1, "12 pm"},
        {1, 25, 61, 61, "1:01:01 am"},
        {42, 11, 59, 59, "11:59:59 am"},
        {2, 25, 61, 61, "01:01:01"},
        {2, 7, 5, -1, "07:05"},
        {2, 7, -1, -1, "07:00"},
        {8, 7, 5, 3, "07.05.03"},
        {8, 7, 5, -1, "07.05"},
        {8, 7, -1, -1, "07:00"},
        {5, 7, 5, 3, "7.05.03"},
        {5, 7, 5, -1, "7.05"},
        {5, 7, -1, -1, "7:00"},
        {6, 7, 5, 3, "7:05:03"},
        {6, 17, 5, -1, "17:05"},
        {0, 9, 0, 0, "9:00:00"},
        // A negative hour counts back from midnight; a negative minute drops the seconds too.
        {1, -1, 0, 0, "11:00:00 pm"},
        {2, 7, -1, 30, "07:00"},
    };
    for (const Case& c : cases) {
        Utility t(c.language);
        cJNString out;
        EXPECT_TRUE(t.u.MakeTimeString(c.hour, c.minute, c.second, out));
        EXPECT_EQ(out.str(), c.expected)
            << "language " << c.language << " " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST(JNLanguageUtility, DateText) {
    using F = cIKWLanguageUtility::DateFormat;
    struct Case {
        uint32 language;
        int32 month, day;
        uint32 year;
        F format;
        const char* expected;
    } cases[] = {
        {1, 2, 5, 37, F::kDateNumeric, "2/5/37"},
        {1, 2, 5, 7, F::kDateNumericMonthYear, "2/07"},
        {1, 2, 5, 2037, F::kDateMonthNameDayYear, "February 5, 2037"},
        {1, 2, 5, 2037, F::kDateMonthNameYear, "February 2037"},
        {1, 2, 5, 2037, F::kDateAbbrMonthNameDayYear, "Feb. 5, 2037"},
        {1, 2, 5, 2037, F::kDateAbbrMonthNameYear, "Feb. 2037"},
        {2, 2, 5, 2037, F::kDateNumeric, "5/2/2037"},
        {2, 2, 5, 2037, F::kDateMonthNameDayYear, "5 February, 2037"},
        {2, 2, 5, 2037, F::kDateAbbrMonthNameDayYear, "5 Feb., 2037"},
        {3, 8, 15, 1999, F::kDateMonthNameYear, "Août 1999"},
        {7, 2, 5, 2037, F::kDateNumeric, "5-2-2037"},
        {7, 2, 5, 2037, F::kDateNumericMonthYear, "2-2037"},
        {4, 2, 5, 2037, F::kDateNumeric, "5.2.2037"},
        {4, 3, 5, 2037, F::kDateMonthNameDayYear, "5 März, 2037"},
        {4, 2, 5, 2037, F::kDateNumericMonthYear, "2.2037"},
        {15, 2, 5, 2037, F::kDateNumeric, "2037/2/5"},
        {15, 2, 5, 2037, F::kDateMonthNameDayYear, "2037.2 月.5"},
        {17, 2, 5, 2037, F::kDateNumeric, "2037-2-5"},
        {20, 5, 1, 2037, F::kDateAbbrMonthNameYear, "2037 오월"},
        {15, 2, 5, 2037, F::kDateNumericMonthYear, "2037/2"},
        {15, 2, 5, 2037, F::kDateMonthNameYear, "2037.2 月"},
        {15, 2, 5, 2037, F::kDateAbbrMonthNameDayYear, "2037.2 月.5"},
        {15, 2, 5, 2037, F::kDateAbbrMonthNameYear, "2037.2 月"},
        {20, 5, 1, 2037, F::kDateNumericMonthYear, "2037-5"},
        {20, 5, 1, 2037, F::kDateMonthNameDayYear, "2037 오월 1"},
        {20, 5, 1, 2037, F::kDateMonthNameYear, "2037 오월"},
        {20, 5, 1, 2037, F::kDateAbbrMonthNameDayYear, "2037 오월 1"},
        {2, 2, 5, 2037, F::kDateAbbrMonthNameYear, "Feb. 2037"},
        {10, 2, 5, 2037, F::kDateMonthNameDayYear, "5 Untranslated, 2037"},
        {30, 2, 5, 2037, F::kDateNumeric, "2/5/2037"},
        {0, 2, 5, 2037, F::kDateNumeric, "2/5/2037"},
        // Year widths.
        {1, 1, 1, 0, F::kDateNumericMonthYear, "1/00"},
        {1, 1, 1, 123, F::kDateNumericMonthYear, "1/123"},
        {1, 1, 1, 99999, F::kDateNumericMonthYear, "1/99999"},
        {1, 1, 1, 123456, F::kDateNumericMonthYear, "1/123456"},
    };
    for (const Case& c : cases) {
        Utility t(c.language);
        cJNString out;
        EXPECT_TRUE(t.u.MakeDateString(c.month, c.day, c.year, out, c.format));
        EXPECT_EQ(out.str(), c.expected) << "language " << c.language << " format " << c.format;
    }
    Utility t(1);
    cJNString out("kept");
    EXPECT_FALSE(t.u.MakeDateString(2, 5, 2037, out, static_cast<F>(6)));
    EXPECT_EQ(out.str(), "kept");
}

TEST(JNLanguageUtility, DayAndMonthNames) {
    Utility german(4);
    cJNString out;
    EXPECT_TRUE(german.u.GetDayName(1, out));
    EXPECT_EQ(out.str(), "Montag");
    EXPECT_TRUE(german.u.GetAbbrMonthName(3, out));
    EXPECT_EQ(out.str(), "Mär");
    for (uint8 day : {uint8(0), uint8(8)}) {
        cJNString name("stale");
        EXPECT_FALSE(german.u.GetDayName(day, name));
        EXPECT_EQ(name.str(), "Untranslated");
    }
    EXPECT_FALSE(german.u.GetMonthName(13, out));

    Utility danish(8);
    EXPECT_FALSE(danish.u.GetAbbrDayName(1, out));
    EXPECT_EQ(out.str(), "Untranslated");
    EXPECT_TRUE(danish.u.GetAbbrMonthName(12, out));
    EXPECT_EQ(out.str(), "Dec");

    Utility swedish(9);
    EXPECT_TRUE(swedish.u.GetAbbrDayName(1, out));
    EXPECT_EQ(out.str(), "Mån");
    Utility finnish(11);
    EXPECT_TRUE(finnish.u.GetMonthName(1, out));
    EXPECT_EQ(out.str(), "tammikuu");
    Utility japanese(15);
    EXPECT_TRUE(japanese.u.GetAbbrMonthName(12, out));
    EXPECT_EQ(out.str(), "12 月");
    EXPECT_TRUE(japanese.u.GetAbbrDayName(7, out));
    EXPECT_EQ(out.str(), "日曜日");

    Utility norwegian(10);
    EXPECT_FALSE(norwegian.u.GetMonthName(1, out));
    EXPECT_TRUE(norwegian.u.GetDayName(6, out));
    EXPECT_EQ(out.str(), "Lørdag");
    Utility unknown(300);
    EXPECT_FALSE(unknown.u.GetDayName(1, out));
}

TEST(JNLanguageUtility, SeparatorsAndCurrencyPlacement) {
    struct Case {
        uint32 language;
        const char* thousands;
        const char* decimal;
        bool own, precedes, space;
    } cases[] = {
        {1, ",", ".", true, true, false},   {2, ",", ".", true, true, false},
        {3, ".", ",", true, false, true},   {5, ".", ",", true, true, true},
        {9, ".", ",", true, false, true},   {10, "_", ",", true, true, false},
        {11, "_", ",", true, false, true},  {12, ",", ".", true, true, false},
        {16, "_", ",", true, false, true},  {19, ",", ".", true, true, false},
        {35, ".", ",", true, true, true},   {26, ",", ".", false, false, true},
        {33, ",", ".", false, false, true}, {34, ",", ".", false, true, true},
        {0, ",", ".", false, false, true},  {31, ",", ".", false, false, true},
        {36, ",", ".", false, false, true}, {500, ",", ".", false, false, true},
    };
    for (const Case& c : cases) {
        Utility t(c.language);
        cJNString thousands, decimal, symbol;
        EXPECT_EQ(t.u.GetThousandSeparator(thousands), c.own) << c.language;
        EXPECT_EQ(thousands.str(), Nb(c.thousands)) << c.language;
        EXPECT_EQ(t.u.GetDecimalSeparator(decimal), c.own) << c.language;
        EXPECT_EQ(decimal.str(), c.decimal) << c.language;
        EXPECT_EQ(t.u.DoesCurrencySymbolPrecedeAmount(), c.precedes) << c.language;
        EXPECT_EQ(t.u.IsSpaceBetweenCurrencySymbolAndAmount(), c.space) << c.language;
        EXPECT_TRUE(t.u.GetCurrencySymbol(symbol));
        EXPECT_EQ(symbol.str(), "$");
    }
}

TEST(JNLanguageUtility, LanguageTraits) {
    struct Case {
        uint32 language;
        int32 charset;
        uint32 drivingSide;
        bool reversedNames, multiByte;
    } cases[] = {
        {1, 1252, 1, false, false}, {2, 1252, 0, false, false}, {13, 1250, 1, false, true},
        {15, 932, 0, true, true},   {17, 936, 1, true, true},   {19, 874, 1, false, true},
        {22, 1256, 1, false, true}, {27, 1253, 1, false, true}, {43, 1252, 1, false, true},
    };
    for (const Case& c : cases) {
        Utility t(c.language);
        EXPECT_EQ(t.u.GetCharacterSetFromLanguage(), c.charset) << c.language;
        EXPECT_EQ(t.u.GetLanguageRoadDrivingSide(), c.drivingSide) << c.language;
        EXPECT_EQ(t.u.AreFirstAndLastNamesReversed(), c.reversedNames) << c.language;
        EXPECT_EQ(t.u.DoesLanguageUseInputMethodEditing(), c.reversedNames) << c.language;
        EXPECT_EQ(t.u.DoesLanguageUseMultiByteCharacters(), c.multiByte) << c.language;
    }
    Utility russian(13);
    EXPECT_TRUE(russian.u.DoesLanguageUseCharacterSet(1251));
    EXPECT_FALSE(russian.u.DoesLanguageUseCharacterSet(1257));
    EXPECT_EQ(Utility(1, 54).u.GetMeasurementSystem(), 0u);
    EXPECT_EQ(Utility(1, 53).u.GetMeasurementSystem(), 1u);
}

TEST(JNLanguageUtility, CaseMappingAndComparison) {
    Utility t(3);
    cJNString out;
    EXPECT_TRUE(t.u.ConvertToUpperCase(cJNString("straße café"), out));
    EXPECT_EQ(out.str(), "STRAßE CAFé");
    EXPECT_TRUE(t.u.ConvertToLowerCase(cJNString("ÉTÉ Deutsch"), out));
    EXPECT_EQ(out.str(), "ÉtÉ deutsch"); // only ASCII letters change

    EXPECT_EQ(t.u.CompareStrings(cJNString("german"), cJNString("German"), false), 0);
    EXPECT_NE(t.u.CompareStrings(cJNString("german"), cJNString("German"), true), 0);
    EXPECT_LT(t.u.CompareStrings(cJNString("a"), cJNString("B"), false), 0);
    EXPECT_GT(t.u.CompareStrings(cJNString("abc"), cJNString("ab"), true), 0);
    // Letters outside ASCII take part in the comparison; they are not cut away.
    EXPECT_NE(t.u.CompareStrings(cJNString("Français"), cJNString("Fran"), false), 0);
    EXPECT_NE(t.u.CompareStrings(cJNString("Español"), cJNString("Espanol"), false), 0);
}

TEST(JNLanguageUtility, ObjectFaces) {
    auto* u = new cJNLanguageUtility;
    void* face = nullptr;
    ASSERT_TRUE(u->QueryInterface(kIKWLanguageUtilityIID, &face));
    EXPECT_EQ(face, static_cast<cIKWLanguageUtility*>(u));
    EXPECT_TRUE(u->QueryInterface(kIKWUnknownIID, &face));
    face = nullptr;
    EXPECT_FALSE(u->QueryInterface(0x12345678, &face));
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(u->Release(), 1u);
    EXPECT_EQ(u->Release(), 0u); // destroyed
}

} // namespace
