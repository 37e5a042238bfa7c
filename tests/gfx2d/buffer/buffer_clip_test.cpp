#include <gtest/gtest.h>

#include "gfx2d/buffer/buffer_clip.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"

namespace {

using gfx2d::ClipLineToRect;
using gfx2d::GenericBufferClip;
using gfx2d::GenericBufferClipStretch;

cJNAutoRefCount<cKWBuffer> Buffer(uint32 w, uint32 h) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(5)));
    return b;
}

TEST(BufferClip, PlainClipMovesTheSourceWithTheDestination) {
    auto dest = Buffer(100, 100);
    struct Case {
        cJNRect src, dst;
        bool clip;
        cJNRect clipRect;
        bool result;
        cJNRect srcOut, dstOut;
    };
    const Case cases[] = {
        {{0, 0, 15, 10}, {-5, 0, 10, 10}, false, {}, true, {5, 0, 15, 10}, {0, 0, 10, 10}},
        {{0, 0, 20, 20}, {90, 95, 110, 115}, false, {}, true, {0, 0, 10, 5}, {90, 95, 100, 100}},
        {{0, 0, 10, 10}, {-10, 0, 0, 10}, false, {}, false, {}, {}},
        {{0, 0, 10, 10}, {100, 0, 110, 10}, false, {}, false, {}, {}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true, {2, 3, 8, 20}, true, {2, 3, 8, 10}, {2, 3, 8, 10}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true, {20, 20, 30, 30}, false, {}, {}},
    };
    for (const Case& c : cases) {
        cJNRect src = c.src, dst = c.dst;
        EXPECT_EQ(GenericBufferClip(dest, src, dst, c.clip ? &c.clipRect : nullptr), c.result);
        if (c.result) {
            EXPECT_EQ(src, c.srcOut);
            EXPECT_EQ(dst, c.dstOut);
        }
    }
    // With the source buffer, a source rectangle past it is clamped and the destination follows.
    auto source = Buffer(8, 8);
    cJNRect src(-2, 4, 12, 12), dst(10, 10, 24, 18);
    EXPECT_TRUE(GenericBufferClip(dest, src, dst, nullptr, source));
    EXPECT_EQ(src, cJNRect(0, 4, 8, 8));
    EXPECT_EQ(dst, cJNRect(12, 10, 20, 14));
}

TEST(BufferClip, StretchClipRecomputesTheSourceInProportion) {
    auto dest = Buffer(100, 100);
    cJNRect src(0, 0, 10, 10), dst(-10, 0, 10, 20);
    EXPECT_TRUE(GenericBufferClipStretch(dest, src, dst, nullptr));
    EXPECT_EQ(dst, cJNRect(0, 0, 10, 20));
    EXPECT_EQ(src, cJNRect(5, 0, 10, 10));
    // Nothing clipped: the source is left alone.
    src = cJNRect(3, 3, 7, 9);
    dst = cJNRect(10, 10, 30, 40);
    EXPECT_TRUE(GenericBufferClipStretch(dest, src, dst, nullptr));
    EXPECT_EQ(src, cJNRect(3, 3, 7, 9));
    // Ratio exactly one half and one column left: nothing.
    src = cJNRect(0, 0, 5, 5);
    dst = cJNRect(-9, 0, 1, 10);
    EXPECT_FALSE(GenericBufferClipStretch(dest, src, dst, nullptr));
    // A source collapsed to nothing by truncation keeps one pixel.
    src = cJNRect(0, 0, 2, 2);
    dst = cJNRect(95, 0, 115, 20); // ratio 0.1, five columns left: 0.5 of a source column
    EXPECT_TRUE(GenericBufferClipStretch(dest, src, dst, nullptr));
    EXPECT_EQ(src.right - src.left, 1);
    dst = cJNRect(0, 0, 0, 10); // empty destination
    EXPECT_FALSE(GenericBufferClipStretch(dest, src, dst, nullptr));
}

// The rows are clipped as the columns are, then the clip rectangle cuts without an early answer;
// the source follows with its own ratio in each direction, truncated.
TEST(BufferClip, StretchClipAgainstTheTopBottomAndAClipRectangle) {
    auto dest = Buffer(100, 100);
    struct Case {
        cJNRect src, dst;
        bool clip;
        cJNRect clipRect;
        bool result;
        cJNRect srcOut, dstOut;
    };
    const Case cases[] = {
        // Ratios 0.5 across and 0.25 down; the top moves 20 (5 source rows), the clip's left 5 (2.5).
        {{0, 0, 10, 10}, {0, -20, 20, 20}, true, {5, 0, 100, 15}, true, {2, 5, 9, 8}, {5, 0, 20, 15}},
        {{0, 0, 10, 10}, {0, 90, 10, 110}, false, {}, true, {0, 0, 10, 5}, {0, 90, 10, 100}},
        {{0, 0, 10, 10}, {0, 100, 10, 120}, false, {}, false, {}, {}},             // wholly below
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true, {20, 20, 30, 30}, false, {}, {}},   // clip elsewhere
        {{0, 0, 5, 5}, {0, 0, 10, 10}, true, {0, 9, 10, 100}, false, {}, {}},      // half ratio, one row
        // The clip's right cuts the destination.
        {{0, 0, 10, 10}, {0, 0, 20, 20}, true, {0, 0, 15, 100}, true, {0, 0, 7, 10}, {0, 0, 15, 20}},
        // Ratio 0.1 and one pixel left: the source collapses past its start, and keeps the pixel
        // before it.
        {{4, 4, 6, 6}, {0, 0, 20, 20}, true, {10, 10, 11, 11}, true, {4, 4, 5, 5}, {10, 10, 11, 11}},
    };
    for (const Case& c : cases) {
        cJNRect src = c.src, dst = c.dst;
        EXPECT_EQ(GenericBufferClipStretch(dest, src, dst, c.clip ? &c.clipRect : nullptr), c.result)
            << c.dst.top << "," << c.dst.bottom;
        if (c.result) {
            EXPECT_EQ(src, c.srcOut);
            EXPECT_EQ(dst, c.dstOut);
        }
    }
}

TEST(BufferClip, LinesClipToInclusiveRectangles) {
    struct Case {
        int32 x1, y1, x2, y2;
        bool result;
        int32 ox1, oy1, ox2, oy2;
    };
    const Case cases[] = {
        {-10, 5, 20, 5, true, 0, 5, 9, 5},     // right and bottom limits are inside
        {-10, 0, -1, 9, false, -10, 0, -1, 9}, // wholly left: unchanged
        {2, 2, 7, 7, true, 2, 2, 7, 7},        // wholly inside
        {-5, -5, 14, 14, true, 0, 0, 9, 9},    // through two corners
        {5, -20, 5, 30, true, 5, 0, 5, 9},     {-4, 12, 12, -4, true, 0, 8, 8, 0},
        {20, 0, 30, 9, false, 20, 0, 30, 9},
    };
    for (const Case& c : cases) {
        int32 x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        EXPECT_EQ(ClipLineToRect(x1, y1, x2, y2, 0, 0, 9, 9), c.result) << c.x1 << "," << c.y1;
        EXPECT_EQ((std::vector<int32>{x1, y1, x2, y2}), (std::vector<int32>{c.ox1, c.oy1, c.ox2, c.oy2}));
    }
    // Far coordinates do not overflow, and a reversed rectangle rejects instead of looping.
    int32 x1 = -2000000000, y1 = -2000000000, x2 = 2000000000, y2 = 2000000000;
    EXPECT_TRUE(ClipLineToRect(x1, y1, x2, y2, 0, 0, 9, 9));
    EXPECT_EQ((std::vector<int32>{x1, y1, x2, y2}), (std::vector<int32>{0, 0, 9, 9}));
    // Ends at the very ends of the range, against a window that does not start at 0: the
    // intercept's product needs more than 64 bits.
    x1 = INT32_MIN, y1 = INT32_MIN, x2 = INT32_MAX, y2 = INT32_MAX;
    EXPECT_TRUE(ClipLineToRect(x1, y1, x2, y2, 5, 5, 9, 9));
    EXPECT_EQ((std::vector<int32>{x1, y1, x2, y2}), (std::vector<int32>{5, 5, 9, 9}));
    x1 = INT32_MIN, y1 = INT32_MAX, x2 = INT32_MAX, y2 = INT32_MIN;
    EXPECT_TRUE(ClipLineToRect(x1, y1, x2, y2, -9, -9, -5, 9));
    EXPECT_EQ((std::vector<int32>{x1, y1, x2, y2}), (std::vector<int32>{-9, 8, -5, 4}));
    x1 = 0, y1 = 0, x2 = 5, y2 = 3;
    EXPECT_FALSE(ClipLineToRect(x1, y1, x2, y2, 4, 0, -3, 9));
}

} // namespace
