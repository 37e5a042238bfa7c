#include <gtest/gtest.h>

#include <algorithm>

#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/span_list.h"
#include "gfx2d/gfx2d_pictures.h"
#include "ground/auto_ref_count.h"

namespace {

using namespace gfx2d;

cJNAutoRefCount<cKWBuffer> Buffer(uint32 w, uint32 h, uint32 type) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
    return b;
}

TEST(BufferExtra, ConversionKeepsPixelsAndKeyAndFailureKeepsEverything) {
    auto b = Buffer(4, 2, 5);
    b->SetPixel(1, 1, 0xF800);
    b->SetPixel(2, 1, 0x07E0);
    b->SetTransparency(0xF800);
    ASSERT_TRUE(ConvertBufferFromFormatToFormat(b, cKWBufferColorType::kColorTypeARGB8888));
    EXPECT_EQ(b->GetColorType(), cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32));
    EXPECT_EQ(b->GetPixel(1, 1), 0xFFFF0000u); // the keyed pixel is copied too
    EXPECT_EQ(b->GetPixel(2, 1), 0xFF00FF00u);
    uint32 key = 0;
    ASSERT_TRUE(b->GetTransparentColor(key));
    EXPECT_EQ(key, 0xFFFF0000u);
    EXPECT_TRUE(ConvertBufferFromFormatToFormat(b, cKWBufferColorType::kColorTypeARGB8888)); // already

    // No conversion from 32 bits to the 8-bit type: false, and nothing is lost.
    EXPECT_FALSE(ConvertBufferFromFormatToFormat(b, cKWBufferColorType::kColorType8Bit));
    EXPECT_FALSE(ConvertBufferFromFormatToFormat(b, cKWBufferColorType::kColorTypeNone));
    EXPECT_EQ(b->GetColorType().type, cKWBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(b->GetPixel(2, 1), 0xFF00FF00u);
    ASSERT_TRUE(b->GetTransparentColor(key));
    EXPECT_EQ(key, 0xFFFF0000u);
}

TEST(BufferExtra, RaisedRectanglesAreLitTopLeftAndShadedBottomRight) {
    auto b = Buffer(6, 5, 9);
    ASSERT_TRUE(DrawRaisedRect(b, cJNRect(0, 0, 6, 5), 230, 10, 128, true, true));
    const uint32 light = 0xFFFF42B8, dark = 0xFFAE0048, base = 0xFFE60A80; // (255,66,184), (174,0,72)
    EXPECT_EQ(b->GetPixel(0, 0), light);
    EXPECT_EQ(b->GetPixel(5, 0), dark); // the right edge is drawn after the top one
    EXPECT_EQ(b->GetPixel(0, 4), dark);
    EXPECT_EQ(b->GetPixel(2, 2), base);
    ASSERT_TRUE(DrawRaisedRect(b, cJNRect(0, 0, 6, 5), 230, 10, 128, false, false));
    EXPECT_EQ(b->GetPixel(1, 0), dark);
    EXPECT_EQ(b->GetPixel(5, 2), light);
}

// An empty rectangle, no wider or no higher than nothing, has no edges: nothing is drawn.
TEST(BufferExtra, EmptyRaisedRectanglesDrawNothing) {
    auto b = Buffer(8, 8, 9);
    b->Fill(0, nullptr);
    for (const cJNRect& r : {cJNRect(3, 3, 3, 3), cJNRect(3, 2, 3, 6), cJNRect(2, 3, 6, 3), cJNRect(5, 5, 2, 2)}) {
        EXPECT_TRUE(DrawRaisedRect(b, r, 230, 10, 128, true, true));
        for (int32 y = 0; y < 8; ++y)
            for (int32 x = 0; x < 8; ++x)
                EXPECT_EQ(b->GetPixel(x, y), 0u) << r.left << "," << r.top << "," << r.right << "," << r.bottom
                                                 << " at " << x << "," << y;
    }
}

// Rectangles and thicknesses at the ends of the 32-bit range: the strokes lie where the geometry
// puts them (here all outside the buffer), and a raised rectangle over everything fills the buffer.
TEST(BufferExtra, RectanglesAtTheEndsOfTheRangeDrawWhatTheirGeometrySays) {
    auto b = Buffer(6, 5, 5);
    const cJNRect all(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_TRUE(DrawRectangleOutline(b, all, 0xFFFF, 1));
    EXPECT_TRUE(DrawRectangleOutline(b, all, 0xFFFF, 0xFFFFFFFF));
    EXPECT_TRUE(
        DrawRaisedRect(b, cJNRect(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN), 8, 16, 24, true, false));
    for (int32 y = 0; y < 5; ++y)
        for (int32 x = 0; x < 6; ++x)
            EXPECT_EQ(b->GetPixel(x, y), 0u) << x << "," << y;
    ASSERT_TRUE(DrawRaisedRect(b, all, 8, 16, 24, true, true));
    for (int32 y = 0; y < 5; ++y)
        for (int32 x = 0; x < 6; ++x)
            EXPECT_EQ(b->GetPixel(x, y), b->ConvertRGBValueToNative(8, 16, 24)) << x << "," << y;
}

// An outline's strokes are t pixels thick inside r, t at most r's width and height: a frame as
// thick as its rectangle or thicker fills it, and nothing outside r is drawn, also when r is the
// whole buffer (whose right and bottom strokes end at its edges).
TEST(BufferExtra, OutlinesFillTheirRectangleAtMostWhateverTheirThickness) {
    struct Case {
        cJNRect r;
        uint32 thickness;
    };
    const Case cases[] = {
        {{3, 3, 6, 6}, 1},   {{3, 3, 6, 6}, 2},    {{3, 3, 6, 6}, 4},
        {{3, 3, 6, 6}, 6},   {{2, 1, 11, 4}, 2},   {{2, 1, 11, 4}, 5},
        {{0, 0, 12, 10}, 1}, {{0, 0, 12, 10}, 3},  {{0, 0, 12, 10}, 10},
        {{0, 0, 12, 10}, 0xFFFFFFFF},              {{5, 5, 5, 9}, 1},
        {{4, 2, 8, 7}, 0},
    };
    for (const Case& c : cases) {
        auto b = Buffer(12, 10, 5);
        b->Fill(0, nullptr);
        ASSERT_TRUE(DrawRectangleOutline(b, c.r, 0xFFFF, c.thickness));
        const int32 t = int32(std::min<int64>({c.thickness, c.r.Width(), c.r.Height()}));
        for (int32 y = 0; y < 10; ++y)
            for (int32 x = 0; x < 12; ++x) {
                const bool inside = x >= c.r.left && x < c.r.right && y >= c.r.top && y < c.r.bottom;
                const bool stroke = x < c.r.left + t || x >= c.r.right - t || y < c.r.top + t ||
                                    y >= c.r.bottom - t;
                EXPECT_EQ(b->GetPixel(x, y), inside && stroke ? 0xFFFFu : 0u)
                    << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom << " thickness "
                    << c.thickness << " at " << x << "," << y;
            }
    }
}

TEST(BufferExtra, OutlinesEllipsesAndTrianglesStayInside) {
    auto b = Buffer(16, 16, 5);
    ASSERT_TRUE(DrawRectangleOutline(b, cJNRect(1, 1, 15, 15), 0xFFFF, 2));
    FillEllipse(b, 4, 4, 11, 11, 0xF800);
    DrawTriangle(b, 6.0f, 6.0f, 10.0f, 8.0f, 6.0f, 10.0f, 0x07E0);
    const gfx2dtest::Picture picture = gfx2dtest::PictureOf(b);
    EXPECT_EQ(gfx2dtest::CompareWithExpected(picture, "helpers_16x16.png"), "");
    // The outline is two pixels thick and lies inside the rectangle.
    EXPECT_EQ(b->GetPixel(0, 0), 0u);
    EXPECT_EQ(b->GetPixel(1, 1), 0xFFFFu);
    EXPECT_EQ(b->GetPixel(2, 2), 0xFFFFu);
    EXPECT_EQ(b->GetPixel(3, 3), 0u);
    EXPECT_EQ(b->GetPixel(14, 14), 0xFFFFu);
    EXPECT_EQ(b->GetPixel(15, 15), 0u);
}

TEST(SpanList, EllipsesAndPolygonsFollowThePixelCentreRule) {
    cJNSpanList list;
    list.SetEllipse(0, 0, 10, 10);
    ASSERT_EQ(list.Spans().size(), 10u); // rows 0 to 9; row 10 is outside
    EXPECT_EQ(list.Spans().front().y, 0);
    EXPECT_EQ(list.Spans()[5], (cJNSpanList::Span{5, 0, 10}));
    list.SetPolygonSimple(nullptr, 2);
    EXPECT_TRUE(list.Spans().empty());
    // Both orders of the corners give the same spans.
    const float cw[8] = {1, 1, 9, 2, 8, 7, 2, 6}, ccw[8] = {2, 6, 8, 7, 9, 2, 1, 1};
    list.SetPolygonSimple(cw, 4);
    const auto first = list.Spans();
    list.SetPolygonSimple(ccw, 4);
    EXPECT_EQ(list.Spans(), first);
    EXPECT_FALSE(first.empty());
    // A window keeps only its rows, and a polygon a million rows tall costs only those.
    const float tall[6] = {0, -1e6f, 10, 1e6f, 0, 1e6f};
    list.SetRowWindow(3, 6);
    list.SetPolygonSimple(tall, 3);
    ASSERT_EQ(list.Spans().size(), 3u);
    EXPECT_EQ(list.Spans()[0].y, 3);
    // Spans are cut to the buffer when drawn.
    auto b = Buffer(4, 4, 9);
    list.SetRowWindow(INT32_MIN, INT32_MAX);
    list.SetEllipse(-10, -10, 30, 30);
    list.Draw(b, 0xFF123456);
    EXPECT_EQ(b->GetPixel(3, 3), 0xFF123456u);
}

} // namespace
