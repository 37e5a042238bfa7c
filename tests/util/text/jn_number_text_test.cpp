#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "util/text/jn_decimal_digits.h"
#include "util/text/jn_number_text.h"

namespace {

struct StrtodCase {
    const char* text;
    double value;
    size_t consumed;
};

struct FtoaCase {
    double value;
    int size;
    int decimals;
    bool ok;
    const char* text;
};

std::string Ftoa(double value, int size, int decimals, bool* ok) {
    std::string buffer(static_cast<size_t>(size) + 8, '#');
    *ok = JNFtoaEnglishA(value, buffer.data(), size, decimals);
    EXPECT_EQ(buffer[static_cast<size_t>(size)], '#') << "wrote past the buffer";
    return std::string(buffer.c_str());
}

} // namespace

TEST(JNNumberText, StrtodEnglishSyntaxAndEnd) {
    const StrtodCase cases[] = {
        {"  -12.5e2xyz", -1250.0, 9},
        {"1e", 1.0, 2},
        {"1e+", 1.0, 3},
        {"abc", 0.0, 0},
        {" -x", 0.0, 2}, // white space and sign are consumed
        {".5", 0.5, 2},
        {"+7.", 7.0, 3},
        {"2E-3;", 0.002, 4},
        {"12,5", 12.0, 2}, // the comma is never a decimal point
        {"inf", 0.0, 0},
        {"nan", 0.0, 0},
        {"0x10", 0.0, 1},
        {"\xA0"
         "5",
         0.0, 0}, // bytes from 0x80 up are not white space
        {"\t\n\v\f\r 9", 9.0, 7},
        {"1e400", std::numeric_limits<double>::infinity(), 5},
        {"-1e400", -std::numeric_limits<double>::infinity(), 6},
        {"1e-400", 0.0, 6},
        {"0e400", 0.0, 5},
        {"1e99999999999999999999", std::numeric_limits<double>::infinity(), 22},
    };
    for (const StrtodCase& c : cases) {
        char* end = nullptr;
        EXPECT_EQ(JNStrtodEnglishA(c.text, &end), c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << c.text;
        EXPECT_EQ(JNAtofEnglishA(c.text), c.value) << c.text;
    }
    EXPECT_EQ(JNAtofEnglishA(nullptr), 0.0);
}

TEST(JNNumberText, StrtodEnglishIsCorrectlyRounded) {
    // Summing digit by digit with a running 0.1 scale is off by an ulp for many of these.
    const char* texts[] = {"0.3",
                           "0.1",
                           "123.456",
                           "2.2250738585072014e-308",
                           "1.7976931348623157e308",
                           "4.9e-324",
                           "0.000001234",
                           "3.141592653589793",
                           "1234567890123456789012345",
                           "100000000000000000000000000000000000000000000000000e-50"};
    for (const char* t : texts)
        EXPECT_EQ(JNAtofEnglishA(t), std::strtod(t, nullptr)) << t;
}

TEST(JNNumberText, FtoaEnglishExamples) {
    const FtoaCase cases[] = {
        {123.456, 32, 2, true, "123.45"},    // cut, not rounded
        {-0.001234, 32, 2, true, "-0.0012"}, // leading fraction zeros do not count
        {1.5, 32, 0, true, "1"},
        {1e20, 32, 3, true, "100000000000000000000"},
        {0.0, 32, 5, true, "0"},
        {-0.0, 32, 5, true, "0"},
        {0.5, 32, 5, true, "0.5"},
        {2.0, 32, 5, true, "2"},
        {-3.25, 32, 1, true, "-3.2"},
        {0.1, 32, 24, true, "0.100000000000000005551115"},
        {1e-70, 32, 5, true, "0"}, // zero at 64 places
        {5e-64, 80, 70, true, "0.0000000000000000000000000000000000000000000000000000000000000005"},
        {1e300, 400, 2, true,
         "100000000000000005250476025520442024870446858110815915491585411551180245798890819578637137508044786"
         "404370444383288387817694252323536043057564479218478670698284838720092657580373783023379478809005936"
         "895323497079994508111903896764088007465274278014249457925878882005684283811566947219638686545940054"
         "0160"},
        {std::numeric_limits<double>::infinity(), 32, 2, true, "inf"},
        {-std::numeric_limits<double>::infinity(), 32, 2, true, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), 32, 2, true, "nan"},
        // Buffers too small: the byte before the write position ends the text.
        {123.456, 3, 2, false, "12"},
        {123.0, 3, 2, false, "12"}, // the NUL itself does not fit
        {123.0, 4, 2, true, "123"},
        {-0.25, 1, 2, false, ""},
        {1.05, 4, 3, false, "1."}, // cut inside the digits: zeros before the cut go too
        {0.1004, 5, 4, false, "0.1"},
        {std::numeric_limits<double>::infinity(), 3, 2, false, "in"},
    };
    for (const FtoaCase& c : cases) {
        bool ok = false;
        EXPECT_EQ(Ftoa(c.value, c.size, c.decimals, &ok), c.text) << c.value << " size " << c.size;
        EXPECT_EQ(ok, c.ok) << c.value << " size " << c.size;
    }
    char untouched[4] = "abc";
    EXPECT_FALSE(JNFtoaEnglishA(1.0, untouched, 0, 2));
    EXPECT_FALSE(JNFtoaEnglishA(1.0, untouched, -5, 2));
    EXPECT_STREQ(untouched, "abc");
}

TEST(JNNumberText, FtoaAndStrtodRoundTripShortValues) {
    // Values with few decimals come back exactly when enough decimals are written.
    const double values[] = {0.3, -12.75, 1234.5678, 0.001, 65535.0, -0.0625, 3.0e-5};
    for (double v : values) {
        char text[128];
        ASSERT_TRUE(JNFtoaEnglishA(v, text, sizeof text, 24));
        EXPECT_EQ(JNAtofEnglishA(text), v) << text;
    }
}

TEST(JNDecimalDigits, ShapeOfDigitsPointAndSign) {
    sJNDecimalDigits d = JNDecimalDigits(0.0, 64);
    EXPECT_EQ(d.digits, "");
    EXPECT_EQ(d.point, 0);
    EXPECT_FALSE(d.negative);

    d = JNDecimalDigits(-123.456, 3);
    EXPECT_EQ(d.digits, "123456");
    EXPECT_EQ(d.point, 3);
    EXPECT_TRUE(d.negative);

    d = JNDecimalDigits(0.00125, 4);
    EXPECT_EQ(d.digits, "13"); // rounded at the fourth place
    EXPECT_EQ(d.point, -2);

    d = JNDecimalDigits(0.999, 2);
    EXPECT_EQ(d.digits, "100");
    EXPECT_EQ(d.point, 1);

    // All 64 places are produced, far beyond 17 significant digits.
    d = JNDecimalDigits(123.456, 64);
    EXPECT_EQ(d.digits.size(), 67u);
    EXPECT_EQ(d.digits.substr(0, 52), "1234560000000000030695446184836328029632568359375000");

    d = JNDecimalDigits(std::numeric_limits<double>::infinity(), 64);
    EXPECT_TRUE(d.digits.empty());
}

TEST(JNNumberText, AtofIsTheCLibraryParse) {
    EXPECT_EQ(JNAtofA("1.5e3"), 1500.0);
    EXPECT_EQ(JNAtofA("0x10"), 16.0);
    EXPECT_EQ(JNAtofA(nullptr), 0.0);
}

namespace {

// Fixed-point text written out as the rules give it, from the value's exact digits at 64 places
// (the C library prints those exactly): the integer digits, then up to `decimals` significant
// fraction digits cut (not rounded); a byte that does not fit turns the byte before it into the
// end of the text, and inside the fraction digits the zeros before the cut go as well.
bool FtoaByTheRules(double value, int size, int decimals, std::string& out) {
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.64f", std::fabs(value));
    const std::string text = exact;
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot), fraction = text.substr(dot + 1);
    std::string digits;
    int point = 0;
    if (whole != "0") {
        digits = whole + fraction;
        point = static_cast<int>(whole.size());
    } else if (const size_t nonZero = fraction.find_first_not_of('0'); nonZero != std::string::npos) {
        digits = fraction.substr(nonZero);
        point = -static_cast<int>(nonZero);
    }
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
    int pos = 0;
    bool cut = false;
    auto put = [&](char c) {
        if (cut)
            return false;
        if (pos >= size) {
            buffer[static_cast<size_t>(std::max(pos - 1, 0))] = '\0';
            cut = true;
            return false;
        }
        buffer[static_cast<size_t>(pos++)] = c;
        return true;
    };
    if (value < 0 && !digits.empty())
        put('-');
    if (std::fabs(value) < 1.0)
        put('0');
    int written = 0;
    for (; written < point && written < static_cast<int>(digits.size()); ++written)
        put(digits[static_cast<size_t>(written)]);
    const int significantEnd = static_cast<int>(digits.find_last_not_of('0') + 1);
    if (written < static_cast<int>(digits.size()) && significantEnd > written && decimals > 0) {
        put('.');
        for (int i = 0; i < -point; ++i)
            put('0');
        for (int at = std::max(point, 0), n = 0; !cut && n < decimals && at < significantEnd; ++at, ++n) {
            if (!put(digits[static_cast<size_t>(at)])) {
                for (int k = pos - 2; k >= 1 && buffer[static_cast<size_t>(k)] == '0'; --k)
                    buffer[static_cast<size_t>(k)] = '\0';
            }
        }
    }
    put('\0');
    out = std::string(buffer.data(),
                      static_cast<size_t>(std::find(buffer.begin(), buffer.end(), '\0') - buffer.begin()));
    return !cut;
}

} // namespace

TEST(JNNumberText, FtoaEnglishOfRandomValuesAndBuffersFollowsTheRules) {
    std::mt19937_64 rng(5);
    int mismatches = 0;
    for (int n = 0; n < 20000 && mismatches < 5; ++n) {
        double value = std::uniform_real_distribution<double>(-10, 10)(rng) *
                       std::pow(10.0, std::uniform_int_distribution<int>(-12, 22)(rng));
        if (n % 7 == 0)
            value = std::round(value * 1000) / 1000; // short fractions, and whole numbers
        const int size = std::uniform_int_distribution<int>(1, 40)(rng);
        const int decimals = std::uniform_int_distribution<int>(0, 30)(rng);
        std::string expected;
        const bool expectedOk = FtoaByTheRules(value, size, decimals, expected);
        bool ok = false;
        const std::string got = Ftoa(value, size, decimals, &ok);
        if (ok != expectedOk || got != expected) {
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << value << " size " << size << " decimals " << decimals << ": '"
                          << got << "' (" << ok << "), the rules give '" << expected << "' (" << expectedOk
                          << ")";
        }
    }
}
