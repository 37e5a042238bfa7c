#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "util/data/jn_cell_map.h"
#include "util/data/jn_geometry.h"
#include "util/data/jn_sparse_matrix.h"
#include "util/data/random_iterator.h"
#include "util/data/spiral_iterator.h"

namespace {

using Cell = std::tuple<int32, int32, uint32>; // x, z, ring

std::vector<Cell> Walk(SpiralIterator& it) {
    std::vector<Cell> out;
    int32 x, z;
    while (it.Next(x, z)) {
        out.emplace_back(x, z, it.GetRing());
        if (out.size() > 100000)
            break; // a broken walk must not hang the test
    }
    return out;
}

} // namespace

TEST(SpiralIterator, RingsAroundTheStartInsideFullBounds) {
    SpiralIterator it;
    it.SetBounds(-1, -1, 1, 1);
    it.SetStart(0, 0);
    EXPECT_EQ(Walk(it), (std::vector<Cell>{{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {-1, 1, 1}, {-1, 0, 1},
                                           {-1, -1, 1}, {0, -1, 1}, {1, -1, 1}}));
    int32 x, z;
    EXPECT_FALSE(it.Next(x, z)) << "a finished walk stays finished";
}

TEST(SpiralIterator, SkipsCellsOutsideBoundsAndKeepsRingAsDistance) {
    SpiralIterator it;
    it.SetBounds(0, 0, 3, 1);
    it.SetStart(0, 0);
    EXPECT_EQ(Walk(it), (std::vector<Cell>{{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {2, 0, 2}, {2, 1, 2},
                                           {3, 0, 3}, {3, 1, 3}}));
}

TEST(SpiralIterator, EveryCellOnceFromAnyStart) {
    for (auto [sx, sz] : {std::pair{0, 0}, {4, 2}, {2, 1}, {0, 3}}) {
        SpiralIterator it;
        it.SetBounds(0, 0, 4, 3);
        it.SetStart(sx, sz);
        auto cells = Walk(it);
        std::set<std::pair<int32, int32>> seen;
        uint32 lastRing = 0;
        for (auto [x, z, ring] : cells) {
            EXPECT_TRUE(seen.emplace(x, z).second) << "cell visited twice";
            EXPECT_EQ(ring, uint32(std::max(std::abs(x - sx), std::abs(z - sz))));
            EXPECT_GE(ring, lastRing);
            lastRing = ring;
        }
        EXPECT_EQ(seen.size(), 20u) << "start " << sx << "," << sz;
    }
}

TEST(SpiralIterator, StartOutsideBoundsAndReversedBounds) {
    SpiralIterator it;
    it.SetBounds(0, 0, 2, 2);
    it.SetStart(5, 5);
    EXPECT_TRUE(Walk(it).empty());
    it.SetBounds(1, 0, -3, 2); // max x below min x: one column
    it.SetStart(1, 1);
    auto cells = Walk(it);
    ASSERT_EQ(cells.size(), 3u);
    for (auto [x, z, ring] : cells)
        EXPECT_EQ(x, 1);
}

TEST(RandomIterator, StepTable) {
    struct Case {
        uint32 count, step;
    };
    for (Case c : {Case{30, 31}, {9, 5}, {64 * 64, 3733}, {256 * 256, 17431}, {1, 3}, {2, 3}})
        EXPECT_EQ(RandomIterator::StepFor(c.count), c.step) << c.count;
}

TEST(RandomIterator, VisitsEveryCellOnceInBothModesAndBeyondTheTable) {
    struct Case {
        cJNRect rect;
        bool prime;
    };
    for (Case c : {Case{{2, 3, 9, 7}, true}, {{2, 3, 9, 7}, false}, {{0, 0, 0, 0}, true}, {{5, 5, 1, 1}, true},
                   {{0, 0, 399, 399}, true}, {{-300, -2, 300, 1}, false}}) {
        RandomIterator it;
        it.SetSeed(7);
        it.SetPrimeMode(c.prime);
        it.SetRect(c.rect);
        const int64 w = std::max(c.rect.right, c.rect.left) - c.rect.left + 1;
        const int64 h = std::max(c.rect.bottom, c.rect.top) - c.rect.top + 1;
        std::set<std::pair<int32, int32>> seen;
        int32 x, z;
        while (it.Next(x, z)) {
            ASSERT_GE(x, c.rect.left);
            ASSERT_LT(x, c.rect.left + w);
            ASSERT_GE(z, c.rect.top);
            ASSERT_LT(z, c.rect.top + h);
            ASSERT_TRUE(seen.emplace(x, z).second);
        }
        EXPECT_EQ(int64(seen.size()), w * h);
    }
}


TEST(RandomIterator, RectanglesOfMoreCellsThanAWalkHoldAreCappedNotEmptied) {
    // Wider than 2^32 cells: the walk covers the most cells it can count, never none.
    for (const cJNRect rect :
         {cJNRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, cJNRect{INT32_MIN, 0, INT32_MAX, 1}}) {
        RandomIterator it;
        it.SetSeed(3);
        it.SetRect(rect);
        EXPECT_EQ(it.CellCount(), 0xFFFFFFFFu);
        int32 x, z;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(it.Next(x, z));
            EXPECT_GE(z, rect.top);
            EXPECT_LE(z, rect.bottom);
        }
    }
}
TEST(RandomIterator, SameSeedSameOrder) {
    auto order = [](uint32 seed) {
        RandomIterator it;
        it.SetSeed(seed);
        it.SetRect({0, 0, 9, 9});
        std::vector<std::pair<int32, int32>> out;
        int32 x, z;
        while (it.Next(x, z))
            out.emplace_back(x, z);
        return out;
    };
    EXPECT_EQ(order(11), order(11));
    EXPECT_NE(order(11), order(12));
}

TEST(Geometry, ClampAndRects) {
    EXPECT_EQ(clamp<int32>(5, 7, 3), 3);
    EXPECT_EQ(clamp<int32>(1, 7, 3), 7);
    EXPECT_EQ(clamp<int32>(4, 1, 9), 4);
    VX9Rect<int32> r(1, 2, 4, 8);
    r.InflateRect(1, 2);
    EXPECT_EQ(r, (VX9Rect<int32>(0, 0, 5, 10)));
    EXPECT_EQ(r.Width(), 5);
    EXPECT_EQ(cJNRect(1, 2, 4, 8).Height(), 6);
}

TEST(Geometry, RectSizesBeyondTheInt32RangeAreHeldToIt) {
    struct Case {
        cJNRect rect;
        int32 width, height;
    };
    const Case cases[] = {
        {cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), INT32_MAX, INT32_MAX},
        {cJNRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), INT32_MIN, INT32_MIN},
        {cJNRect(-1, -2, INT32_MAX, INT32_MAX - 1), INT32_MAX, INT32_MAX},
        {cJNRect(1, 0, INT32_MIN + 1, INT32_MIN), INT32_MIN, INT32_MIN},
        {cJNRect(INT32_MIN, 0, -1, INT32_MAX), INT32_MAX, INT32_MAX},
        {cJNRect(5, 7, 2, 3), -3, -4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.Width(), c.width) << c.rect.left << ".." << c.rect.right;
        EXPECT_EQ(c.rect.Height(), c.height) << c.rect.top << ".." << c.rect.bottom;
    }
}

TEST(CellMap, BitLayoutAndSwap) {
    cJNCellMap<bool> map(2, 33, true);
    EXPECT_EQ(map.WordsPerLine(), 2u);
    map.SetValue(1, 32, false);
    EXPECT_FALSE(map.GetValue(1, 32));
    EXPECT_EQ(map.Word(1, 1) & 1u, 0u) << "cell (1, 32) is bit 0 of the second word of line 1";
    EXPECT_TRUE(map.GetValue(1, 31));
    cJNCellMap<bool> other(1, 1, false);
    map.Swap(other);
    EXPECT_EQ(map.FirstSize(), 1u);
    EXPECT_EQ(other.SecondSize(), 33u);
    EXPECT_FALSE(other.GetValue(1, 32));
}

TEST(SparseMatrix, OrderedIterationAndCounts) {
    cJNSparseMatrix<int> m;
    m.Set(5, 2, 52);
    m.Set(1, 9, 19);
    m.Set(1, 3, 13);
    m.Set(1, 3, 14);
    EXPECT_EQ(m.Count(), 3u);
    std::vector<int> values;
    for (auto it = m.begin(); it != m.end(); ++it)
        values.push_back(it.Value());
    EXPECT_EQ(values, (std::vector<int>{14, 19, 52}));
    EXPECT_TRUE(m.Erase(5, 2));
    EXPECT_FALSE(m.Erase(5, 2));
    EXPECT_EQ(m.Get(5, 2), nullptr);
    EXPECT_EQ(*m.Get(1, 9), 19);
    EXPECT_EQ(m.Count(), 2u);
}
