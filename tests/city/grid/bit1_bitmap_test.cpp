#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "city/grid/vx9_bit1_bitmap.h"

namespace {

struct Bit1Map {
    int32 size;
    std::vector<uint32> words;
    explicit Bit1Map(int32 s) : size(s), words(static_cast<size_t>(s) * s / 32, 0u) {}
    bool At(int32 x, int32 y) const { return Bit1_PixelTest(words.data(), size, x, y) != 0; }
    void Set(int32 x, int32 y) { Bit1_PixelSet(words.data(), size, x, y); }
};

// The cells a rectangle covers, one at a time.
bool Bit1Inside(const cJNRect& r, int32 x, int32 y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

} // namespace

TEST(Bit1Bitmap, CellsAreLowBitFirstRowAfterRow) {
    Bit1Map map(64);
    map.Set(0, 0);
    map.Set(33, 0);
    map.Set(31, 1);
    EXPECT_EQ(map.words[0], 1u);
    EXPECT_EQ(map.words[1], 2u);
    EXPECT_EQ(map.words[2], 0x80000000u);
    EXPECT_EQ(Bit1_PixelTest(map.words.data(), 64, 31, 1), 1);
    EXPECT_EQ(Bit1_PixelTest(map.words.data(), 64, 30, 1), 0);
    Bit1Map other(64);
    other.Set(0, 0);
    other.Set(5, 5);
    Bit1_Xor(map.words.data(), other.words.data(), 64);
    EXPECT_FALSE(map.At(0, 0));
    EXPECT_TRUE(map.At(5, 5));
    Bit1_Clear(map.words.data(), 64);
    for (uint32 w : map.words)
        EXPECT_EQ(w, 0u);
}

TEST(Bit1Bitmap, RectanglesAtWordEdges) {
    const cJNRect cases[] = {
        {0, 0, 31, 0},    // right mod 32 is 31: the whole word
        {3, 2, 9, 4},     // inside one word: both masks at once
        {5, 1, 100, 3},   // first, middle and last words
        {32, 7, 63, 7},   // exactly one word, not the first
        {127, 0, 127, 127}, // the last column
    };
    for (const cJNRect& rect : cases) {
        SCOPED_TRACE(testing::Message() << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom);
        Bit1Map set(128), cleared(128), src(128), ored(128);
        std::fill(cleared.words.begin(), cleared.words.end(), 0xFFFFFFFFu);
        std::mt19937 random(7);
        for (uint32& w : src.words)
            w = random();
        Bit1_RectSet(set.words.data(), 128, rect);
        Bit1_RectClear(cleared.words.data(), 128, rect);
        Bit1_RectOr(ored.words.data(), src.words.data(), 128, rect);
        for (int32 y = 0; y < 128; ++y)
            for (int32 x = 0; x < 128; ++x) {
                const bool in = Bit1Inside(rect, x, y);
                ASSERT_EQ(set.At(x, y), in) << x << "," << y;
                ASSERT_EQ(cleared.At(x, y), !in) << x << "," << y;
                ASSERT_EQ(ored.At(x, y), in && src.At(x, y)) << x << "," << y;
            }
        EXPECT_TRUE(Bit1_RectTestAny(set.words.data(), 128, rect));
        EXPECT_FALSE(Bit1_RectTestAny(cleared.words.data(), 128, rect));
    }
}

TEST(Bit1Bitmap, TestAnyFindsOneCellAndAnUpsideDownRectangleCoversNothing) {
    Bit1Map map(64);
    map.Set(40, 9);
    EXPECT_TRUE(Bit1_RectTestAny(map.words.data(), 64, cJNRect(0, 9, 63, 9)));
    EXPECT_FALSE(Bit1_RectTestAny(map.words.data(), 64, cJNRect(41, 0, 63, 63)));
    EXPECT_FALSE(Bit1_RectTestAny(map.words.data(), 64, cJNRect(0, 10, 63, 9)));
    std::fill(map.words.begin(), map.words.end(), 0u);
    Bit1_RectSet(map.words.data(), 64, cJNRect(0, 10, 63, 9));
    for (uint32 w : map.words)
        EXPECT_EQ(w, 0u);
}

// The growth against a plain four-way flood fill over random masks: same cells, and the row range
// covers every changed row.
TEST(Bit1Bitmap, GrowthMatchesAFloodFillAndNeverWrapsOrLeavesTheMask) {
    for (uint32 seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const int32 size = seed % 2 ? 64 : 128;
        std::mt19937 random(seed);
        Bit1Map mask(size), sel(size);
        for (int32 y = 0; y < size; ++y)
            for (int32 x = 0; x < size; ++x)
                if (random() % 100 < 62)
                    mask.Set(x, y);
        int32 sx = static_cast<int32>(random() % size), sy = static_cast<int32>(random() % size);
        if (seed == 3)
            sy = size - 1; // the last row grows upward
        mask.Set(sx, sy);
        sel.Set(sx, sy);
        std::vector<char> seen(static_cast<size_t>(size) * size, 0);
        std::deque<std::pair<int32, int32>> queue{{sx, sy}};
        seen[static_cast<size_t>(sy) * size + sx] = 1;
        while (!queue.empty()) {
            const auto [x, y] = queue.front();
            queue.pop_front();
            const int32 next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next)
                if (n[0] >= 0 && n[0] < size && n[1] >= 0 && n[1] < size && mask.At(n[0], n[1]) &&
                    !seen[static_cast<size_t>(n[1]) * size + n[0]]) {
                    seen[static_cast<size_t>(n[1]) * size + n[0]] = 1;
                    queue.push_back({n[0], n[1]});
                }
        }
        int32 lo = sy, hi = sy + 1;
        const int32 steps = Bit1_SelectionGrow(sel.words.data(), mask.words.data(), size, 100000, &lo, &hi);
        EXPECT_GE(steps, 1);
        int32 minRow = size, maxRow = -1;
        for (int32 y = 0; y < size; ++y)
            for (int32 x = 0; x < size; ++x) {
                ASSERT_EQ(sel.At(x, y), seen[static_cast<size_t>(y) * size + x] != 0) << x << "," << y;
                if (sel.At(x, y)) {
                    minRow = std::min(minRow, y);
                    maxRow = std::max(maxRow, y);
                }
            }
        EXPECT_LE(lo, minRow);
        EXPECT_GE(hi, maxRow + 1);
    }
}

TEST(Bit1Bitmap, GrowthStepsAndRowRanges) {
    // A seed with no mask neighbours: one step, range unchanged.
    {
        Bit1Map mask(64), sel(64);
        mask.Set(10, 10);
        sel.Set(10, 10);
        int32 lo = 10, hi = 11;
        EXPECT_EQ(Bit1_SelectionGrow(sel.words.data(), mask.words.data(), 64, 600, &lo, &hi), 1);
        EXPECT_EQ(lo, 10);
        EXPECT_EQ(hi, 11);
    }
    // A vertical line from the second-to-last row: the first step reaches the last row and one up;
    // stopped by the step limit, the range still holds the rows of the last step.
    {
        Bit1Map mask(64), sel(64);
        for (int32 y = 0; y < 64; ++y)
            mask.Set(5, y);
        sel.Set(5, 62);
        int32 lo = 62, hi = 63;
        EXPECT_EQ(Bit1_SelectionGrow(sel.words.data(), mask.words.data(), 64, 1, &lo, &hi), 1);
        EXPECT_TRUE(sel.At(5, 63));
        EXPECT_TRUE(sel.At(5, 61));
        EXPECT_FALSE(sel.At(5, 60));
        EXPECT_EQ(lo, 61);
        EXPECT_EQ(hi, 64);
        EXPECT_EQ(Bit1_SelectionGrow(sel.words.data(), mask.words.data(), 64, 3, &lo, &hi), 3);
        EXPECT_TRUE(sel.At(5, 58));
        EXPECT_FALSE(sel.At(5, 57));
        EXPECT_EQ(lo, 58);
    }
    // A row's last cell does not reach the next row's first cell.
    {
        Bit1Map mask(64), sel(64);
        mask.Set(63, 3);
        mask.Set(0, 4);
        sel.Set(63, 3);
        int32 lo = 3, hi = 4;
        Bit1_SelectionGrow(sel.words.data(), mask.words.data(), 64, 600, &lo, &hi);
        EXPECT_FALSE(sel.At(0, 4));
    }
    // A selected cell outside the mask counts as a change every step: the growth runs to the limit.
    {
        Bit1Map mask(64), sel(64);
        sel.Set(20, 20);
        int32 lo = 20, hi = 21;
        EXPECT_EQ(Bit1_SelectionGrow(sel.words.data(), mask.words.data(), 64, 9, &lo, &hi), 9);
    }
}
