#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "util/data/jn_variant.h"
#include "util/data/jn_variant_checked.h"
#include "util/text/jn_string.h"

namespace {

template <typename Int, typename Get> std::optional<int64> Checked(const cJNVariant& v, Get get) {
    Int out = 0;
    if (!get(v, out))
        return std::nullopt;
    return static_cast<int64>(out);
}

} // namespace

TEST(VariantChecked, FloatsAreRefusedWhereTheIntegerTypeCannotHoldThem) {
    const std::nullopt_t no = std::nullopt;
    const struct {
        double value;
        std::optional<int64> u8, s32, u32, s64;
    } cases[] = {
        {std::nan(""), no, no, no, no},
        {INFINITY, no, no, no, no},
        {-INFINITY, no, no, no, no},
        {-1.0, no, -1, no, -1},
        {255.9, 255, 255, 255, 255},
        {256.0, no, 256, 256, 256},
        {2147483648.0, no, no, 2147483648, 2147483648},
        {4294967296.0, no, no, no, 4294967296},
        {4294967301.0, no, no, no, 4294967301},
        {9223372036854775808.0, no, no, no, no},
        {1e300, no, no, no, no},
        {0.5, 0, 0, 0, 0},
        {-0.5, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        for (const cJNVariant& v : {cJNVariant(c.value), cJNVariant(static_cast<float>(c.value))}) {
            if (v.GetType() == tagJNVariant::Float32 && static_cast<double>(v.GetValFloat32()) != c.value &&
                !std::isnan(c.value))
                continue; // no float of that value
            EXPECT_EQ((Checked<uint8>(v, JNGetCheckedUint8)), c.u8) << c.value;
            EXPECT_EQ((Checked<int32>(v, JNGetCheckedSint32)), c.s32) << c.value;
            EXPECT_EQ((Checked<uint32>(v, JNGetCheckedUint32)), c.u32) << c.value;
            EXPECT_EQ((Checked<int64>(v, JNGetCheckedSint64)), c.s64) << c.value;
        }
    }
}

TEST(VariantChecked, OtherValuesConvertAsTheVariantConvertsThem) {
    // Integers keep the bits a writer of the other type meant, and texts read as numbers.
    uint32 u = 0;
    EXPECT_TRUE(JNGetCheckedUint32(cJNVariant(int32(-1)), u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    uint8 b = 0;
    EXPECT_TRUE(JNGetCheckedUint8(cJNVariant(uint32(300)), b));
    EXPECT_EQ(b, 44);
    int32 s = 0;
    EXPECT_TRUE(JNGetCheckedSint32(cJNVariant(static_cast<const cIKWString&>(cJNString("-12"))), s));
    EXPECT_EQ(s, -12);
}
