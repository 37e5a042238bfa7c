#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"

namespace {

using Pixels = std::set<std::pair<int32, int32>>;

Pixels SetPixels(cKWBuffer* b) {
    Pixels out;
    for (int32 y = 0; y < int32(b->Height()); ++y)
        for (int32 x = 0; x < int32(b->Width()); ++x)
            if (b->GetPixel(x, y) != 0)
                out.insert({x, y});
    return out;
}

cJNAutoRefCount<cKWBuffer> Blank(uint32 w, uint32 h, uint32 type) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
    return b;
}

TEST(KWBufferLine, StraightLinesAreFillsAndDiagonalsBresenham) {
    for (uint32 type : {5u, 9u}) {
        auto b = Blank(16, 16, type);
        EXPECT_TRUE(b->DrawLine(0, 0, 0, 0, 1, 1));
        EXPECT_EQ(SetPixels(b), (Pixels{{0, 0}}));

        b = Blank(100, 8, type);
        EXPECT_TRUE(b->DrawLine(-10, 5, 200, 5, 1, 1));
        Pixels row;
        for (int32 x = 0; x < 100; ++x)
            row.insert({x, 5});
        EXPECT_EQ(SetPixels(b), row);

        b = Blank(16, 16, type);
        EXPECT_TRUE(b->DrawLine(0, 0, 9, 3, 1, 1));
        EXPECT_EQ(SetPixels(b),
                  (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {9, 3}}));

        // The same line drawn the other way, and a steep one.
        b = Blank(16, 16, type);
        EXPECT_TRUE(b->DrawLine(3, 9, 0, 0, 1, 1));
        EXPECT_EQ(SetPixels(b),
                  (Pixels{{3, 9}, {3, 8}, {2, 7}, {2, 6}, {2, 5}, {1, 4}, {1, 3}, {1, 2}, {0, 1}, {0, 0}}));

        b = Blank(16, 16, type);
        EXPECT_TRUE(b->DrawLine(-20, -5, -3, -40, 1, 1)); // wholly outside
        EXPECT_TRUE(SetPixels(b).empty());
    }
}

TEST(KWBufferLine, ThickLinesGrowRightAndDownAtEveryPixelSize) {
    for (uint32 type : {2u, 5u, 9u}) {
        auto b = Blank(16, 16, type);
        EXPECT_TRUE(b->DrawLine(2, 3, 6, 3, 1, 2)); // horizontal, 2 thick: rows 3 and 4
        Pixels expected;
        for (int32 x = 2; x <= 6; ++x)
            expected.insert({x, 3}), expected.insert({x, 4});
        EXPECT_EQ(SetPixels(b), expected) << type;

        // Straight thick lines reach the right and bottom edges, their thickness cut there.
        b = Blank(10, 8, type);
        EXPECT_TRUE(b->DrawLine(0, 0, 9, 0, 1, 3));  // rows 0 to 2, every column
        EXPECT_TRUE(b->DrawLine(9, 3, 9, 7, 1, 3));  // the last column only
        EXPECT_TRUE(b->DrawLine(0, 6, 4, 6, 1, 3));  // rows 6 and 7
        EXPECT_TRUE(b->DrawLine(20, 0, 20, 7, 1, 3)); // right of the buffer: nothing
        expected.clear();
        for (int32 x = 0; x < 10; ++x)
            for (int32 y = 0; y < 3; ++y)
                expected.insert({x, y});
        for (int32 y = 3; y < 8; ++y)
            expected.insert({9, y});
        for (int32 x = 0; x <= 4; ++x)
            expected.insert({x, 6}), expected.insert({x, 7});
        EXPECT_EQ(SetPixels(b), expected) << type;

        // And the top and left edges: a line that starts above or left of the buffer shows the
        // part of its thickness that lies inside.
        b = Blank(10, 8, type);
        EXPECT_TRUE(b->DrawLine(2, -2, 6, -2, 1, 3));  // row 0 only
        EXPECT_TRUE(b->DrawLine(-1, 3, -1, 5, 1, 3));  // columns 0 and 1
        EXPECT_TRUE(b->DrawLine(2, -3, 6, -3, 1, 3));  // above the buffer: nothing
        EXPECT_TRUE(b->DrawLine(-3, 3, -3, 5, 1, 3));  // left of the buffer: nothing
        expected.clear();
        for (int32 x = 2; x <= 6; ++x)
            expected.insert({x, 0});
        for (int32 y = 3; y <= 5; ++y)
            expected.insert({0, y}), expected.insert({1, y});
        EXPECT_EQ(SetPixels(b), expected) << type;

        b = Blank(16, 16, type);
        EXPECT_TRUE(b->DrawLine(1, 1, 3, 3, 1, 2)); // diagonal: a 2 x 2 block per point
        expected.clear();
        for (int32 i = 1; i <= 3; ++i)
            for (int32 dy = 0; dy < 2; ++dy)
                for (int32 dx = 0; dx < 2; ++dx)
                    expected.insert({i + dx, i + dy});
        EXPECT_EQ(SetPixels(b), expected) << type;

        b = Blank(16, 16, type);
        EXPECT_TRUE(b->DrawLine(3, 1, 1, 3, 1, 2)); // going left: blocks grow leftwards
        expected.clear();
        for (int32 i = 0; i <= 2; ++i)
            for (int32 dy = 0; dy < 2; ++dy)
                for (int32 dx = 0; dx < 2; ++dx)
                    expected.insert({3 - i - dx, 1 + i + dy});
        EXPECT_EQ(SetPixels(b), expected) << type;

        // Going left along the first columns: each block is cut at column 0, so a point at column
        // x sets only its x + 1 columns there.
        b = Blank(8, 8, type);
        EXPECT_TRUE(b->DrawLine(2, 0, 0, 2, 1, 3));
        expected.clear();
        for (int32 i = 0; i <= 2; ++i)
            for (int32 dy = 0; dy < 3; ++dy)
                for (int32 x = 0; x <= 2 - i; ++x)
                    expected.insert({x, i + dy});
        EXPECT_EQ(SetPixels(b), expected) << type;
    }
}

// A thick diagonal line's blocks grow the way it goes. Going left (up), it reaches the right
// (bottom) edge and is drawn as in a larger buffer, its blocks cut at the left (top) edge; going
// right (down), it ends as many pixels short of the right (bottom) edge as it is thick less one, so
// that its blocks stay whole. (A line along the bottom rows going up and to the right drew nothing:
// both its ends were taken for outside a window short of the bottom edge, though it grew upward.)
TEST(KWBufferLine, ThickDiagonalLinesReachTheEdgesTheyGrowAwayFrom) {
    const struct {
        int32 x1, y1, x2, y2;
        uint32 thickness;
    } whole[] = {{9, 9, 0, 0, 3}, {9, 9, 0, 8, 2}, {9, 9, 8, 0, 2}, {0, 9, 7, 8, 2},
                 {9, 0, 0, 1, 2}, {2, 9, 7, 5, 3}, {9, 2, 3, 5, 4}, {8, 8, 1, 1, 9}};
    for (uint32 type : {2u, 5u, 9u})
        for (const auto& l : whole) {
            auto b = Blank(10, 10, type), large = Blank(30, 30, type);
            EXPECT_TRUE(b->DrawLine(l.x1, l.y1, l.x2, l.y2, 1, l.thickness));
            EXPECT_TRUE(large->DrawLine(l.x1, l.y1, l.x2, l.y2, 1, l.thickness));
            Pixels cut;
            for (const auto& p : SetPixels(large))
                if (p.first < 10 && p.second < 10)
                    cut.insert(p);
            EXPECT_EQ(SetPixels(b), cut) << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2
                                         << ") thickness " << l.thickness << " type " << type;
        }
    for (uint32 type : {2u, 5u, 9u}) {
        // Right and down, three thick: from (0, 0) towards (9, 3), cut where x reaches 7, at (7, 2).
        auto b = Blank(10, 10, type), large = Blank(30, 30, type);
        EXPECT_TRUE(b->DrawLine(0, 0, 9, 3, 1, 3));
        EXPECT_TRUE(large->DrawLine(0, 0, 7, 2, 1, 3));
        EXPECT_EQ(SetPixels(b), SetPixels(large)) << type;
        // Up and to the right along the last rows: drawn up to the column where its blocks still fit.
        auto bottom = Blank(10, 10, type);
        EXPECT_TRUE(bottom->DrawLine(0, 9, 9, 8, 1, 2));
        const Pixels set = SetPixels(bottom);
        EXPECT_TRUE(set.count({0, 9}) && set.count({0, 8}) && set.count({9, 8})) << type;
        for (const auto& p : set)
            EXPECT_GE(p.second, 8) << "a line two thick on the last two rows: (" << p.first << "," << p.second
                                   << ") type " << type;
    }
}

} // namespace
