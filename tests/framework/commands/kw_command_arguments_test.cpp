#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "command_set_test_support.h"
#include "framework/commands/kw_command_arguments.h"

using namespace cmdtest;

namespace {

// What each reader gives for one argument: the value, or nothing when it refuses it.
struct Reading {
    std::optional<int64> sint32, uint32, bits32;
};

Reading Read(const cJNVariant& value) {
    cJNAutoRefCount<ParameterSet> in(new ParameterSet);
    in->values[0] = value;
    cKWCommandArguments args(*in, *in, "test");
    Reading r;
    int32 s = 0;
    uint32 u = 0, b = 0;
    if (args.ReadSint32(0, s))
        r.sint32 = s;
    if (args.ReadUint32(0, u))
        r.uint32 = u;
    if (args.ReadBits32(0, b))
        r.bits32 = b;
    return r;
}

cJNVariant ArgText(const char* t) {
    return cJNVariant(static_cast<const cIKWString&>(cJNString(t)));
}

} // namespace

TEST(CommandArguments, NumbersAreReadOnlyWhereTheTypeHoldsThem) {
    const std::nullopt_t no = std::nullopt;
    const struct {
        const char* name;
        cJNVariant value;
        std::optional<int64> sint32, uint32, bits32;
    } cases[] = {
        // A script's numbers arrive as doubles.
        {"nan", cJNVariant(std::nan("")), no, no, no},
        {"+inf", cJNVariant(double(INFINITY)), no, no, no},
        {"-inf", cJNVariant(double(-INFINITY)), no, no, no},
        {"-1", cJNVariant(-1.0), -1, no, 0xFFFFFFFF},
        {"2^31", cJNVariant(2147483648.0), no, 2147483648, 2147483648},
        {"-2^31", cJNVariant(-2147483648.0), INT32_MIN, no, 0x80000000},
        {"2^32 - 1", cJNVariant(4294967295.0), no, 4294967295, 4294967295},
        {"2^32", cJNVariant(4294967296.0), no, no, no},
        {"2^32 + 5", cJNVariant(4294967301.0), no, no, no},
        {"1e300", cJNVariant(1e300), no, no, no},
        {"0.5", cJNVariant(0.5), 0, 0, 0},
        {"-0.5", cJNVariant(-0.5), 0, 0, 0},
        {"7.9", cJNVariant(7.9), 7, 7, 7},
        // The console's and the text port's arguments are texts.
        {"text 2^32 + 5", ArgText("4294967301"), no, no, no},
        {"text 2^31", ArgText("2147483648"), no, 2147483648, 2147483648},
        {"text -1", ArgText("-1"), -1, no, 0xFFFFFFFF},
        {"text 1e300", ArgText("1e300"), no, no, no},
        {"text 0x100000005", ArgText("0x100000005"), no, no, no},
        {"text 0xFFFFFFFF", ArgText("0xFFFFFFFF"), -1, 0xFFFFFFFF, 0xFFFFFFFF},
        // Integers of other types: by value.
        {"uint64 2^32", cJNVariant(uint64(1) << 32), no, no, no},
        {"int64 -2^40", cJNVariant(-(int64(1) << 40)), no, no, no},
        {"int32 -1", cJNVariant(int32(-1)), -1, no, 0xFFFFFFFF},
        {"uint32 2^31", cJNVariant(uint32(0x80000000)), no, 0x80000000, 0x80000000},
    };
    for (const auto& c : cases) {
        const Reading r = Read(c.value);
        EXPECT_EQ(r.sint32, c.sint32) << c.name << " as int32";
        EXPECT_EQ(r.uint32, c.uint32) << c.name << " as uint32";
        EXPECT_EQ(r.bits32, c.bits32) << c.name << " as 32 bits";
    }
}

TEST(CommandArguments, CheckedReadersTakeWordsAndGapsButNoNumberPastTheType) {
    cJNAutoRefCount<ParameterSet> in(new ParameterSet);
    in->values[0] = ArgText("left");
    in->values[1] = cJNVariant(std::nan(""));
    in->values[2] = cJNVariant(4294967301.0);
    in->values[3] = cJNVariant(-3.0);
    cKWCommandArguments args(*in, *in, "test");
    int32 s = 99;
    uint32 u = 99;
    // A word and a missing argument read as the variant reads them (0); nothing is refused.
    EXPECT_TRUE(args.CheckedSint32(0, s));
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(args.CheckedUint32(9, u));
    EXPECT_EQ(u, 0u);
    for (uint32 i : {1u, 2u}) {
        s = 99;
        u = 99;
        EXPECT_FALSE(args.CheckedSint32(i, s)) << i;
        EXPECT_FALSE(args.CheckedUint32(i, u)) << i;
        EXPECT_FALSE(args.CheckedBits32(i, u)) << i;
        EXPECT_EQ(s, 99);
        EXPECT_EQ(u, 99u);
    }
    EXPECT_TRUE(args.CheckedSint32(3, s));
    EXPECT_EQ(s, -3);
    EXPECT_FALSE(args.CheckedUint32(3, u));
    EXPECT_TRUE(args.CheckedBits32(3, u));
    EXPECT_EQ(u, 0xFFFFFFFDu);
}
