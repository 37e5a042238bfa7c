#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "util/system/random/jn_random.h"

namespace {

// Replaces the seeding clocks for one test.
class RandomClock {
public:
    RandomClock(uint32 seconds, uint32 ticks) {
        sSeconds = seconds;
        sTicks = ticks;
        JNSetRandomClockSource({&Seconds, &Ticks});
    }
    ~RandomClock() { JNResetRandomClockSource(); }

private:
    static uint32 Seconds() { return sSeconds; }
    static uint32 Ticks() { return sTicks; }
    static inline uint32 sSeconds = 0;
    static inline uint32 sTicks = 0;
};

// The double state that steps to `next`: the multiplier is odd, so it has an inverse modulo 2^32.
uint32 DoubleStateBefore(uint32 next) {
    const uint32 m = 663608941u;
    uint32 inverse = m;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - m * inverse;
    return next * inverse;
}

} // namespace

TEST(Random, IntegerSequencesForKnownSeeds) {
    struct Case {
        uint32 seed;
        uint32 values[3];
    } cases[] = {
        {1, {16838u, 1507104382u, 3204589441u}},
        {0, {0u, 207868892u, 4275480324u}},
    };
    for (const Case& c : cases) {
        cJNRandom r(c.seed);
        for (uint32 expected : c.values)
            EXPECT_EQ(r.RandomUint32Uniform(), expected) << "seed " << c.seed;
    }
}

TEST(Random, RangeDraws) {
    cJNRandom r(7);
    cJNRandom twin(7);
    EXPECT_EQ(r.RandomUint32Uniform(0), 0u);
    EXPECT_EQ(r.RandomSint32RangeUniform(5, 5), 5);
    EXPECT_EQ(r.RandomUint32Uniform(), twin.RandomUint32Uniform()) << "an empty range draws nothing";

    // Seed 1's second value 1,507,104,382 mapped onto 100 by the high half of the product.
    cJNRandom one(1);
    one.RandomUint32Uniform();
    EXPECT_EQ(one.RandomUint32Uniform(100), 35u);

    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(r.RandomUint32Uniform(1), 0u);
        const int32 v = r.RandomSint32RangeUniform(-10, 10);
        ASSERT_GE(v, -10);
        ASSERT_LE(v, 9);
        sawLow |= v == -10;
        sawHigh |= v == 9;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // The full signed range does not overflow.
    for (int i = 0; i < 100; ++i)
        r.RandomSint32RangeUniform(INT32_MIN, INT32_MAX);
}

TEST(Random, GaussianFastIntegerIsBellShapedInRange) {
    cJNRandom r(99);
    int centre = 0;
    for (int i = 0; i < 20000; ++i) {
        const int32 v = r.RandomSint32RangeGaussianFast(-10, 10);
        ASSERT_GE(v, -10);
        ASSERT_LE(v, 9);
        centre += (v >= -3 && v <= 2) ? 1 : 0;
    }
    // A uniform draw would put 30% in the middle six values; the mean of four puts about 70% there.
    EXPECT_GT(centre, 12000);
}

TEST(Random, DoubleDrawsUseSinglePrecisionScaling) {
    cJNRandom r(1);
    // State 663,608,941 rounds to 663,608,960 in single precision.
    EXPECT_EQ(r.RandomDoubleUniform(), 0.5 + 663608960.0 / 4294967296.0);

    // The largest states round up to 2^31, so exactly 1.0 comes out.
    r.SetState(0, DoubleStateBefore(0x7FFFFFFFu), false, 0.0);
    EXPECT_EQ(r.RandomDoubleUniform(), 1.0);
    r.SetState(0, DoubleStateBefore(0x80000001u), false, 0.0);
    EXPECT_EQ(r.RandomDoubleUniform(), 0.0);
}

TEST(Random, IntegerAndDoubleStreamsAreIndependent) {
    cJNRandom ints(1234), mixed(1234), doubles(1234);
    for (int i = 0; i < 50; ++i) {
        const uint32 a = ints.RandomUint32Uniform();
        mixed.RandomDoubleUniform();
        EXPECT_EQ(mixed.RandomUint32Uniform(), a);
    }
    cJNRandom mixed2(1234);
    for (int i = 0; i < 50; ++i) {
        mixed2.RandomUint32Uniform();
        EXPECT_EQ(mixed2.RandomDoubleUniform(), doubles.RandomDoubleUniform());
    }
}

TEST(Random, SameSeedSameSequencesOfEveryKind) {
    cJNRandom a(424242), b(424242);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(a.RandomUint32Uniform(), b.RandomUint32Uniform());
        EXPECT_EQ(a.RandomDoubleUniform(), b.RandomDoubleUniform());
        EXPECT_EQ(a.RandomDoubleGaussian(), b.RandomDoubleGaussian());
        EXPECT_EQ(a.RandomDoubleRangeGaussianFast(1, 2), b.RandomDoubleRangeGaussianFast(1, 2));
        EXPECT_EQ(a.RandomSint32RangeGaussianFast(0, 9), b.RandomSint32RangeGaussianFast(0, 9));
    }
}

TEST(Random, GaussianPairsComeFromOnePolarDraw) {
    cJNRandom r(2024);
    cJNRandom twin(2024);
    double u1, u2, s;
    do {
        u1 = 2.0 * twin.RandomDoubleUniform() - 1.0;
        u2 = 2.0 * twin.RandomDoubleUniform() - 1.0;
        s = u1 * u1 + u2 * u2;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    EXPECT_EQ(r.RandomDoubleGaussian(), u2 * f);
    EXPECT_TRUE(r.HasSavedGaussian());
    EXPECT_EQ(r.RandomDoubleGaussian(), u1 * f) << "the waiting value comes next";
    EXPECT_FALSE(r.HasSavedGaussian());
    EXPECT_EQ(r.RandomDoubleUniform(), twin.RandomDoubleUniform()) << "the second call draws nothing";

    double sum = 0, squares = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double g = r.RandomDoubleGaussian();
        sum += g;
        squares += g * g;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_NEAR(squares / n, 1.0, 0.05);
}

TEST(Random, ReseedKeepsWaitingGaussianButConstructionClearsIt) {
    cJNRandom r(5);
    r.RandomDoubleGaussian();
    const double waiting = r.SavedGaussian();
    r.Seed(77);
    EXPECT_TRUE(r.HasSavedGaussian());
    EXPECT_EQ(r.RandomDoubleGaussian(), waiting);
    EXPECT_FALSE(cJNRandom(5).HasSavedGaussian());
}

TEST(Random, RangeGaussianIsClippedInsideTheRange) {
    cJNRandom r(3);
    r.SetState(1, 1, true, 10.0);
    EXPECT_DOUBLE_EQ(r.RandomDoubleRangeGaussian(0.0, 6.0), 5.9999);
    r.SetState(1, 1, true, -10.0);
    EXPECT_EQ(r.RandomDoubleRangeGaussian(0.0, 6.0), 0.0);
    r.SetState(1, 1, true, 0.0);
    EXPECT_DOUBLE_EQ(r.RandomDoubleRangeGaussian(10.0, 22.0), 16.0) << "mean in the middle";
    for (int i = 0; i < 20000; ++i) {
        const double v = r.RandomDoubleRangeGaussian(0.0, 6.0);
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 6.0);
    }
}

TEST(Random, SavedStateLayoutAndRestore) {
    cJNRandom r(11);
    r.SetState(0x01020304u, 0x05060708u, true, 1.5);
    uint8 bytes[cJNRandom::kStateBytes];
    r.SaveState(bytes);
    const uint8 expected[cJNRandom::kStateBytes] = {4, 3, 2, 1, 8, 7, 6, 5, 1,    0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);

    // A generator restored mid-stream with a waiting Gaussian carries on exactly.
    cJNRandom live(31337);
    live.RandomUint32Uniform();
    live.RandomDoubleGaussian();
    live.SaveState(bytes);
    cJNRandom restored(1);
    ASSERT_TRUE(restored.LoadState(bytes, sizeof bytes));
    EXPECT_EQ(restored.RandomDoubleGaussian(), live.RandomDoubleGaussian());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(restored.RandomUint32Uniform(), live.RandomUint32Uniform());
        EXPECT_EQ(restored.RandomDoubleGaussian(), live.RandomDoubleGaussian());
    }

    // Short or malformed data is refused and changes nothing.
    cJNRandom untouched(8);
    EXPECT_FALSE(untouched.LoadState(bytes, cJNRandom::kStateBytes - 1));
    bytes[8] = 2;
    EXPECT_FALSE(untouched.LoadState(bytes, sizeof bytes));
    EXPECT_EQ(untouched.State(), 8u);
    EXPECT_EQ(untouched.DoubleState(), 8u);
}

TEST(Random, ClockSeedsGoThroughTheSeam) {
    {
        RandomClock clock(1000, 3);
        cJNRandom a, b;
        EXPECT_EQ(a.State(), 1000u ^ (3u | (3u << 16)));
        EXPECT_EQ(a.DoubleState(), a.State());
        EXPECT_EQ(a.RandomUint32Uniform(), b.RandomUint32Uniform()) << "same second, same clock: same seed";
    }
    {
        // A clock seed that comes out 0 takes the fixed seed instead of sticking at 0.
        RandomClock clock(0x00050005u, 5);
        cJNRandom r;
        EXPECT_EQ(r.State(), cJNRandom::kFallbackSeed);
        EXPECT_TRUE(std::isfinite(r.RandomDoubleGaussian()));
    }
}

TEST(Random, ZeroDoubleStateReseedsFromTheProcessorClock) {
    {
        RandomClock clock(0, 12345);
        cJNRandom r(0);
        cJNRandom expected(12345);
        EXPECT_EQ(r.RandomDoubleUniform(), expected.RandomDoubleUniform());
        EXPECT_EQ(r.DoubleState(), expected.DoubleState());
        EXPECT_EQ(r.State(), 0u) << "the integer state is not touched";
    }
    {
        // A processor clock of 0 would leave the double state at 0: 0.5 for ever and a Gaussian
        // draw that never ends.
        RandomClock clock(0, 0);
        cJNRandom r(0);
        const double first = r.RandomDoubleUniform();
        EXPECT_NE(r.DoubleState(), 0u);
        EXPECT_NE(first, r.RandomDoubleUniform());
        EXPECT_TRUE(std::isfinite(r.RandomDoubleGaussian()));
    }
}

TEST(Random, DoubleStateFixedPointDoesNotStallTheGaussian) {
    // 0x80000000 times the odd multiplier is 0x80000000 again: every double would be 0.0 and no
    // point would ever fall inside the unit circle.
    cJNRandom r(0x80000000u);
    const double a = r.RandomDoubleUniform();
    EXPECT_NE(a, r.RandomDoubleUniform());
    cJNRandom g(0x80000000u);
    EXPECT_TRUE(std::isfinite(g.RandomDoubleGaussian()));
}

TEST(Random, FastGaussianDrawsAreTheMeansOfTheirUniformDraws) {
    const std::pair<int32, int32> ranges[] = {{0, 100}, {-10, 10}, {INT32_MIN, INT32_MAX}, {5, 5}};
    for (uint32 seed : {1u, 99u, 4357u, 0xFFFFFFFEu}) {
        for (const auto& [low, high] : ranges) {
            cJNRandom r(seed), twin(seed);
            for (int i = 0; i < 200; ++i) {
                // The mean of four draws, rounded, taken into the range by a 32 x 32-bit product.
                uint64 sum = 2;
                for (int k = 0; k < 4; ++k)
                    sum += twin.RandomUint32Uniform();
                const uint64 span = uint32(high) - uint32(low);
                const auto expected = int32(uint32(low) + uint32((sum / 4 * span) >> 32));
                ASSERT_EQ(r.RandomSint32RangeGaussianFast(low, high), expected) << "seed " << seed;
            }
        }
        cJNRandom r(seed), twin(seed);
        for (int i = 0; i < 200; ++i) {
            const double u1 = twin.RandomDoubleUniform(), u2 = twin.RandomDoubleUniform();
            const double u3 = twin.RandomDoubleUniform();
            ASSERT_EQ(r.RandomDoubleRangeGaussianFast(-3.0, 9.0),
                      -3.0 + (12.0 * (1.0 / 3.0)) * (u3 + (u1 + u2)))
                << "seed " << seed;
        }
    }
}
