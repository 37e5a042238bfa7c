#include <gtest/gtest.h>

#include <algorithm>

#include "ui/fonts/font_fixture.h"
#include "ui/fonts/kw_buffer_font_renderer.h"

namespace {

using namespace fonttest;
using Glyph = cIKWFontRenderer::sGlyphInfo;

// A 4 x 2 coverage image: each column another coverage.
const uint8 kCoverage[8] = {255, 128, 127, 0, //
                            64,  200, 16,  255};

Glyph GlyphAt(int32 x, int32 y, uint32 code = 'A') {
    Glyph g;
    g.dest = cJNRect(x, y, x + 4, y + 2);
    g.source = kCoverage;
    g.stride = 4;
    g.width = 4;
    g.height = 2;
    g.code = code;
    return g;
}

// Draws one glyph through the renderer as a font would: begin, chars, end.
void Draw(cIKWBuffer* buffer, const Glyph& glyph, cIKWFontRenderer::eRenderingMode mode,
          const uint32* colours, const cJNRect* clip = nullptr) {
    cJNAutoRefCount<cKWBufferFontRenderer> renderer(new cKWBufferFontRenderer);
    ASSERT_TRUE(renderer->DrawBegin(nullptr, buffer, mode));
    EXPECT_TRUE(buffer->IsLocked());
    EXPECT_TRUE(renderer->DrawChars(nullptr, buffer, &glyph, 1, mode, colours, clip));
    ASSERT_TRUE(renderer->DrawEnd(nullptr, buffer, mode));
    EXPECT_FALSE(buffer->IsLocked());
}

TEST(BufferFontRenderer, MonochromeSetsCoverageAbove127AndLeavesTheRest) {
    auto b = MakeBuffer(9, 6, 4, 0xFF000000);
    const uint32 white = 0xFFFFFFFF;
    Draw(b, GlyphAt(1, 1), cIKWFontRenderer::kRenderMonochrome, &white);
    // Row 1: 255 and 128 drawn, 127 and 0 left; row 2: 200 and 255 drawn.
    const uint32 expected[4][6] = {
        {0, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0}, {0, 0, 1, 0, 1, 0}, {0, 0, 0, 0, 0, 0}};
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 6; ++x)
            EXPECT_EQ(b->GetPixel(x, y), expected[y][x] ? white : 0xFF000000u) << x << "," << y;
}

TEST(BufferFontRenderer, GlyphsAreCutByTheBufferEdgesAndTheClip) {
    const uint32 white = 0xFFFFFFFF;
    // Half outside the left edge: only the right half lands, at column 0.
    auto b = MakeBuffer(9, 6, 4);
    Draw(b, GlyphAt(-2, 0), cIKWFontRenderer::kRenderMonochrome, &white);
    EXPECT_EQ(b->GetPixel(0, 0), 0u);    // coverage 127
    EXPECT_EQ(b->GetPixel(0, 1), 0u);    // coverage 16
    EXPECT_EQ(b->GetPixel(1, 1), white); // coverage 255
    EXPECT_EQ(b->GetPixel(2, 1), 0u);
    // Wholly outside the clip: nothing; overlapping it: only the overlap.
    auto c = MakeBuffer(9, 6, 4);
    const cJNRect away(5, 3, 6, 4);
    Draw(c, GlyphAt(0, 0), cIKWFontRenderer::kRenderMonochrome, &white, &away);
    EXPECT_EQ(PictureOf(c), PictureOf(MakeBuffer(9, 6, 4)));
    const cJNRect secondColumn(1, 0, 2, 4);
    Draw(c, GlyphAt(0, 0), cIKWFontRenderer::kRenderMonochrome, &white, &secondColumn);
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 6; ++x)
            EXPECT_EQ(c->GetPixel(x, y), (x == 1 && y <= 1) ? white : 0u) << x << "," << y;
}

TEST(BufferFontRenderer, CharactersBelow32AreNeverDrawn) {
    auto b = MakeBuffer(9, 6, 4);
    const uint32 white = 0xFFFFFFFF;
    for (uint32 code : {0u, 9u, 10u, 31u})
        Draw(b, GlyphAt(0, 0, code), cIKWFontRenderer::kRenderMonochrome, &white);
    EXPECT_EQ(PictureOf(b), PictureOf(MakeBuffer(9, 6, 4)));
    Draw(b, GlyphAt(0, 0, 32), cIKWFontRenderer::kRenderMonochrome, &white);
    EXPECT_EQ(b->GetPixel(0, 0), white);
}

TEST(BufferFontRenderer, PaletteModePicksOneOf16Levels) {
    uint32 palette[128];
    for (uint32 i = 0; i < 128; ++i)
        palette[i] = 0xFF000000u | (i / 8) * 0x111111u;
    auto b = MakeBuffer(9, 6, 4, 0xFFABCDEF);
    Draw(b, GlyphAt(0, 0), cIKWFontRenderer::kRenderPalette, palette);
    const uint8* c = kCoverage;
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 4; ++x) {
            const uint32 coverage = c[y * 4 + x];
            EXPECT_EQ(b->GetPixel(x, y), coverage ? 0xFF000000u | (coverage / 16) * 0x111111u : 0xFFABCDEFu);
        }
    // 16-bit pixels take the low half of the entry.
    auto s = MakeBuffer(5, 6, 4, 0x1234);
    for (uint32 i = 0; i < 128; ++i)
        palette[i] = 0xAB0000u | i;
    Draw(s, GlyphAt(0, 0), cIKWFontRenderer::kRenderPalette, palette);
    EXPECT_EQ(s->GetPixel(0, 0), (255u / 16) * 8);
    EXPECT_EQ(s->GetPixel(2, 1), 8u);
    EXPECT_EQ(s->GetPixel(3, 0), 0x1234u);
}

TEST(BufferFontRenderer, AlphaModeBlendsEveryChannelOf32BitPixels) {
    const uint32 text = 0x80FF4000;
    const uint32 under = 0x2000FF80;
    auto b = MakeBuffer(9, 6, 4, under);
    Draw(b, GlyphAt(0, 0), cIKWFontRenderer::kRenderAlpha, &text);
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 4; ++x) {
            const uint32 c = kCoverage[y * 4 + x];
            uint32 expected = under;
            if (c != 0) {
                expected = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32 t = (text >> shift) & 0xFF, p = (under >> shift) & 0xFF;
                    expected |= ((t * c + p * (256 - c) + 128) / 256) << shift;
                }
            }
            EXPECT_EQ(b->GetPixel(x, y), expected) << x << "," << y;
        }
}

TEST(BufferFontRenderer, AlphaModeOn16BitTypesBlendsThroughTheFiveBitTable) {
    // 565: white at coverage 255 over black keeps 1/32 of the target: red and blue 30 of 31,
    // green 60 of 63.
    const uint32 white565 = 0xFFFF;
    auto b565 = MakeBuffer(5, 6, 4, 0);
    Draw(b565, GlyphAt(0, 0), cIKWFontRenderer::kRenderAlpha, &white565);
    EXPECT_EQ(b565->GetPixel(0, 0), (30u << 11) | (60u << 5) | 30u);
    EXPECT_EQ(b565->GetPixel(3, 0), 0u); // coverage 0 leaves the pixel
    // 4444: colour channels as 4-bit values, alpha becomes 0xF.
    const uint32 white4444 = 0xFFFF;
    auto b4444 = MakeBuffer(7, 6, 4, 0x0000);
    Draw(b4444, GlyphAt(0, 0), cIKWFontRenderer::kRenderAlpha, &white4444);
    const uint32 level = cKWBufferFontRenderer::fontBlendTable5Bit[15 * 1024 + 0 * 32 + 31];
    EXPECT_EQ(level, 14u);
    EXPECT_EQ(b4444->GetPixel(0, 0), 0xF000u | level << 8 | level << 4 | level);
    // 555 and 1555: the three fields blend and the target keeps its top bit.
    for (uint32 type : {4u, 6u}) {
        const uint32 red = 0x7C00;
        auto b = MakeBuffer(type, 6, 4, 0x801F);
        Draw(b, GlyphAt(0, 0), cIKWFontRenderer::kRenderAlpha, &red);
        const uint32 r = cKWBufferFontRenderer::fontBlendTable5Bit[31 * 1024 + 0 * 32 + 16]; // coverage 128
        const uint32 blue = cKWBufferFontRenderer::fontBlendTable5Bit[0 * 1024 + 31 * 32 + 16];
        EXPECT_EQ(b->GetPixel(1, 0), 0x8000u | r << 10 | blue) << type;
    }
    // The table holds the single-precision blend, truncated.
    for (uint32 t : {0u, 7u, 31u})
        for (uint32 p : {0u, 12u, 31u})
            for (uint32 a : {0u, 1u, 16u, 31u})
                EXPECT_EQ(cKWBufferFontRenderer::fontBlendTable5Bit[t * 1024 + p * 32 + a],
                          uint32(float(t) * (float(a) / 32.0f) + float(p) * (1.0f - float(a) / 32.0f)));
}

TEST(BufferFontRenderer, TwentyFourBitPixelsAreThreeBytesAndTheirNeighboursStay) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    ASSERT_TRUE(b->Init(5, 2, cKWBufferColorType(cKWBufferColorType::kColorTypeNone, 24)));
    std::fill_n(b->GetColorSurfaceBits(), size_t(b->GetColorSurfaceStride()) * 2, 0x55);
    const uint32 colour = 0xAA123456;
    Draw(b, GlyphAt(0, 0), cIKWFontRenderer::kRenderMonochrome, &colour);
    const uint8* row = b->GetColorSurfaceBits();
    EXPECT_EQ(row[0], 0x56);
    EXPECT_EQ(row[1], 0x34);
    EXPECT_EQ(row[2], 0x12);
    EXPECT_EQ(row[6], 0x55);  // coverage 127 left alone
    EXPECT_EQ(row[15], 0x55); // fifth pixel, outside the glyph
}

TEST(BufferFontRenderer, ABufferWithoutPixelsRefusesToBegin) {
    cJNAutoRefCount<cKWBuffer> empty(new cKWBuffer);
    cJNAutoRefCount<cKWBufferFontRenderer> renderer(new cKWBufferFontRenderer);
    EXPECT_FALSE(renderer->DrawBegin(nullptr, empty, cIKWFontRenderer::kRenderAlpha));
    const uint32 colour = 0;
    const Glyph g = GlyphAt(0, 0);
    EXPECT_TRUE(renderer->DrawChars(nullptr, empty, &g, 1, cIKWFontRenderer::kRenderAlpha, &colour, nullptr));
}

} // namespace
