#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/text/jn_integer_text.h"

TEST(JNIntegerText, Atoi64) {
    const struct {
        const char* text;
        int64 value;
    } cases[] = {
        {"  -42abc", -42},
        {"+17", 17},
        {"\t\n 8", 8},
        {"x12", 0},
        {"", 0},
        {"- 5", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", INT64_MIN}, // wraps
        {"-9223372036854775809", INT64_MAX},
        // An unsigned 64-bit text comes through whole, as its bits (the variant converter's unsigned
        // numbers are read so); longer runs of digits keep the low 64 bits.
        {"18446744073709551615", -1},
        {"18446744073709551617", 1},
        {"-", 0},
        {"+", 0},
        {"\xA0"
         "7",
         0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JNAtoi64A(c.text), c.value) << c.text;
    EXPECT_EQ(JNAtoi64A(nullptr), 0);
}

TEST(JNIntegerText, HexParsing) {
    EXPECT_EQ(JNAtoUint32HexA(" 0x1A2b"), 0x1A2Bu);
    EXPECT_EQ(JNAtoUint32HexA("123456789"), 0x12345678u);
    EXPECT_EQ(JNAtoUint32HexA("0XfFg1"), 0xFFu);
    EXPECT_EQ(JNAtoUint32HexA("zz"), 0u);
    EXPECT_EQ(JNAtoUint32HexA("0x"), 0u);
    EXPECT_EQ(JNAtoUint32HexA(nullptr), 0u);
    EXPECT_EQ(JNAtoUint64HexA("0x0123456789abcdefFF"), 0x0123456789ABCDEFull);
    EXPECT_EQ(JNAtoUint64HexA("  ffffffffffffffff"), UINT64_MAX);
}

TEST(JNIntegerText, ConvertToUint32PicksTheBase) {
    const struct {
        const char* text;
        uint32 value;
    } cases[] = {
        {"ff", 255},
        {"1f", 31},
        {"12", 12},
        {"0x10", 16},
        {"0X1g", 1},
        {"12 ff", 12}, // the scan for letters stops at the blank
        {" ff", 0},    // likewise: decimal, and "ff" has no decimal digits
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu}, // too large for 32 bits
        {"123456789abcdef", 0xFFFFFFFFu},
        {"-1", 0xFFFFFFFFu},
        {"-2", 0xFFFFFFFEu},
        {"zz", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JNConvertToUint32A(c.text), c.value) << c.text;
}

TEST(JNIntegerText, ToTextInEveryRadix) {
    const struct {
        int32 value;
        int radix;
        const char* text;
    } cases[] = {
        {-255, 10, "-255"},
        {-255, 16, "ff"}, // magnitude only outside radix 10
        {255, 2, "11111111"},
        {0, 10, "0"},
        {0, 2, "0"},
        {INT32_MIN, 10, "-2147483648"},
        {INT32_MIN, 2, "10000000000000000000000000000000"},
        {INT32_MAX, 16, "7fffffff"},
        {100, 7, "202"},
        {5, 1, ""},
        {5, 17, ""},
        {5, -10, ""},
    };
    for (const auto& c : cases) {
        char buffer[34];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(JNLtoaAImp(c.value, buffer, c.radix), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " radix " << c.radix;
        EXPECT_STREQ(JNItoaAImp(c.value, buffer, c.radix), c.text);
    }
}
