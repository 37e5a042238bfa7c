// DXT streams: the block palettes of the three kinds (the game's one decoder), the big-endian kind
// and 5-5-5 end points, premultiplied colours, headers, and streams that are shorter than their
// blocks.
#include "imagelib/codecs/dravo_dxt.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

Bytes Colour(uint16 c0, uint16 c1, std::array<uint8, 4> rows, bool bigEndian = false) {
    if (bigEndian)
        return {uint8(c0 >> 8), uint8(c0), uint8(c1 >> 8), uint8(c1), rows[0], rows[1], rows[2], rows[3]};
    return {uint8(c0), uint8(c0 >> 8), uint8(c1), uint8(c1 >> 8), rows[0], rows[1], rows[2], rows[3]};
}

// A stream of one kind holding the blocks, with the decoded size of `pixels` pixels.
Bytes Stream(uint32 kind, const Bytes& blocks, uint32 pixels, uint8 flags = 0) {
    Bytes s(8);
    DXT_putheader(s.data(), kind, pixels * 4, flags);
    s.insert(s.end(), blocks.begin(), blocks.end());
    return s;
}

std::vector<ARGB> Decode(const Bytes& stream) {
    std::vector<ARGB> out(16 * ((stream.size() + 7) / 8 + 1));
    const uint32 size = DXT_decode(out.data(), int64(out.size() * 4), stream.data(), int64(stream.size()));
    EXPECT_GT(size, 0u);
    return out;
}

bool Same(const ARGB& p, uint8 a, uint8 r, uint8 g, uint8 b) {
    return p.a == a && p.r == r && p.g == g && p.b == b;
}

} // namespace

TEST(DravoDxt, ColourBlocksUseThirdsAndThreeColoursOnlyInDxt1) {
    // White over black, all four indices along the first row: thirds, not fifths and eighths.
    auto px = Decode(Stream(kDXTKindDXT1, Colour(0xFFFF, 0x0000, {0xE4, 0, 0, 0}), 16));
    EXPECT_TRUE(Same(px[0], 255, 255, 255, 255));
    EXPECT_TRUE(Same(px[1], 255, 0, 0, 0));
    EXPECT_TRUE(Same(px[2], 255, 170, 170, 170));
    EXPECT_TRUE(Same(px[3], 255, 85, 85, 85));
    // Swapped end points: three colours, the middle rounded down, and transparent black.
    px = Decode(Stream(kDXTKindDXT1, Colour(0x0000, 0xFFFF, {0xE4, 0, 0, 0}), 16));
    EXPECT_TRUE(Same(px[2], 255, 127, 127, 127));
    EXPECT_TRUE(Same(px[3], 0, 0, 0, 0));
    // End points widen by repeating their top bits (5-bit 3 -> 24, 6-bit 1 -> 4).
    px = Decode(Stream(kDXTKindDXT1, Colour(0x1823, 0x0000, {0, 0, 0, 0}), 16));
    EXPECT_TRUE(Same(px[0], 255, 24, 4, 24));

    // In DXT3 and DXT5 equal end points still give four colours; the alpha comes from the block.
    Bytes dxt5 = {200, 100, 0, 0, 0, 0, 0, 0};
    const Bytes equal = Colour(0xF800, 0xF800, {0xFF, 0xFF, 0xFF, 0xFF});
    dxt5.insert(dxt5.end(), equal.begin(), equal.end());
    px = Decode(Stream(kDXTKindDXT5, dxt5, 16));
    for (const ARGB& p : std::vector<ARGB>(px.begin(), px.begin() + 16))
        EXPECT_TRUE(Same(p, 200, 255, 0, 0));
}

TEST(DravoDxt, AlphaBlocksOfDxt3AndDxt5) {
    struct Case {
        uint8 a0, a1;
        std::array<uint8, 8> values;
    } cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
    };
    for (const Case& c : cases) {
        // Pixels 0-7 take the indices 0-7: 0o76543210 as a 24-bit little-endian group.
        Bytes block = {c.a0, c.a1, 0x88, 0xC6, 0xFA, 0, 0, 0};
        const Bytes colour = Colour(0xFFFF, 0, {0, 0, 0, 0});
        block.insert(block.end(), colour.begin(), colour.end());
        const auto px = Decode(Stream(kDXTKindDXT5, block, 16));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(px[i].a, c.values[i]) << "index " << i;
    }
    // DXT3: two bytes a row, the low nibble first; n becomes 17 n.
    Bytes block = {0x8F, 0x00, 0, 0, 0, 0, 0, 0};
    const Bytes colour = Colour(0xFFFF, 0, {0, 0, 0, 0});
    block.insert(block.end(), colour.begin(), colour.end());
    const auto px = Decode(Stream(kDXTKindDXT3, block, 16));
    EXPECT_EQ(px[0].a, 255);
    EXPECT_EQ(px[1].a, 136);
    EXPECT_EQ(px[2].a, 0);
}

TEST(DravoDxt, BigEndianKindAnd555EndPoints) {
    // Index byte 0x1B (00 01 10 11): entries 0, 1, 2, 3 in the big-endian kind, 3, 2, 1, 0 otherwise.
    const auto big = Decode(Stream(kDXTKindBigEndian, Colour(0xFFFF, 0x0000, {0x1B, 0, 0, 0}, true), 16));
    const auto little = Decode(Stream(kDXTKindDXT1, Colour(0xFFFF, 0x0000, {0x1B, 0, 0, 0}), 16));
    const uint8 grey[4] = {255, 0, 170, 85};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(big[x].r, grey[x]);
        EXPECT_EQ(little[x].r, grey[3 - x]);
    }
    // 5-5-5 end points: red in bits 4-0, blue in bits 14-10.
    const auto narrow = Decode(Stream(kDXTKindDXT1, Colour(0x801F, 0x0000, {0, 0, 0, 0}), 16, kDXTFlagEndpoints555));
    EXPECT_TRUE(Same(narrow[0], 255, 255, 0, 0));
}

TEST(DravoDxt, PremultipliedColoursAreDividedBack) {
    // DXT5 with alpha 128 (six-value mode, index 0) over red 8/31, green 8/63: 66, 32, 0.
    Bytes block = {128, 128, 0, 0, 0, 0, 0, 0};
    const Bytes colour = Colour(uint16(8 << 11 | 8 << 5), 0, {0, 0, 0, 0});
    block.insert(block.end(), colour.begin(), colour.end());
    const auto px = Decode(Stream(kDXTKindDXT5, block, 16, kDXTFlagPremultiplied));
    EXPECT_TRUE(Same(px[0], 128, 132, 64, 1)); // (c x 255 + 128) / a: a zero channel becomes 1
    // Alpha 0 (six-value mode, index 6) leaves the record as it is.
    block[2] = 6;
    const auto zero = Decode(Stream(kDXTKindDXT5, block, 16, kDXTFlagPremultiplied));
    EXPECT_TRUE(Same(zero[0], 0, 66, 32, 0));
}

TEST(DravoDxt, HeadersSizesAndShortStreams) {
    Bytes header(8);
    DXT_putheader(header.data(), kDXTKindDXT3, 16000001, 1);
    EXPECT_EQ(header[0], 0x9A) << "a size over 16,000,000 takes the wide form";
    EXPECT_EQ(DXT_size(header.data()), 16000001u);
    EXPECT_EQ(DXT_isdxt3(header.data()), 100);
    EXPECT_EQ(DXT_blockbytes(header.data()), 16);
    EXPECT_EQ(DXT_is(Bytes{0x10, 0xFB}.data()), 0);

    // A size that is not a multiple of 64 still decodes its last block whole.
    const Bytes two = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0, 0, 0, 0, 0, 0};
    std::vector<ARGB> out(32);
    EXPECT_EQ(DXT_decode(out.data(), 32 * 4, Stream(kDXTKindDXT1, two, 20).data(), 24), 80u);
    EXPECT_TRUE(Same(out[16], 255, 255, 0, 0));
    // One block short of the size, or an output one block too small: refused, nothing written.
    out.assign(32, ARGB{9, 9, 9, 9});
    EXPECT_EQ(DXT_decode(out.data(), 32 * 4, Stream(kDXTKindDXT1, two, 20).data(), 23), 0u);
    EXPECT_EQ(DXT_decode(out.data(), 16 * 4, Stream(kDXTKindDXT1, two, 20).data(), 24), 0u);
    EXPECT_TRUE(Same(out[0], 9, 9, 9, 9));
}

TEST(DravoDxt, RowsAreClippedAndTiledBlocksFindTheirPlace) {
    // A 6 x 6 picture of 2 x 2 blocks: red, green, blue, white; only 6 x 6 pixels are written.
    Bytes blocks;
    for (uint16 c : {uint16(0xF800), uint16(0x07E0), uint16(0x001F), uint16(0xFFFF)}) {
        const Bytes b = Colour(c, 0, {0, 0, 0, 0});
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    std::vector<ARGB> rows(7 * 7, ARGB{1, 1, 1, 1});
    ASSERT_TRUE(DXT_decoderows(kDXTKindDXT1, 0, blocks.data(), int64(blocks.size()), 6, 6, false, rows.data(), 7 * 4));
    EXPECT_TRUE(Same(rows[0], 255, 255, 0, 0));
    EXPECT_TRUE(Same(rows[5], 255, 0, 255, 0));
    EXPECT_TRUE(Same(rows[5 * 7 + 5], 255, 255, 255, 255));
    EXPECT_TRUE(Same(rows[6], 1, 1, 1, 1)) << "column 6 lies outside the picture";
    EXPECT_TRUE(Same(rows[6 * 7], 1, 1, 1, 1)) << "row 6 lies outside the picture";
    EXPECT_FALSE(DXT_decoderows(kDXTKindDXT1, 0, blocks.data(), 31, 6, 6, false, rows.data(), 7 * 4));

    // Tiled, 8 x 8: the four blocks of one tile go upper left, upper right, lower left, lower right.
    std::vector<ARGB> tile(64);
    ASSERT_TRUE(DXT_decoderows(kDXTKindDXT1, 0, blocks.data(), int64(blocks.size()), 8, 8, true, tile.data(), 8 * 4));
    EXPECT_TRUE(Same(tile[4], 255, 0, 255, 0));
    EXPECT_TRUE(Same(tile[4 * 8], 255, 0, 0, 255));
    // Tiled, 16 x 8: two tiles side by side, each of its four blocks where the one-tile walk puts
    // it, the second tile to the right of the first.
    Bytes eight;
    for (uint16 c : {uint16(0xF800), uint16(0x07E0), uint16(0x001F), uint16(0xFFFF), uint16(0x0000),
                     uint16(0x8410), uint16(0xFFE0), uint16(0xF81F)}) {
        const Bytes b = Colour(c, 0, {0, 0, 0, 0});
        eight.insert(eight.end(), b.begin(), b.end());
    }
    std::vector<ARGB> wide(16 * 8);
    ASSERT_TRUE(
        DXT_decoderows(kDXTKindDXT1, 0, eight.data(), int64(eight.size()), 16, 8, true, wide.data(), 16 * 4));
    for (int block = 0; block < 8; ++block) {
        std::vector<ARGB> alone(16);
        ASSERT_TRUE(
            DXT_decoderows(kDXTKindDXT1, 0, eight.data() + 8 * block, 8, 4, 4, false, alone.data(), 4 * 4));
        const int x0 = 8 * (block / 4) + 4 * (block % 2), y0 = 4 * ((block % 4) / 2);
        for (int i = 0; i < 16; ++i) {
            const ARGB& got = wide[size_t((y0 + i / 4) * 16 + x0 + i % 4)];
            EXPECT_TRUE(
                Same(got, alone[size_t(i)].a, alone[size_t(i)].r, alone[size_t(i)].g, alone[size_t(i)].b))
                << "block " << block << ", pixel " << i;
        }
    }
    // Tiled 6 x 6 still needs the whole 8 x 8 tile.
    EXPECT_TRUE(DXT_decoderows(kDXTKindDXT1, 0, blocks.data(), 32, 6, 6, true, rows.data(), 7 * 4));
    EXPECT_FALSE(DXT_decoderows(kDXTKindDXT1, 0, blocks.data(), 24, 6, 6, true, rows.data(), 7 * 4));
}
