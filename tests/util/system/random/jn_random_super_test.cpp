#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "util/system/random/jn_random_super.h"

TEST(RandomSuper, SequencesForKnownSeeds) {
    struct Case {
        uint32 seed;
        uint32 values[3];
    } cases[] = {
        {4357, {2867219139u, 1585203162u, 3113124129u}},
        {4356, {2867219139u, 1585203162u, 3113124129u}}, // the seed is made odd
        {1, {3556162021u, 4012392791u, 221657543u}},
    };
    for (const Case& c : cases) {
        cJNRandomSuper r(c.seed);
        for (uint32 expected : c.values)
            EXPECT_EQ(r.RandomUint32Uniform(), expected) << "seed " << c.seed;
    }
}

TEST(RandomSuper, ReloadAndTemperingMatchTheStandardEngine) {
    // The seeding differs from std::mt19937's, so start both from the same state words: the
    // standard engine's textual form is its last 624 words, from which it reloads on the next draw.
    std::mt19937 reference(5489u);
    std::stringstream text;
    text << reference;
    uint32 words[cJNRandomSuper::kStateWords];
    for (uint32& w : words)
        text >> w;
    cJNRandomSuper r(1);
    ASSERT_TRUE(r.SetState(words, 0));
    uint32 last = 0;
    for (int i = 0; i < 10000; ++i) {
        last = r.RandomUint32Uniform();
        ASSERT_EQ(last, reference()) << "draw " << i;
    }
    EXPECT_EQ(last, 4123659995u) << "the standard's own check value for the 10,000th draw";
}

TEST(RandomSuper, RangeAndDoubleDraws) {
    cJNRandomSuper r(77), twin(77);
    EXPECT_EQ(r.RandomUint32Uniform(0), 0u);
    twin.RandomUint32Uniform();
    EXPECT_EQ(r.RandomSint32RangeUniform(5, 5), 5);
    twin.RandomUint32Uniform();
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(r.RandomUint32Uniform(1), 0u);
        twin.RandomUint32Uniform();
        const int32 v = r.RandomSint32RangeUniform(-10, 10);
        EXPECT_EQ(v, -10 + int32((uint64(twin.RandomUint32Uniform()) * 20u) >> 32));
        ASSERT_GE(v, -10);
        ASSERT_LE(v, 9);
        const double d = r.RandomDoubleUniform();
        EXPECT_EQ(d, double(twin.RandomUint32Uniform() ^ 0x80000000u) / 4294967296.0);
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

TEST(RandomSuper, WeightedChoice) {
    cJNRandomSuper r(9), twin(9);

    const double none[] = {0, 0, 0};
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(r.RandomUint32WeightedChoice(3, none), twin.RandomUint32Uniform(3))
            << "uniform when all are 0";

    const double single[] = {5.0};
    EXPECT_EQ(r.RandomUint32WeightedChoice(1, single), 0u);
    EXPECT_EQ(r.RandomUint32Uniform(), twin.RandomUint32Uniform()) << "n = 1 draws nothing";

    const double onlyOne[] = {-1.0, 2.0, 0.0};
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(r.RandomUint32WeightedChoice(3, onlyOne), 1u);

    const double oneToThree[] = {1.0, 0.0, 3.0};
    int counts[3] = {};
    const int n = 40000;
    for (int i = 0; i < n; ++i)
        ++counts[r.RandomUint32WeightedChoice(3, oneToThree)];
    EXPECT_EQ(counts[1], 0);
    EXPECT_NEAR(double(counts[0]) / n, 0.25, 0.015);

    // When the draw runs past every weight (here an infinite weight turns it into infinity or
    // NaN), the last index with a weight wins, never a trailing one whose weight is 0.
    const double runsPast[] = {1.0, std::numeric_limits<double>::infinity(), 0.0};
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(r.RandomUint32WeightedChoice(3, runsPast), 1u);

    // An infinite weight outweighs every finite one wherever it stands; two of them share.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double infiniteFirst[] = {kInf, 1.0, 0.0};
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(r.RandomUint32WeightedChoice(3, infiniteFirst), 0u);
    const double twoInfinite[] = {kInf, 1.0, kInf, 2.0};
    int infiniteCounts[4] = {};
    for (int i = 0; i < 2000; ++i)
        ++infiniteCounts[r.RandomUint32WeightedChoice(4, twoInfinite)];
    EXPECT_EQ(infiniteCounts[1] + infiniteCounts[3], 0);
    EXPECT_NEAR(infiniteCounts[0] / 2000.0, 0.5, 0.05);

    // Finite weights whose sum passes the largest double keep their shares.
    constexpr double kMax = std::numeric_limits<double>::max();
    const double huge[] = {kMax, 0.0, kMax / 2, kMax};
    int hugeCounts[4] = {};
    for (int i = 0; i < n; ++i)
        ++hugeCounts[r.RandomUint32WeightedChoice(4, huge)];
    EXPECT_EQ(hugeCounts[1], 0);
    EXPECT_NEAR(double(hugeCounts[0]) / n, 0.4, 0.015);
    EXPECT_NEAR(double(hugeCounts[2]) / n, 0.2, 0.015);
    EXPECT_NEAR(double(hugeCounts[3]) / n, 0.4, 0.015);
}

TEST(RandomSuper, SavedStateRestoresAcrossReloads) {
    cJNRandomSuper live(2718);
    for (int i = 0; i < 700; ++i)
        live.RandomUint32Uniform();
    uint8 bytes[cJNRandomSuper::kStateBytes];
    live.SaveState(bytes);
    EXPECT_EQ(load_le32(bytes + 4 * 624), uint32(624 - 76));

    cJNRandomSuper restored(1);
    ASSERT_TRUE(restored.LoadState(bytes, sizeof bytes));
    cJNRandomSuper copy = restored;
    for (int i = 0; i < 1500; ++i) {
        const uint32 v = live.RandomUint32Uniform();
        ASSERT_EQ(restored.RandomUint32Uniform(), v);
        ASSERT_EQ(copy.RandomUint32Uniform(), v) << "a copy carries on independently";
    }

    cJNRandomSuper untouched(5);
    const uint32 next = cJNRandomSuper(5).RandomUint32Uniform();
    EXPECT_FALSE(untouched.LoadState(bytes, sizeof bytes - 1));
    store_le32(bytes + 4 * 624, 625);
    EXPECT_FALSE(untouched.LoadState(bytes, sizeof bytes));
    store_le32(bytes + 4 * 624, 0xFFFFFFFFu);
    EXPECT_FALSE(untouched.LoadState(bytes, sizeof bytes));
    EXPECT_EQ(untouched.RandomUint32Uniform(), next);
}

TEST(RandomSuper, HashFoldsBytesAndCountsCalls) {
    const uint32 a = cJNRandomSuper::Hash(0, 0);
    const uint32 b = cJNRandomSuper::Hash(0, 0);
    EXPECT_EQ(b, a + 1) << "the call counter differs between calls";
    const uint32 c = cJNRandomSuper::Hash(0x01020304, 0);
    // ((1 * 257 + 2) * 257 + 3) * 257 + 4, plus the next count.
    EXPECT_EQ(c, 17107466u + a + 2);
    const uint32 d = cJNRandomSuper::Hash(0, 0x01020304);
    EXPECT_EQ(d, (a + 3) ^ 17107466u);
}

namespace {

uint32 FixedSeconds() {
    return 1700000000u;
}
uint32 FixedTicks() {
    return 4242u;
}

} // namespace

TEST(RandomSuper, ClockSeedsDifferWithinTheSameSecond) {
    JNSetRandomClockSource({&FixedSeconds, &FixedTicks});
    cJNRandomSuper a, b;
    JNResetRandomClockSource();
    bool differ = false;
    for (int i = 0; i < 10; ++i)
        differ |= a.RandomUint32Uniform() != b.RandomUint32Uniform();
    EXPECT_TRUE(differ);
}
