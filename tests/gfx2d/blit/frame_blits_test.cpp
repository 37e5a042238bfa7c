// Frame, tiled and stretched blits on buffers, and bevelled rectangles and outlines through a draw
// context: exact pixels of small fixtures, tile grids that clipping does not move, refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/recording_engine.h"
#include "gfx2d/gfx2d_pictures.h"
#include "ground/auto_ref_count.h"

using namespace gfx2d;

namespace {

using HeldFrameBuffer = cJNAutoRefCount<cKWBuffer>;

HeldFrameBuffer FrameBuffer(uint32 w, uint32 h) {
    HeldFrameBuffer b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(9)));
    b->Fill(0, nullptr);
    return b;
}

// Pixel (lx, ly) of cell (i, j): the cell in red and green, the place in blue.
uint32 CellPixel(int32 i, int32 j, int32 lx, int32 ly) {
    const uint32 cell = uint32(j * 3 + i + 1);
    return 0xFF000000u | (cell * 28) << 16 | (255 - cell * 20) << 8 | uint32(ly * 4 + lx) * 16;
}

// A 3 × 3 grid of 4 × 4 cells; each pixel names its cell and its place in the cell.
HeldFrameBuffer NineCells() {
    auto b = FrameBuffer(12, 12);
    for (int32 y = 0; y < 12; ++y)
        for (int32 x = 0; x < 12; ++x)
            b->SetPixel(x, y, CellPixel(x / 4, y / 4, x % 4, y % 4));
    return b;
}

TEST(JNDrawBltEdge, CornersEdgesAndCentre) {
    auto cells = NineCells();
    auto d = FrameBuffer(14, 10);
    ASSERT_TRUE(JNDrawBltEdge(d, cells, cJNRect(0, 0, 4, 4), cJNRect(0, 0, 14, 10), true));
    for (int32 y = 0; y < 10; ++y)
        for (int32 x = 0; x < 14; ++x) {
            const int32 i = x < 4 ? 0 : x < 10 ? 1 : 2, j = y < 4 ? 0 : y < 6 ? 1 : 2;
            const int32 lx = i == 2 ? x - 10 : (x - (i == 0 ? 0 : 4)) % 4;
            const int32 ly = j == 2 ? y - 6 : (y - (j == 0 ? 0 : 4)) % 4;
            EXPECT_EQ(d->GetPixel(x, y), CellPixel(i, j, lx, ly)) << x << "," << y;
        }
    gfx2dtest::WritePng(gfx2dtest::OutputPath("frame_blit.png"), gfx2dtest::PictureOf(d));
    // Without the centre, it stays as it was.
    auto open = FrameBuffer(10, 10);
    ASSERT_TRUE(JNDrawBltEdge(open, cells, cJNRect(0, 0, 4, 4), cJNRect(0, 0, 10, 10), false));
    EXPECT_EQ(open->GetPixel(4, 4), 0u);
    EXPECT_EQ(open->GetPixel(5, 0), CellPixel(1, 0, 1, 0));
    EXPECT_EQ(open->GetPixel(6, 6), CellPixel(2, 2, 0, 0));
    // Smaller than two cells: the corners overlap, later ones on top; no edge or centre.
    auto small = FrameBuffer(6, 6);
    ASSERT_TRUE(JNDrawBltEdge(small, cells, cJNRect(0, 0, 4, 4), cJNRect(0, 0, 6, 6), true));
    EXPECT_EQ(small->GetPixel(0, 0), CellPixel(0, 0, 0, 0));
    EXPECT_EQ(small->GetPixel(5, 0), CellPixel(2, 0, 3, 0));
    EXPECT_EQ(small->GetPixel(0, 5), CellPixel(0, 2, 0, 3));
    EXPECT_EQ(small->GetPixel(3, 3), CellPixel(2, 2, 1, 1));
}

// A frame smaller than one cell: each corner is cut to the frame, showing the part of its cell
// that lies toward its own corner, and nothing is drawn around the frame.
TEST(JNDrawBltEdge, AFrameSmallerThanACellStaysInsideIt) {
    auto cells = NineCells();
    auto d = FrameBuffer(8, 8);
    ASSERT_TRUE(JNDrawBltEdge(d, cells, cJNRect(0, 0, 4, 4), cJNRect(3, 3, 5, 5), true));
    for (int32 y = 0; y < 8; ++y)
        for (int32 x = 0; x < 8; ++x) {
            const bool inside = x >= 3 && x < 5 && y >= 3 && y < 5;
            // The bottom-right corner is drawn last: its cell's last two columns and rows.
            EXPECT_EQ(d->GetPixel(x, y), inside ? CellPixel(2, 2, x - 1, y - 1) : 0u) << x << "," << y;
        }
    // An empty frame draws nothing at all.
    auto empty = FrameBuffer(8, 8);
    ASSERT_TRUE(JNDrawBltEdge(empty, cells, cJNRect(0, 0, 4, 4), cJNRect(3, 3, 3, 6), true));
    for (int32 y = 0; y < 8; ++y)
        for (int32 x = 0; x < 8; ++x)
            EXPECT_EQ(empty->GetPixel(x, y), 0u) << x << "," << y;
}

// Into a 1 × 1 buffer every piece is clipped to its one pixel; the last corner drawn wins, and the
// tiled and stretched blits show the pixel their grid or sampling puts there.
TEST(JNDrawBltEdge, OnePixelBuffers) {
    auto cells = NineCells();
    auto one = FrameBuffer(1, 1);
    ASSERT_TRUE(JNDrawBltEdge(one, cells, cJNRect(0, 0, 4, 4), cJNRect(0, 0, 1, 1), true));
    EXPECT_EQ(one->GetPixel(0, 0), CellPixel(2, 2, 3, 3));
    ASSERT_TRUE(JNDrawBltTiled(one, cells, cJNRect(0, 0, 4, 4), cJNRect(-6, -5, 10, 10), 0, 0, nullptr));
    EXPECT_EQ(one->GetPixel(0, 0), CellPixel(0, 0, 2, 1));
    ASSERT_TRUE(JNDrawBltStretch(one, cells, cJNRect(0, 0, 12, 12), cJNRect(0, 0, 1, 1), nullptr));
    EXPECT_EQ(one->GetPixel(0, 0), CellPixel(1, 1, 2, 2)); // the centre sample (6, 6)
}

// A 10-pixel tile whose pixel x is x + 1, tiled along row 0.
std::vector<uint32> TiledRow(int32 targetLeft, int32 offset, const cJNRect* clip, int32 width = 40) {
    auto tile = FrameBuffer(10, 1);
    for (int32 x = 0; x < 10; ++x)
        tile->SetPixel(x, 0, uint32(x + 1));
    auto d = FrameBuffer(uint32(width), 1);
    EXPECT_TRUE(JNDrawBltTiled(d, tile, cJNRect(0, 0, 10, 1), cJNRect(targetLeft, 0, targetLeft + 100, 1),
                               offset, 0, clip));
    std::vector<uint32> row;
    for (int32 x = 0; x < width; ++x)
        row.push_back(d->GetPixel(x, 0));
    return row;
}

TEST(JNDrawBltTiled, TheGridStaysPutWhateverTheOffsetOrClip) {
    // Offsets 3, −3 and 10: the tiles start 7, 3 and 0 pixels left of the target.
    EXPECT_EQ(TiledRow(5, 3, nullptr)[5], 8u);
    EXPECT_EQ(TiledRow(5, -3, nullptr)[5], 4u);
    EXPECT_EQ(TiledRow(5, 10, nullptr)[5], 1u);
    // A target starting at −15: column 0 of the buffer shows tile column 5.
    const auto left = TiledRow(-15, 0, nullptr);
    for (int32 x = 0; x < 40; ++x)
        EXPECT_EQ(left[size_t(x)], uint32((x + 5) % 10 + 1)) << x;
    // A clip starting 15 pixels into the target: tile columns 5 to 9 at the clip's edge.
    const cJNRect clip(20, 0, 40, 1);
    const auto clipped = TiledRow(5, 0, &clip);
    for (int32 x = 0; x < 40; ++x)
        EXPECT_EQ(clipped[size_t(x)], x < 20 ? 0u : uint32((x - 5) % 10 + 1)) << x;
}

// Offsets of more than a tile, either way, and a target starting above the buffer: in both
// directions the grid starts where the offset's remainder puts it (taken back by a whole tile when
// it is positive), and the rows above the buffer are cut without moving it.
TEST(JNDrawBltTiled, OffsetsPastATileKeepTheGridInBothDirections) {
    auto tile = FrameBuffer(10, 10);
    for (int32 y = 0; y < 10; ++y)
        for (int32 x = 0; x < 10; ++x)
            tile->SetPixel(x, y, 0xFF000000u | uint32(y << 8 | x));
    const struct {
        int32 offset, gridShift; // the grid starts gridShift pixels after the target's corner
    } cases[] = {{13, -7}, {-13, -3}, {23, -7}, {-23, -3}, {0, 0}};
    for (const auto& c : cases) {
        auto d = FrameBuffer(30, 30);
        const cJNRect target(2, -15, 28, 28);
        ASSERT_TRUE(JNDrawBltTiled(d, tile, cJNRect(0, 0, 10, 10), target, c.offset, c.offset, nullptr));
        for (int32 y = 0; y < 30; ++y)
            for (int32 x = 0; x < 30; ++x) {
                const int32 tx = ((x - target.left - c.gridShift) % 10 + 10) % 10;
                const int32 ty = ((y - target.top - c.gridShift) % 10 + 10) % 10;
                const bool inside = x >= target.left && x < target.right && y < target.bottom;
                ASSERT_EQ(d->GetPixel(x, y), inside ? 0xFF000000u | uint32(ty << 8 | tx) : 0u)
                    << "offset " << c.offset << " at " << x << "," << y;
            }
    }
}

TEST(JNDrawBltTiled, OnePixelTilesAreFills) {
    auto source = FrameBuffer(2, 1);
    source->SetPixel(0, 0, 0xFF00FF00);
    source->SetPixel(1, 0, 0xFFFF00FF);
    source->SetTransparency(0xFFFF00FF);
    auto d = FrameBuffer(4, 4);
    ASSERT_TRUE(JNDrawBltTiled(d, source, cJNRect(0, 0, 1, 1), cJNRect(1, 1, 3, 3), 0, 0, nullptr));
    EXPECT_EQ(d->GetPixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(d->GetPixel(3, 3), 0u);
    EXPECT_TRUE(JNDrawBltTiled(d, source, cJNRect(1, 0, 2, 1), cJNRect(0, 0, 4, 4), 0, 0, nullptr));
    EXPECT_EQ(d->GetPixel(0, 0), 0u); // the key colour draws nothing
    EXPECT_FALSE(JNDrawBltTiled(d, source, cJNRect(5, 0, 6, 1), cJNRect(0, 0, 4, 4), 0, 0, nullptr));
    EXPECT_FALSE(JNDrawBltTiled(d, source, cJNRect(0, 0, 0, 1), cJNRect(0, 0, 4, 4), 0, 0, nullptr));
}

TEST(JNDrawBltStretch, SamplesAtPixelCentres) {
    auto src = FrameBuffer(4, 4);
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            src->SetPixel(x, y, 0xFF000000u | uint32(y * 4 + x));
    auto up = FrameBuffer(4, 4);
    ASSERT_TRUE(JNDrawBltStretch(up, src, cJNRect(0, 0, 2, 2), cJNRect(0, 0, 4, 4), nullptr));
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            EXPECT_EQ(up->GetPixel(x, y), 0xFF000000u | uint32((y / 2) * 4 + x / 2));
    auto down = FrameBuffer(2, 2);
    ASSERT_TRUE(JNDrawBltStretch(down, src, cJNRect(0, 0, 4, 4), cJNRect(0, 0, 2, 2), nullptr));
    EXPECT_EQ(down->GetPixel(0, 0), 0xFF000005u); // (1, 1)
    EXPECT_EQ(down->GetPixel(1, 0), 0xFF000007u); // (3, 1)
    EXPECT_EQ(down->GetPixel(0, 1), 0xFF00000Du); // (1, 3)
    EXPECT_EQ(down->GetPixel(1, 1), 0xFF00000Fu); // (3, 3)
    EXPECT_FALSE(JNDrawBltStretch(down, src, cJNRect(0, 0, 0, 4), cJNRect(0, 0, 2, 2), nullptr));
    EXPECT_FALSE(JNDrawBltStretch(down, src, cJNRect(2, 2, 6, 6), cJNRect(0, 0, 2, 2), nullptr));
    const cJNRect away(10, 10, 20, 20);
    EXPECT_TRUE(JNDrawBltStretch(down, src, cJNRect(0, 0, 4, 4), cJNRect(0, 0, 2, 2), &away));

    // 3 columns over 7: step 3 x 65536 / 7 = 28086, the first sample at half a step. A clip that
    // cuts the target's first columns leaves the samples of the others where they were.
    auto three = FrameBuffer(3, 1);
    for (int32 x = 0; x < 3; ++x)
        three->SetPixel(x, 0, 0xFF000001u + uint32(x));
    auto whole = FrameBuffer(7, 1), cut = FrameBuffer(7, 1);
    const cJNRect right(3, 0, 7, 1);
    ASSERT_TRUE(JNDrawBltStretch(whole, three, cJNRect(0, 0, 3, 1), cJNRect(0, 0, 7, 1), nullptr));
    ASSERT_TRUE(JNDrawBltStretch(cut, three, cJNRect(0, 0, 3, 1), cJNRect(0, 0, 7, 1), &right));
    const uint32 columns[7] = {0, 0, 1, 1, 1, 2, 2}; // (14043 + x * 28086) >> 16
    for (int32 x = 0; x < 7; ++x) {
        EXPECT_EQ(whole->GetPixel(x, 0), 0xFF000001u + columns[x]) << x;
        EXPECT_EQ(cut->GetPixel(x, 0), x < 3 ? 0u : 0xFF000001u + columns[x]) << x;
    }
}

// Rectangles that span the whole 32-bit range (data from a script or picture description) draw
// what their geometry says, without overflowing.
TEST(JNDrawBlits, RectanglesSpanningTheWholeRangeDrawWhatTheirGeometrySays) {
    const cJNRect all(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    auto cells = NineCells();
    // A frame over everything: the buffer lies inside the centre piece, whose grid starts a
    // multiple of the cell size before the buffer's first column and row.
    auto frame = FrameBuffer(6, 6);
    ASSERT_TRUE(JNDrawBltEdge(frame, cells, cJNRect(0, 0, 4, 4), all, true));
    for (int32 y = 0; y < 6; ++y)
        for (int32 x = 0; x < 6; ++x)
            EXPECT_EQ(frame->GetPixel(x, y), CellPixel(1, 1, x % 4, y % 4)) << x << "," << y;
    // A tile wider than the range reads from its own far corner: nothing of the source is there.
    auto tiled = FrameBuffer(4, 4);
    ASSERT_TRUE(JNDrawBltTiled(tiled, cells, all, cJNRect(0, 0, 4, 4), 0, 0, nullptr));
    ASSERT_TRUE(JNDrawBltTiled(tiled, cells, cJNRect(0, 0, 3, 3), all, INT32_MIN, INT32_MAX, nullptr));
    // Stretching a source over the whole range: every visible pixel samples the source's first.
    auto stretched = FrameBuffer(4, 4);
    ASSERT_TRUE(JNDrawBltStretch(stretched, cells, cJNRect(0, 0, 4, 4), all, nullptr));
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            EXPECT_EQ(stretched->GetPixel(x, y), CellPixel(0, 0, 0, 0)) << x << "," << y;
}

class FrameRectangles : public gfx2dtest::DrawWorld {};

// A frame, tiled or stretched blit whose source is its own destination, its target moved one or
// two pixels every way from the part it reads: the pixels come out as from a separate copy of the
// source, however the pieces overlap what they read.
TEST(JNDrawBlits, ABufferBlittedOntoItselfReadsItsPixelsAsTheyWere) {
    using Blit = void (*)(cIKWBuffer* dest, cIKWBuffer* source, int32 dx, int32 dy);
    const std::pair<const char*, Blit> blits[] = {
        {"edge",
         [](cIKWBuffer* d, cIKWBuffer* s, int32 dx, int32 dy) {
             JNDrawBltEdge(d, s, cJNRect(0, 0, 4, 4), cJNRect(1 + dx, 1 + dy, 11 + dx, 10 + dy), true);
         }},
        {"tiled",
         [](cIKWBuffer* d, cIKWBuffer* s, int32 dx, int32 dy) {
             JNDrawBltTiled(d, s, cJNRect(3, 3, 6, 5), cJNRect(3 + dx, 3 + dy, 10 + dx, 9 + dy), 0, 0, nullptr);
         }},
        {"stretched",
         [](cIKWBuffer* d, cIKWBuffer* s, int32 dx, int32 dy) {
             JNDrawBltStretch(d, s, cJNRect(3, 3, 7, 6), cJNRect(3 + dx, 3 + dy, 11 + dx, 9 + dy), nullptr);
         }},
    };
    for (const auto& [name, blit] : blits)
        for (int32 dy = -2; dy <= 2; ++dy)
            for (int32 dx = -2; dx <= 2; ++dx) {
                auto self = NineCells(), dest = NineCells(), source = NineCells();
                blit(self, self, dx, dy);
                blit(dest, source, dx, dy);
                if (gfx2dtest::PictureOf(self) != gfx2dtest::PictureOf(dest)) {
                    const std::string file = std::string("self_") + name + "_" + std::to_string(dx) + "_" +
                                             std::to_string(dy) + ".png";
                    gfx2dtest::WritePng(gfx2dtest::OutputPath(file), gfx2dtest::PictureOf(self));
                    ADD_FAILURE() << name << " moved " << dx << "," << dy << ": picture " << gfx2dtest::OutputPath(file);
                }
            }
}

TEST_F(FrameRectangles, BevelsAndOutlinesThroughADrawContext) {
    gfx2dtest::RecordingEngine& e = Attach();
    e.paint = target;
    JNDrawRaisedRect(context, cJNRect(2, 2, 8, 6), 0x00FA641E, true, false);
    const uint32 face = 0xFFFA641E, light = 0xFFFF9C56, dark = 0xFFC22C00;
    for (int32 y = 2; y < 6; ++y)
        for (int32 x = 2; x < 8; ++x) {
            const uint32 want = (y == 2 || x == 2) ? light : (y == 5 || x == 7) ? dark : face;
            EXPECT_EQ(target->GetPixel(x, y), want) << x << "," << y;
        }
    // Sunken swaps the two.
    JNDrawRaisedRect(context, cJNRect(2, 2, 8, 6), 250, 100, 30, false, true);
    EXPECT_EQ(target->GetPixel(2, 2), dark);
    EXPECT_EQ(target->GetPixel(7, 5), light);

    // Empty rectangles, no wider or no higher than nothing, have no edges to draw.
    target->Fill(0, nullptr);
    for (const cJNRect& r : {cJNRect(4, 8, 4, 12), cJNRect(4, 8, 9, 8), cJNRect(9, 12, 4, 8)}) {
        JNDrawRaisedRect(context, r, 0x00FA641E, true, false);
        JNDraw3DRectangleOutline(context, r, light, dark);
    }
    for (int32 y = 0; y < 16; ++y)
        for (int32 x = 0; x < 16; ++x)
            EXPECT_EQ(target->GetPixel(x, y), 0u) << x << "," << y;

    target->Fill(0, nullptr);
    JNDrawRectangleOutline(context, cJNRect(2, 8, 12, 13), 0xFF0000FF, 1);
    for (int32 y = 6; y < 16; ++y)
        for (int32 x = 0; x < 16; ++x) {
            const bool edge =
                ((y == 8 || y == 13) && x >= 2 && x <= 12) || ((x == 2 || x == 12) && y > 8 && y < 13);
            EXPECT_EQ(target->GetPixel(x, y), edge ? 0xFF0000FFu : 0u) << x << "," << y;
        }
}

// The bands of an outline lie inside its rectangle (inclusive of its last column and row) however
// wide they are asked to be: a frame wider than half its rectangle fills it.
TEST_F(FrameRectangles, OutlineBandsStayInsideTheirRectangle) {
    gfx2dtest::RecordingEngine& e = Attach();
    e.paint = target;
    struct Case {
        cJNRect r; // inclusive
        uint32 width;
    };
    const Case cases[] = {{{3, 3, 5, 5}, 1},  {{3, 3, 5, 5}, 2},  {{3, 3, 5, 5}, 5},
                          {{2, 4, 12, 6}, 2}, {{2, 4, 12, 6}, 9}, {{1, 1, 9, 12}, 0x80000000u}};
    for (const Case& c : cases) {
        target->Fill(0, nullptr);
        JNDrawRectangleOutline(context, c.r, 0xFF0000FF, c.width);
        const int32 w = int32(std::min<int64>({c.width, c.r.right + 1 - c.r.left, c.r.bottom + 1 - c.r.top}));
        for (int32 y = 0; y < 16; ++y)
            for (int32 x = 0; x < 16; ++x) {
                const bool inside = x >= c.r.left && x <= c.r.right && y >= c.r.top && y <= c.r.bottom;
                const bool band =
                    x < c.r.left + w || x > c.r.right - w || y < c.r.top + w || y > c.r.bottom - w;
                EXPECT_EQ(target->GetPixel(x, y), inside && band ? 0xFF0000FFu : 0u)
                    << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom << " width "
                    << c.width << " at " << x << "," << y;
            }
    }
}

} // namespace
