// Circles, rings and discs by the midpoint walk, and the flood fill: exact pixel sets on small
// buffers (clipped at the edges, 1-pixel buffers included) and a fill whose pending work overflows
// its queue on a maze, against a plain breadth-first reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/gfx2d_pictures.h"
#include "gfx2d/shapes/circle_flood_fill.h"
#include "ground/auto_ref_count.h"

using namespace gfx2d;

namespace {

cJNAutoRefCount<cKWBuffer> ShapeBuffer(uint32 w, uint32 h, uint32 type = 5) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
    b->Fill(0, nullptr);
    return b;
}

// The buffer as rows of '#' (non-zero) and '.' (zero).
std::vector<std::string> Rows(cIKWBuffer* b) {
    std::vector<std::string> rows;
    for (int32 y = 0; y < int32(b->Height()); ++y) {
        std::string row;
        for (int32 x = 0; x < int32(b->Width()); ++x)
            row += b->GetPixel(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

void SavePicture(cIKWBuffer* b, const std::string& name) {
    gfx2dtest::WritePng(gfx2dtest::OutputPath(name), gfx2dtest::PictureOf(b));
}

TEST(JNDrawCircle, AnOutlineOfRadiusFive) {
    for (int32 y2 : {12, 100}) { // y2 plays no part
        auto b = ShapeBuffer(15, 15);
        ASSERT_TRUE(JNDrawDrawCircle(b, 2, 2, 12, y2, 0xFFFF, 1));
        const std::vector<std::string> expected = {
            "...............", "...............", ".....#####.....", "....#.....#....", "...#.......#...",
            "..#.........#..", "..#.........#..", "..#.........#..", "..#.........#..", "..#.........#..",
            "...#.......#...", "....#.....#....", ".....#####.....", "...............", "..............."};
        EXPECT_EQ(Rows(b), expected);
        SavePicture(b, "circle_outline.png");
    }
}

TEST(JNDrawCircle, ARingOfThicknessThree) {
    auto b = ShapeBuffer(25, 25);
    ASSERT_TRUE(JNDrawDrawCircle(b, 2, 2, 22, 22, 0xF800, 3));
    SavePicture(b, "circle_ring.png");
    // Per row relative to the centre (12, 12): the columns |x| set, as [from, to] of |x|.
    struct Band {
        int32 row, from, to;
    };
    const Band upper[] = {{-10, 0, 0}, {-9, 0, 4}, {-8, 0, 6}, {-7, 0, 7}, {-6, 3, 8}, {-5, 5, 8},
                          {-4, 6, 9},  {-3, 6, 9}, {-2, 7, 9}, {-1, 7, 9}, {0, 7, 10}};
    int32 count = 0;
    for (int32 y = 0; y < 25; ++y)
        for (int32 x = 0; x < 25; ++x) {
            const int32 dy = -std::abs(y - 12), dx = std::abs(x - 12);
            bool inside = false;
            for (const Band& band : upper)
                inside = inside || (band.row == dy && dx >= band.from && dx <= band.to);
            EXPECT_EQ(b->GetPixel(x, y) != 0, inside) << x << "," << y;
            count += b->GetPixel(x, y) != 0;
        }
    EXPECT_EQ(count, 180);
}

// The pixels of an outline (thickness 1) or a ring (thickness 2 to r − 1) of radius r, worked
// from the midpoint walk as its steps are written: the eight points after each step, or inside the
// outer walk and not inside the inner one; the four axis points in either case.
std::vector<std::string> WalkedCircle(int32 size, int32 r, int32 t) {
    struct Walk {
        int32 end = 0;
        std::vector<int32> entry; // by row
        std::vector<std::pair<int32, int32>> steps;
    };
    auto walk = [](int32 radius) {
        Walk w;
        w.entry.assign(size_t(radius) + 1, -1);
        int32 x = 0, y = radius, d = 1 - radius, dE = 3, dSE = 5 - 2 * radius;
        while (x < y) {
            ++x;
            if (d < 0) {
                d += dE, dE += 2, dSE += 2;
            } else {
                d += dSE, dE += 2, dSE += 4, --y;
                w.entry[size_t(y)] = x;
            }
            w.steps.push_back({x, y});
        }
        w.end = y;
        return w;
    };
    std::vector<std::string> rows(size_t(size), std::string(size_t(size), '.'));
    const int32 c = r; // the square starts at 0: centre (r, r)
    auto set = [&](int32 x, int32 y) {
        if (x >= 0 && y >= 0 && x < size && y < size)
            rows[size_t(y)][size_t(x)] = '#';
    };
    set(c - r, c), set(c + r, c), set(c, c - r), set(c, c + r);
    if (t == 1) {
        for (auto [x, y] : walk(r).steps)
            for (int32 sx : {-1, 1})
                for (int32 sy : {-1, 1})
                    set(c + sx * x, c + sy * y), set(c + sx * y, c + sy * x);
        return rows;
    }
    const Walk outer = walk(r), inner = walk(r - t);
    const int32 ri = r - t;
    for (int32 dy = -r; dy <= r; ++dy)
        for (int32 dx = -r; dx <= r; ++dx) {
            const int32 p = std::min(std::abs(dx), std::abs(dy)), q = std::max(std::abs(dx), std::abs(dy));
            const bool inOuter = q < outer.end || (q <= r - 1 && p <= outer.entry[size_t(q)]);
            const bool inInner = q < ri && (q < inner.end || p < inner.entry[size_t(q)]);
            if (inOuter && !inInner)
                set(c + dx, c + dy);
        }
    return rows;
}

// Every outline and ring up to radius 24 sets the pixels its walks name, no more and no fewer.
TEST(JNDrawCircle, OutlinesAndRingsOfEveryRadiusAndThicknessFollowTheirWalks) {
    for (int32 r = 2; r <= 24; ++r)
        for (int32 t = 1; t < r; ++t) {
            const int32 size = 2 * r + 1;
            auto b = ShapeBuffer(uint32(size), uint32(size));
            ASSERT_TRUE(JNDrawDrawCircle(b, 0, 0, 2 * r, 0, 1, uint32(t)));
            ASSERT_EQ(Rows(b), WalkedCircle(size, r, t)) << "radius " << r << " thickness " << t;
        }
}

TEST(JNDrawCircle, DiscsRefusalsAndClipping) {
    // Thickness reaching the radius fills the disc: the same outer edge as the outline.
    auto disc = ShapeBuffer(15, 15);
    ASSERT_TRUE(JNDrawDrawCircle(disc, 2, 2, 12, 12, 0xFFFF, 5));
    const std::vector<std::string> filled = {
        "...............", "...............", ".....#####.....", "....#######....", "...#########...",
        "..###########..", "..###########..", "..###########..", "..###########..", "..###########..",
        "...#########...", "....#######....", ".....#####.....", "...............", "..............."};
    EXPECT_EQ(Rows(disc), filled);
    SavePicture(disc, "circle_disc.png");

    auto b = ShapeBuffer(8, 8);
    EXPECT_FALSE(JNDrawDrawCircle(b, 2, 2, 6, 6, 1, 0));
    EXPECT_FALSE(JNDrawDrawCircle(b, 6, 2, 2, 6, 1, 1));
    EXPECT_FALSE(JNDrawDrawCircle(b, -5000, 0, 10, 0, 1, 1));
    EXPECT_FALSE(JNDrawDrawCircle(b, INT32_MIN, 0, INT32_MAX, 0, 1, 1)); // the widest square
    EXPECT_EQ(Rows(b), Rows(ShapeBuffer(8, 8)));
    // The refusals do not depend on the pixels: a buffer that has none refuses the same circles
    // and draws the others as nothing.
    cJNAutoRefCount<cKWBuffer> none(new cKWBuffer);
    EXPECT_FALSE(JNDrawDrawCircle(none, 2, 2, 6, 6, 1, 0)) << "zero thickness";
    EXPECT_FALSE(JNDrawDrawCircle(none, 6, 2, 2, 6, 1, 1)) << "negative width";
    EXPECT_FALSE(JNDrawDrawCircle(none, -5000, 0, 10, 0, 1, 1)) << "beyond the limit";
    EXPECT_TRUE(JNDrawDrawCircle(none, 2, 2, 6, 6, 1, 1));
    // A disc as wide as the whole range covers the buffer.
    ASSERT_TRUE(JNDrawDrawCircle(b, INT32_MIN, INT32_MIN / 2, INT32_MAX, 0, 1, 0xFFFFFFFF));
    EXPECT_EQ(b->GetPixel(0, 0), 1u);
    EXPECT_EQ(b->GetPixel(7, 7), 1u);
    b->Fill(0, nullptr);
    ASSERT_TRUE(JNDrawDrawCircle(b, 3, 3, 4, 4, 1, 0)); // width 1: radius 0, a single pixel
    EXPECT_EQ(b->GetPixel(3, 3), 1u);

    // Near the corner only the visible part is drawn, pixel for pixel as in a larger buffer.
    auto whole = ShapeBuffer(30, 30), corner = ShapeBuffer(9, 7);
    ASSERT_TRUE(JNDrawDrawCircle(whole, 10 - 6, 10 - 6, 10 + 6, 0, 7, 2));
    ASSERT_TRUE(JNDrawDrawCircle(corner, -6, -6, 6, 0, 7, 2));
    for (int32 y = 0; y < 7; ++y)
        for (int32 x = 0; x < 9; ++x)
            EXPECT_EQ(corner->GetPixel(x, y), whole->GetPixel(x + 10, y + 10)) << x << "," << y;
    // A 1 × 1 buffer holding only the circle's centre row and column end.
    auto one = ShapeBuffer(1, 1);
    ASSERT_TRUE(JNDrawDrawCircle(one, -3, 0, 3, 0, 9, 1));
    EXPECT_EQ(one->GetPixel(0, 0), 9u); // (cx, cy − r) is (0, 0)
    // 32-bit buffers get the whole colour.
    auto wide = ShapeBuffer(5, 5, 9);
    ASSERT_TRUE(JNDrawDrawCircle(wide, 0, 0, 4, 4, 0x80123456, 2));
    EXPECT_EQ(wide->GetPixel(2, 0), 0x80123456u);
    // 8-bit buffers get the low byte, one byte a pixel: the bottom point here is the buffer's last
    // byte, and nothing is written past it.
    auto narrow = ShapeBuffer(4, 4, 2);
    narrow->Fill(0, nullptr);
    ASSERT_TRUE(JNDrawDrawCircle(narrow, 0, -3, 6, 3, 0x1234, 1));
    EXPECT_EQ(narrow->GetPixel(3, 3), 0x34u);
    EXPECT_EQ(narrow->GetPixel(3, 1), 0u) << "inside the ring";
}

std::vector<std::string> Fill(const std::vector<std::string>& picture, int32 x, int32 y,
                              uint32 queue = 1u << 14) {
    const uint32 h = uint32(picture.size()), w = uint32(picture[0].size());
    std::vector<uint8> pixels(w * h);
    for (uint32 r = 0; r < h; ++r)
        for (uint32 c = 0; c < w; ++c)
            pixels[r * w + c] = uint8(picture[r][c]);
    EXPECT_TRUE(FloodFillImp(x, y, w, h, pixels.data(), int32(w), 1, 'o', queue));
    std::vector<std::string> out(h, std::string(w, ' '));
    for (uint32 r = 0; r < h; ++r)
        for (uint32 c = 0; c < w; ++c)
            out[r][c] = char(pixels[r * w + c]);
    return out;
}

TEST(JNDrawFloodFill, FillsTheFourConnectedRegionOnly) {
    const std::vector<std::string> outline = {"..........", "..######..", "..#....#..", "..#.##.#..",
                                              "..#....#..", "..######..", ".........."};
    const std::vector<std::string> inside = {"..........", "..######..", "..#oooo#..", "..#o##o#..",
                                             "..#oooo#..", "..######..", ".........."};
    EXPECT_EQ(Fill(outline, 4, 2), inside);
    // A one-pixel diagonal gap does not let the fill out.
    const std::vector<std::string> diagonal = {"....", ".#..", "#.#.", ".#.."};
    const std::vector<std::string> diagonalFilled = {"....", ".#..", "#o#.", ".#.."};
    EXPECT_EQ(Fill(diagonal, 1, 2), diagonalFilled);
    // A seed on the last row and in a 1 × 1 picture; a seed outside changes nothing.
    EXPECT_EQ(Fill({"#.#", ".#.", "#.."}, 1, 2), (std::vector<std::string>{"#.#", ".#o", "#oo"}));
    EXPECT_EQ(Fill({"."}, 0, 0), (std::vector<std::string>{"o"}));
    EXPECT_EQ(Fill({".."}, 2, 0), (std::vector<std::string>{".."}));
}

TEST(JNDrawFloodFill, ThroughTheBuffer) {
    auto b = ShapeBuffer(6, 4);
    b->Fill(0x5678, 2, 0, 3, 4, nullptr); // a wall
    ASSERT_TRUE(JNDrawFloodFill(b, 0, 0, 0x12345678));
    EXPECT_EQ(Rows(b), (std::vector<std::string>{"###...", "###...", "###...", "###..."}));
    EXPECT_EQ(b->GetPixel(0, 3), 0x5678u); // the colour reduced to 16 bits
    const auto before = Rows(b);
    ASSERT_TRUE(JNDrawFloodFill(b, 1, 1, 0x5678)); // already that colour
    ASSERT_TRUE(JNDrawFloodFill(b, 6, 0, 0x1));    // outside
    EXPECT_EQ(Rows(b), before);
    auto wide = ShapeBuffer(3, 3, 9);
    ASSERT_TRUE(JNDrawFloodFill(wide, 1, 1, 0xFF00FF00));
    EXPECT_EQ(wide->GetPixel(2, 2), 0xFF00FF00u);
    SavePicture(b, "flood_fill.png");
}

// A maze whose pending segments overflow a tiny queue fills exactly what a breadth-first walk
// reaches.
TEST(JNDrawFloodFill, AnOverflowingQueueStillFillsExactlyTheRegion) {
    std::mt19937 rng(143);
    for (int trial = 0; trial < 20; ++trial) {
        const uint32 w = 40, h = 30;
        std::vector<std::string> maze(h, std::string(w, '.'));
        for (auto& row : maze)
            for (auto& c : row)
                c = rng() % 100 < 38 ? '#' : '.';
        const int32 sx = int32(rng() % w), sy = int32(rng() % h);
        maze[size_t(sy)][size_t(sx)] = '.';
        std::vector<std::string> expected = maze;
        std::deque<std::pair<int32, int32>> open{{sx, sy}};
        expected[size_t(sy)][size_t(sx)] = 'o';
        while (!open.empty()) {
            const auto [x, y] = open.front();
            open.pop_front();
            const int32 nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int i = 0; i < 4; ++i)
                if (nx[i] >= 0 && ny[i] >= 0 && nx[i] < int32(w) && ny[i] < int32(h) &&
                    expected[size_t(ny[i])][size_t(nx[i])] == '.') {
                    expected[size_t(ny[i])][size_t(nx[i])] = 'o';
                    open.push_back({nx[i], ny[i]});
                }
        }
        for (uint32 queue : {4u, 16u, 1u << 14})
            ASSERT_EQ(Fill(maze, sx, sy, queue), expected) << trial << " " << queue;
    }
}

} // namespace
