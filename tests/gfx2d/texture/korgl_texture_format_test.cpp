#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "gfx2d/texture/korgl_texture_format.h"

namespace {

using namespace nJNKorGL;

TEST(KorGLTextureFormat, BitCountsOfEveryAcceptedCombination) {
    struct Case {
        uint32 format, type;
        bool found;
        std::array<uint32, 4> counts;
    };
    const Case cases[] = {
        {0, 0, true, {8, 8, 8, 0}},  {2, 1, true, {8, 8, 8, 0}},   {1, 1, true, {8, 8, 8, 8}},
        {3, 0, true, {8, 8, 8, 8}},  {7, 0, true, {5, 5, 6, 0}},   {8, 1, true, {5, 5, 5, 1}},
        {9, 0, true, {5, 5, 6, 4}},  {10, 1, true, {5, 5, 6, 4}},  {1, 10, true, {5, 5, 5, 1}},
        {3, 13, true, {4, 4, 4, 4}}, {2, 14, true, {5, 5, 6, 0}},  {3, 14, false, {9, 9, 9, 9}},
        {4, 0, false, {9, 9, 9, 9}}, {0, 10, false, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        std::array<uint32, 4> out{9, 9, 9, 9};
        EXPECT_EQ(FindBitCounts(c.format, c.type, out[0], out[1], out[2], out[3]), c.found);
        EXPECT_EQ(out, c.counts) << c.format << "," << c.type;
    }
}

TEST(KorGLTextureFormat, ColourKeyBecomesTransparent) {
    const uint32 src[3] = {0xFFFF00FF, 0xFFFF00FE, 0x12FF00FF};
    uint32 dst[3] = {};
    BltColorkeyToAlpha_ARGB8888(dst, 12, src, 12, 3, 1, 0x00FF00FF);
    EXPECT_EQ(dst[0], 0x00FF00FFu);
    EXPECT_EQ(dst[1], 0xFFFF00FEu); // differs in the lowest blue bit: copied
    EXPECT_EQ(dst[2], 0x00FF00FFu);

    // An odd row of 1555: the last pixel is keyed like the others; the key's alpha plays no part.
    const uint16 row[2][3] = {{0x801F, 0x8000, 0x801F}, {0x001F, 0x801E, 0x801F}};
    uint16 out[2][3] = {};
    BltColorkeyToAlpha_ARGB1555(out, 6, row, 6, 3, 2, 0x001F);
    EXPECT_EQ(out[0][0], 0x001F);
    EXPECT_EQ(out[0][1], 0x8000);
    EXPECT_EQ(out[0][2], 0x001F);
    EXPECT_EQ(out[1][0], 0x001F);
    EXPECT_EQ(out[1][1], 0x801E);
    EXPECT_EQ(out[1][2], 0x001F);

    const uint16 grey[2] = {0xF888, 0xF889};
    uint16 g[2] = {};
    BltColorkeyToAlpha_ARGB4444(g, 4, grey, 4, 2, 1, 0x0888);
    EXPECT_EQ(g[0], 0x0888);
    EXPECT_EQ(g[1], 0xF889);
}

TEST(KorGLTextureFormat, TintsMultiplyEveryChannel) {
    uint32 p[2] = {0xFF808080, 0x00FF00FF};
    TintTexture_ARGB8888(p, 8, p, 8, 2, 1, 0xFFFFFFFF); // in place
    // (c x t + 128) >> 8 for every channel: 128 stays, 255 gives 254 (alpha too), 0 stays.
    EXPECT_EQ(p[0], 0xFE808080u);
    EXPECT_EQ(p[1], 0x00FE00FEu);
    uint32 q = 0xFFFFFFFF;
    TintTexture_ARGB8888(&q, 4, &q, 4, 1, 1, 0x80402010);
    EXPECT_EQ(q, 0x80402010u);

    uint8 rgb[3] = {255, 255, 255}; // blue, green, red
    TintTexture_RGB888(rgb, 3, rgb, 3, 1, 1, 0x00804020);
    EXPECT_EQ(rgb[0], 0x20);
    EXPECT_EQ(rgb[1], 0x40);
    EXPECT_EQ(rgb[2], 0x80);

    uint16 c4 = 0xFFFF;
    TintTexture_ARGB4444(&c4, 2, &c4, 2, 1, 1, 0x80FF8000);
    EXPECT_EQ(c4, 0x8E80); // (15 t + 8) >> 4 with t = 8, 15, 8, 0

    uint16 c1[2] = {0xFFFF, 0xFFFF};
    TintTexture_ARGB1555(&c1[0], 2, &c1[0], 2, 1, 1, 0xFFFFFFFF);
    TintTexture_ARGB1555(&c1[1], 2, &c1[1], 2, 1, 1, 0x7FFF0000);
    EXPECT_EQ(c1[0], 0xFBDE); // (31 x 31 + 16) >> 5 = 30 per channel, alpha kept
    EXPECT_EQ(c1[1], 0x7800); // the tint's alpha top bit is clear: alpha goes
}

// One DXT1 block.
std::array<uint8, 8> Dxt1(uint16 c0, uint16 c1, uint32 indices) {
    std::array<uint8, 8> b{};
    b[0] = uint8(c0), b[1] = uint8(c0 >> 8), b[2] = uint8(c1), b[3] = uint8(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = uint8(indices >> (8 * i));
    return b;
}

std::array<uint32, 16> Decode8888(const uint8* block) {
    std::array<uint32, 16> out{};
    ConvertTextureDXT1ToARGB8888(out.data(), 16, block, 1, 1, 1);
    return out;
}

TEST(KorGLTextureFormat, Dxt1DecodesFourAndThreeColourBlocks) {
    // Four colours: white and black endpoints, indices 0, 1, 2, 3 along the first row. The first
    // block of a source decodes like every other one.
    const auto four = Dxt1(0xFFFF, 0x0000, 0b11100100);
    const auto px = Decode8888(four.data());
    EXPECT_EQ(px[0], 0xFFFFFFFFu);
    EXPECT_EQ(px[1], 0xFF000000u);
    EXPECT_EQ(px[2], 0xFFAAAAAAu); // (171 x 255 + 128) >> 8 = 170
    EXPECT_EQ(px[3], 0xFF555555u);
    EXPECT_EQ(px[4], 0xFFFFFFFFu); // index 0
    // Three colours and transparent: c0 <= c1.
    const auto three = Dxt1(0x0000, 0xF800, 0b11100100);
    const auto t = Decode8888(three.data());
    EXPECT_EQ(t[2], 0xFF7F0000u); // the average rounded down, as the encoders fit it
    EXPECT_EQ(t[3], 0x00000000u); // transparent black
    uint16 p1555[16] = {};
    ConvertTextureDXT1ToARGB1555(p1555, 8, three.data(), 1, 1, 1);
    EXPECT_EQ(p1555[3], 0x0000);
    EXPECT_EQ(p1555[1], 0xFC00);
    uint16 p4444[16] = {};
    ConvertTextureDXT1ToARGB4444(p4444, 8, four.data(), 1, 1, 1);
    EXPECT_EQ(p4444[0], 0xFFFF);
    EXPECT_EQ(p4444[2], 0xFAAA); // (11 x 15 + 8) >> 4 = 10

    // Two blocks across and none down write nothing.
    uint32 untouched[4] = {1, 2, 3, 4};
    ConvertTextureDXT1ToARGB8888(untouched, 16, four.data(), 2, 0, 2);
    EXPECT_EQ(untouched[0], 1u);
}

TEST(KorGLTextureFormat, Dxt3TakesAlphaFromItsAlphaWord) {
    std::array<uint8, 16> block{};
    block[0] = 0x07; // pixel 0 alpha 7, pixel 1 alpha 0
    block[1] = 0xF8; // pixel 2 alpha 8, pixel 3 alpha 15
    const auto colour = Dxt1(0xFFFF, 0x0000, 0);
    std::memcpy(block.data() + 8, colour.data(), 8);
    uint32 p8888[16];
    ConvertTextureDXT3ToARGB8888(p8888, 16, block.data(), 1, 1, 1);
    EXPECT_EQ(p8888[0], 0x77FFFFFFu);
    EXPECT_EQ(p8888[1], 0x00FFFFFFu);
    EXPECT_EQ(p8888[3], 0xFFFFFFFFu);
    uint16 p4444[16];
    ConvertTextureDXT3ToARGB4444(p4444, 8, block.data(), 1, 1, 1);
    EXPECT_EQ(p4444[0], 0x7FFF);
    uint16 p1555[16];
    ConvertTextureDXT3ToARGB1555(p1555, 8, block.data(), 1, 1, 1);
    EXPECT_EQ(p1555[0], 0x7FFF); // alpha 7: bit clear
    EXPECT_EQ(p1555[2], 0xFFFF); // alpha 8: bit set
}

TEST(KorGLTextureFormat, TintedDxt1BlocksKeepEveryPixelsMeaning) {
    // A tint that turns red into nothing flips the order of a red-over-blue block's endpoints.
    const uint16 red = 0xF800, blue = 0x001F;
    const uint32 tint = 0xFF0000FF; // keep blue only
    // The last two blocks keep their modes only by swapping: four colours whose tinted endpoints
    // come out in the other order, and three colours and transparent whose ones do.
    for (const auto& block : {Dxt1(0xF81F, blue, 0b11100100), Dxt1(red, 0xF81F, 0b11100100),
                              Dxt1(0xF801, blue, 0b11100100), Dxt1(blue, 0xF801, 0b11100100)}) {
        const auto before = Decode8888(block.data());
        std::array<uint8, 8> tinted{};
        TintTexture_DXT1(tinted.data(), 8, block.data(), 8, 4, 4, tint);
        const auto after = Decode8888(tinted.data());
        for (int i = 0; i < 4; ++i) {
            // Tinting the decoded pixel by hand gives the decoded tinted pixel within rounding.
            const uint32 b = before[i] & 0xFF, a = before[i] >> 24;
            EXPECT_EQ(after[i] >> 24, a) << i; // transparency kept
            EXPECT_EQ((after[i] >> 8) & 0xFFFF, 0u) << i;
            EXPECT_NEAR(int(after[i] & 0xFF), int(b * 248 / 255), 12) << i;
        }
    }
}

} // namespace
