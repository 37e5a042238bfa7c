// Wu lines and the alpha fill: exact pixels of small lines in 5-6-5 and 32 bits, their symmetries,
// straight lines, clipping, and the fill's levels per layout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx2d/blit/alpha_blit_system.h"
#include "gfx2d/blit/antialiased_line.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/gfx2d_pictures.h"
#include "ground/auto_ref_count.h"

using namespace gfx2d;

namespace {

using HeldLineBuffer = cJNAutoRefCount<cKWBuffer>;

HeldLineBuffer LineBuffer(uint32 w, uint32 h, uint32 type) {
    HeldLineBuffer b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
    b->Fill(0, nullptr);
    return b;
}

class AntialiasedLine : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitAlphaSystem(MakeColorType(5))); }
};

TEST_F(AntialiasedLine, AFlatLineOnFiveSixFiveSharesEachStepBetweenTwoRows) {
    auto b = LineBuffer(9, 3, 5);
    ASSERT_TRUE(DrawLineAntialiased(b, 0, 0, 8, 2, 0xFFFF, 1, nullptr));
    // The blue channel of each pixel: white ends (31), and white blended over black at the levels
    // 31 − w and w of each step, w = 8, 16, 24, 0, 8, 16, 24.
    const uint32 blue[3][9] = {
        {31, 22, 14, 6, 0, 0, 0, 0, 0}, {0, 7, 15, 23, 30, 22, 14, 6, 0}, {0, 0, 0, 0, 0, 7, 15, 23, 0}};
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 9; ++x) {
            const uint32 v = blue[y][x];
            const uint32 want = (x == 0 && y == 0) || (x == 8 && y == 2) ? 0xFFFF : (v << 11) | (v << 6) | v;
            EXPECT_EQ(b->GetPixel(x, y), want) << x << "," << y;
        }
    // Given bottom to top, the same line.
    auto back = LineBuffer(9, 3, 5);
    ASSERT_TRUE(DrawLineAntialiased(back, 8, 2, 0, 0, 0xFFFF, 1, nullptr));
    auto mirrored = LineBuffer(9, 3, 5), steep = LineBuffer(3, 9, 5);
    ASSERT_TRUE(DrawLineAntialiased(mirrored, 8, 0, 0, 2, 0xFFFF, 1, nullptr));
    ASSERT_TRUE(DrawLineAntialiased(steep, 0, 0, 2, 8, 0xFFFF, 1, nullptr));
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 9; ++x) {
            EXPECT_EQ(back->GetPixel(x, y), b->GetPixel(x, y)) << x << "," << y;
            EXPECT_EQ(mirrored->GetPixel(8 - x, y), b->GetPixel(x, y)) << x << "," << y;
            EXPECT_EQ(steep->GetPixel(y, x), b->GetPixel(x, y)) << x << "," << y;
        }
}

TEST_F(AntialiasedLine, ThirtyTwoBitLinesBlendInTwoLanes) {
    auto b = LineBuffer(9, 3, 9);
    b->Fill(0xFF000000, nullptr);
    ASSERT_TRUE(DrawLineAntialiased(b, 0, 0, 8, 2, 0xFFFFFFFF, 1, nullptr));
    EXPECT_EQ(b->GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b->GetPixel(1, 0), LaneBlend(0xFFFFFFFF, 0xFF000000, 255 - 64));
    EXPECT_EQ(b->GetPixel(1, 1), LaneBlend(0xFFFFFFFF, 0xFF000000, 64));
    EXPECT_EQ(b->GetPixel(4, 1), LaneBlend(0xFFFFFFFF, 0xFF000000, 255));
    EXPECT_EQ(LaneBlend(0xFFFFFFFF, 0xFF000000, 128), 0xFF808080u);
    {
        // A fan of lines to look at.
        auto star = LineBuffer(48, 48, 9);
        star->Fill(0xFF102030, nullptr);
        for (int i = 0; i < 16; ++i) {
            const double a = i * 3.14159265 / 8;
            DrawLineAntialiased(star, 24, 24, 24 + int32(std::lround(22 * std::cos(a))),
                                24 + int32(std::lround(22 * std::sin(a))), 0xFFFFE080, 1, nullptr);
        }
        gfx2dtest::WritePng(gfx2dtest::OutputPath("antialiased_star.png"), gfx2dtest::PictureOf(star));
    }
}

TEST_F(AntialiasedLine, StraightLinesPointsAndClipping) {
    auto b = LineBuffer(12, 12, 5);
    ASSERT_TRUE(DrawLineAntialiased(b, 0, 0, 10, 0, 7, 1, nullptr));
    ASSERT_TRUE(DrawLineAntialiased(b, 3, 1, 3, 11, 9, 1, nullptr));
    for (int32 x = 0; x < 12; ++x)
        EXPECT_EQ(b->GetPixel(x, 0), x <= 10 ? 7u : 0u) << x;
    for (int32 y = 1; y < 12; ++y)
        EXPECT_EQ(b->GetPixel(3, y), 9u) << y;
    // A single point draws its pixel; an exact diagonal only stores.
    auto p = LineBuffer(6, 6, 5);
    ASSERT_TRUE(DrawLineAntialiased(p, 5, 5, 5, 5, 7, 1, nullptr));
    ASSERT_TRUE(DrawLineAntialiased(p, 0, 0, 4, 4, 7, 1, nullptr));
    for (int32 y = 0; y < 6; ++y)
        for (int32 x = 0; x < 6; ++x)
            EXPECT_EQ(p->GetPixel(x, y), x == y ? 7u : 0u) << x << "," << y;
    // A clip partly outside is cut to the buffer; one disjoint from it draws nothing.
    auto c = LineBuffer(8, 4, 5);
    const cJNRect partly(-5, -5, 4, 4), away(20, 20, 30, 30);
    ASSERT_TRUE(DrawLineAntialiased(c, 0, 1, 7, 1, 5, 1, &away));
    ASSERT_TRUE(DrawLineAntialiased(c, 0, 2, 7, 2, 5, 1, &partly));
    for (int32 x = 0; x < 8; ++x) {
        EXPECT_EQ(c->GetPixel(x, 1), 0u);
        EXPECT_EQ(c->GetPixel(x, 2), x <= 3 ? 5u : 0u) << x; // clipped to column 3, the last inside
    }
    // Width 2 is the buffer's own thick line, whatever the clip.
    auto thick = LineBuffer(8, 8, 5), own = LineBuffer(8, 8, 5);
    ASSERT_TRUE(DrawLineAntialiased(thick, 1, 1, 6, 5, 3, 2, &away));
    own->DrawLine(1, 1, 6, 5, 3, 2);
    for (int32 y = 0; y < 8; ++y)
        for (int32 x = 0; x < 8; ++x)
            EXPECT_EQ(thick->GetPixel(x, y), own->GetPixel(x, y));
    // End points outside the buffer are refused by the worker.
    EXPECT_FALSE(DrawLineAntialiasedNoClip(c, 0, 0, 9, 3, 5, 1));
    // A 1 × 1 buffer: a line clipped to its one pixel.
    auto one = LineBuffer(1, 1, 9);
    ASSERT_TRUE(DrawLineAntialiased(one, -3, -1, 3, 1, 0xFF00FF00, 1, nullptr));
    EXPECT_EQ(one->GetPixel(0, 0), 0xFF00FF00u); // clipped to a single point, which is drawn
}

TEST_F(AntialiasedLine, AlphaFillTintsByItsLevelInEachLayout) {
    auto b = LineBuffer(4, 4, 5);
    ASSERT_TRUE(AlphaFill(0xFFFF, 0.5f, b, cJNRect(1, 1, 3, 3), nullptr));
    const uint32 half = (15u << 11) | (15u << 6) | 15u;
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            EXPECT_EQ(b->GetPixel(x, y), x >= 1 && x < 3 && y >= 1 && y < 3 ? half : 0u) << x << "," << y;
    ASSERT_TRUE(AlphaFill(0xFFFF, 0.0f, b, cJNRect(0, 0, 4, 4), nullptr));
    EXPECT_EQ(b->GetPixel(1, 1), half);
    ASSERT_TRUE(AlphaFill(0xFFFF, std::numeric_limits<float>::quiet_NaN(), b, cJNRect(0, 0, 4, 4), nullptr));
    EXPECT_EQ(b->GetPixel(1, 1), half) << "an alpha that is not a number counts as 0";
    EXPECT_FALSE(AlphaFill(0xFFFF, 0.5f, b, cJNRect(5, 5, 9, 9), nullptr));
    auto argb4 = LineBuffer(2, 1, 7);
    argb4->SetPixel(0, 0, 0x0123);
    ASSERT_TRUE(AlphaFill(0x0FFF, 0.0f, argb4, cJNRect(0, 0, 1, 1), nullptr));
    EXPECT_EQ(argb4->GetPixel(0, 0), 0xF123u);
    // RGB555 pixels keep their top bit (their native values carry 0x8000).
    auto rgb555 = LineBuffer(2, 1, 4);
    rgb555->SetPixel(0, 0, 0x8000);
    ASSERT_TRUE(AlphaFill(0xFFFF, 0.5f, rgb555, cJNRect(0, 0, 2, 1), nullptr));
    EXPECT_EQ(rgb555->GetPixel(0, 0), 0x8000u | (15u << 10) | (15u << 5) | 15u);
    EXPECT_EQ(rgb555->GetPixel(1, 0), (15u << 10) | (15u << 5) | 15u);
    // A rectangle spanning the whole 32-bit range fills the whole buffer.
    auto whole = LineBuffer(3, 2, 5);
    ASSERT_TRUE(AlphaFill(0xFFFF, 0.5f, whole, cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), nullptr));
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 3; ++x)
            EXPECT_EQ(whole->GetPixel(x, y), half) << x << "," << y;
    auto wide = LineBuffer(2, 1, 9);
    ASSERT_TRUE(AlphaFill(0xFFFFFFFF, 0.5f, wide, cJNRect(0, 0, 1, 1), nullptr));
    EXPECT_EQ(wide->GetPixel(0, 0), LaneBlend(0xFFFFFFFF, 0, 128));
    EXPECT_EQ(wide->GetPixel(1, 0), 0u);
    // The fill tints ARGB8888 only: an XRGB8888 buffer is left as it is (and the call succeeds).
    auto xrgb = LineBuffer(2, 1, 8);
    xrgb->SetPixel(0, 0, 0x00123456);
    ASSERT_TRUE(AlphaFill(0xFFFFFFFF, 0.5f, xrgb, cJNRect(0, 0, 2, 1), nullptr));
    EXPECT_EQ(xrgb->GetPixel(0, 0), 0x00123456u);
    EXPECT_EQ(xrgb->GetPixel(1, 0), 0u);
}

// An alpha of 1 or more is the top level, never a level past the blend tables.
TEST_F(AntialiasedLine, AlphaFillsOfOneOrMoreBlendAtTheTopLevel) {
    for (const float alpha : {1.0f, 4.0f, std::numeric_limits<float>::infinity()}) {
        auto b = LineBuffer(1, 1, 5);
        ASSERT_TRUE(AlphaFill(0xFFFF, alpha, b, cJNRect(0, 0, 1, 1), nullptr));
        EXPECT_EQ(b->GetPixel(0, 0), (30u << 11) | (30u << 6) | 30u) << alpha; // 31 × 31 / 32
        auto wide = LineBuffer(1, 1, 9);
        ASSERT_TRUE(AlphaFill(0xFFFFFFFF, alpha, wide, cJNRect(0, 0, 1, 1), nullptr));
        EXPECT_EQ(wide->GetPixel(0, 0), LaneBlend(0xFFFFFFFF, 0, 255)) << alpha;
    }
}

} // namespace
