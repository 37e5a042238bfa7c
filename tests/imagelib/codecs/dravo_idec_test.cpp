// The YUV intra-frame codec: its header and bit stream as the format fixes them (macroblock order,
// DC and coefficient codes, escapes, the end marker and padding), its variable-length tables, and
// pictures coded and decoded back; streams that are cut or damaged are refused.
#include "imagelib/codecs/dravo_idec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "imagelib/codecs/dravo_idec_tables.h"

namespace {

using Bytes = std::vector<uint8>;

Bytes Encode(const std::vector<ARGB>& pixels, int32 w, int32 h, int32 flags = 0, int32 quality = 1, int32 mode = 0) {
    Bytes out(size_t(IDEC_encodebound(w, h)));
    const int32 n = IDEC_encode(pixels.data(), out.data(), int64(out.size()), w, h, int64(w) * 4, flags, quality, mode);
    out.resize(size_t(n));
    return out;
}

std::vector<ARGB> Decode(const Bytes& coded, int32 w, int32 h) {
    const int32 pw = (w + 15) / 16 * 16, ph = (h + 15) / 16 * 16;
    std::vector<ARGB> out(size_t(pw) * ph, ARGB{1, 2, 3, 4});
    EXPECT_EQ(IDEC_decode(out.data(), int64(pw) * 4, coded.data(), w, h, 0, int64(coded.size())), 1);
    return out;
}

// Bits of the stream from `bit` on, most significant first.
uint32 Bits(const Bytes& s, int64 bit, int32 n) {
    uint32 v = 0;
    for (int32 i = 0; i < n; ++i, ++bit)
        v = (v << 1) | ((s[size_t(bit >> 3)] >> (7 - (bit & 7))) & 1);
    return v;
}

} // namespace

TEST(DravoIdec, HeaderAndBitStreamOfUniformPictures) {
    // A 1 x 1 picture is one macroblock; black codes each block as a DC difference and end of block.
    const Bytes one = Encode({ARGB{255, 0, 0, 0}}, 1, 1, 0, 7);
    ASSERT_GE(one.size(), 16u);
    int32 w = 0, h = 0, alpha = -1, quality = 0, length = 0;
    ASSERT_EQ(IDEC_info(one.data(), &w, &h, &alpha, &quality, &length), 1);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(quality, 7);
    EXPECT_EQ(length, int32(one.size()));
    EXPECT_EQ(one.size() % 16, 0u);
    EXPECT_EQ(one[2], 1);
    EXPECT_EQ(one[3], 1);
    // 01, the quantiser 00111, then luma: DC -111 (size 7: 111110, 7 bits of -111 + 127 = 16), end 10.
    int64 bit = 64;
    EXPECT_EQ(Bits(one, bit, 2), 1u);
    EXPECT_EQ(Bits(one, bit += 2, 5), 7u);
    EXPECT_EQ(Bits(one, bit += 5, 6), 0b111110u);
    EXPECT_EQ(Bits(one, bit += 6, 7), 16u);
    EXPECT_EQ(Bits(one, bit += 7, 2), 2u);
    // The next three luma blocks repeat the DC: size 0 (100) and end of block.
    for (int32 i = 0; i < 3; ++i) {
        EXPECT_EQ(Bits(one, bit += 2, 3), 0b100u);
        EXPECT_EQ(Bits(one, bit += 3, 2), 2u);
    }
    // Then the end marker 00 00 01 34 after byte alignment.
    const uint8 end[4] = {0, 0, 1, 0x34};
    const auto marker = std::search(one.begin() + 8, one.end(), end, end + 4);
    EXPECT_NE(marker, one.end());

    // Every quality fits its 5 bits and leads the first data byte after 01.
    for (int32 q = 1; q <= 17; ++q) {
        const Bytes s = Encode(std::vector<ARGB>(16 * 16, ARGB{255, 90, 90, 90}), 16, 16, 0, q);
        EXPECT_EQ(s[8] >> 6, 1) << q;
        EXPECT_EQ((s[8] >> 1) & 31, q) << q;
    }
}

TEST(DravoIdec, MacroblocksGoColumnByColumnAndRoundTrip) {
    // 32 x 32: left column (top, bottom), then right column. Each macroblock a flat grey of its own.
    std::vector<ARGB> pixels(32 * 32);
    const uint8 grey[4] = {20, 200, 90, 160}; // top-left, bottom-left, top-right, bottom-right
    for (int32 y = 0; y < 32; ++y)
        for (int32 x = 0; x < 32; ++x) {
            const uint8 g = grey[(x / 16) * 2 + y / 16];
            pixels[size_t(y * 32 + x)] = ARGB{255, g, g, g};
        }
    const Bytes coded = Encode(pixels, 32, 32);
    const std::vector<ARGB> back = Decode(coded, 32, 32);
    for (int32 i = 0; i < 4; ++i) {
        const ARGB& p = back[size_t(((i % 2) * 16 + 3) * 32 + (i / 2) * 16 + 3)];
        EXPECT_NEAR(p.r, grey[i], 2);
        EXPECT_NEAR(p.g, grey[i], 2);
        EXPECT_EQ(p.a, 255);
    }
    // The same stream read as one column of four macroblocks shows the order they were coded in,
    // which a round trip alone cannot: top left, bottom left, top right, bottom right.
    Bytes column = coded;
    column[2] = 1;
    column[3] = 4;
    const std::vector<ARGB> tall = Decode(column, 16, 64);
    for (int32 i = 0; i < 4; ++i)
        EXPECT_NEAR(tall[size_t((i * 16 + 8) * 16 + 8)].g, grey[i], 2) << "macroblock " << i;
    // Black and white come back within one level.
    for (uint8 v : {uint8(0), uint8(255)}) {
        const std::vector<ARGB> flat = Decode(Encode(std::vector<ARGB>(16 * 16, ARGB{255, v, v, v}), 16, 16), 16, 16);
        EXPECT_NEAR(flat[100].r, v, 1);
        EXPECT_NEAR(flat[100].b, v, 1);
    }
    // A picture whose size is no multiple of 16 is padded with its edge: the padding decodes too.
    std::vector<ARGB> odd(5 * 3, ARGB{255, 10, 200, 30});
    const std::vector<ARGB> padded = Decode(Encode(odd, 5, 3), 5, 3);
    EXPECT_NEAR(padded[15 * 16 + 15].g, 200, 3);
}

TEST(DravoIdec, AlphaPlanesAndEscapes) {
    std::vector<ARGB> pixels(16 * 16);
    for (int32 i = 0; i < 256; ++i)
        pixels[size_t(i)] = ARGB{uint8(i), uint8(i % 16 * 16), 0, uint8(255 - i)};
    // Eight-bit alpha comes back exactly; four-bit to its top nibble.
    const std::vector<ARGB> eight = Decode(Encode(pixels, 16, 16, 1, 1, 0), 16, 16);
    const std::vector<ARGB> four = Decode(Encode(pixels, 16, 16, 1, 1, 1), 16, 16);
    for (int32 i = 0; i < 256; i += 17) {
        EXPECT_EQ(eight[size_t(i)].a, i);
        EXPECT_EQ(four[size_t(i)].a, (i >> 4) * 17);
    }
    int32 alpha = 0;
    IDEC_info(Encode(pixels, 16, 16, 1, 1, 1).data(), nullptr, nullptr, &alpha, nullptr, nullptr);
    EXPECT_EQ(alpha, 4);

    // A sharp picture at quality 1 needs levels past the tables: escapes, 0x00 then the level for
    // 128 and above. The stream still decodes to the picture.
    std::vector<ARGB> sharp(16 * 16);
    for (int32 i = 0; i < 256; ++i)
        sharp[size_t(i)] = (i / 16 + i % 16) % 2 == 0 ? ARGB{255, 255, 255, 255} : ARGB{255, 0, 0, 0};
    const std::vector<ARGB> back = Decode(Encode(sharp, 16, 16), 16, 16);
    double error = 0;
    for (int32 i = 0; i < 256; ++i)
        error += std::abs(back[size_t(i)].g - sharp[size_t(i)].g);
    EXPECT_LT(error / 256, 12) << "a checkerboard survives quality 1";
}

TEST(DravoIdec, TablesAreTheMpegCodes) {
    // Spot checks of Table B.14 and the DC tables, and that no code is a prefix of another.
    const auto find = [](int32 run, int32 level) -> const tIdecCode* {
        for (int32 i = 0; i < kIdecCoefficientCount; ++i)
            if (kIdecCoefficients[i].run == run && kIdecCoefficients[i].level == level)
                return &kIdecCoefficients[i];
        return nullptr;
    };
    const struct {
        int32 run, level;
        uint16 bits;
        uint8 length;
    } codes[] = {{0, 1, 0b11, 2}, {1, 1, 0b011, 3}, {0, 2, 0b0100, 4}, {0, 40, 0b000000000010000, 15},
                 {1, 18, 0b0000000000010000, 16}, {31, 1, 0b0000000000011011, 16}, {2, 5, 0b0000000010100, 13}};
    for (const auto& c : codes) {
        const tIdecCode* code = find(c.run, c.level);
        ASSERT_NE(code, nullptr) << c.run << "/" << c.level;
        EXPECT_EQ(code->bits, c.bits);
        EXPECT_EQ(code->length, c.length);
    }
    EXPECT_EQ(find(1, 19), nullptr) << "escaped";
    EXPECT_EQ(find(2, 6), nullptr) << "escaped";
    EXPECT_EQ(kIdecCoefficientCount, 111);
    double kraft = 1.0 / 4 + 1.0 / 64; // end of block and escape
    for (int32 i = 0; i < kIdecCoefficientCount; ++i)
        kraft += std::ldexp(1.0, -kIdecCoefficients[i].length);
    EXPECT_DOUBLE_EQ(kraft, 1.0 - std::ldexp(1.0, -12)) << "complete but for the forbidden all-zero code";
    EXPECT_EQ(kIdecDcLuma[0].bits, 0b100);
    EXPECT_EQ(kIdecDcChroma[11].length, 10);
    EXPECT_EQ(kIdecIntraMatrix[7], 34);
    EXPECT_EQ(kIdecIntraMatrix[63], 83);
    EXPECT_EQ(kIdecZigzag[2], 8);
}

TEST(DravoIdec, DamagedStreamsAreRefused) {
    std::vector<ARGB> pixels(32 * 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = ARGB{255, uint8(i * 7), uint8(i * 3), uint8(i)};
    const Bytes good = Encode(pixels, 32, 16);
    std::vector<ARGB> out(32 * 16);
    EXPECT_EQ(IDEC_decode(out.data(), 128, good.data(), 32, 16, 0, int64(good.size())), 1);
    // Cut short; the picture the caller expects is not the stream's; the magic is missing.
    EXPECT_EQ(IDEC_decode(out.data(), 128, good.data(), 32, 16, 0, int64(good.size()) - 20), 0);
    EXPECT_EQ(IDEC_decode(out.data(), 128, good.data(), 16, 16, 0, int64(good.size())), 0);
    Bytes bad = good;
    bad[0] = 'X';
    EXPECT_EQ(IDEC_decode(out.data(), 128, bad.data(), 32, 16, 0, int64(bad.size())), 0);
    // Damaged codes: every byte flipped in turn either decodes or is refused, never more.
    for (size_t i = 8; i < good.size(); i += 3) {
        bad = good;
        bad[i] ^= 0x5A;
        IDEC_decode(out.data(), 128, bad.data(), 32, 16, 0, int64(bad.size()));
    }
    // Too large for the fields.
    EXPECT_EQ(IDEC_encode(pixels.data(), bad.data(), int64(bad.size()), kIDECMaxSide + 1, 1, 4, 0, 1, 0), 0);
}

// The decoder takes the picture's width, height and mode first and the stream's length last: the
// call the shape reader makes (pixels, row bytes, stream, width, height, mode 0) must not compile
// without the length, where it once bound the width as the length and the height as the width.
TEST(DravoIdec, DecodeTakesThePictureBeforeTheStreamLength) {
    static_assert(
        !std::is_invocable_v<decltype(&IDEC_decode), ARGB*, int32, const void*, int32, int32, int32>);
    static_assert(
        std::is_invocable_v<decltype(&IDEC_decode), ARGB*, int32, const void*, int32, int32, int32, int64>);

    // 48 x 32: a width and height given the other way round are refused, not decoded sideways.
    std::vector<ARGB> pixels(48 * 32);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = ARGB{255, uint8(i % 48 * 5), uint8(i / 48 * 7), 40};
    const Bytes coded = Encode(pixels, 48, 32);
    std::vector<ARGB> out(48 * 32);
    ASSERT_EQ(IDEC_decode(out.data(), 48 * 4, coded.data(), 48, 32, 0, int64(coded.size())), 1);
    EXPECT_NEAR(out[47].r, 47 * 5, 6);
    EXPECT_NEAR(out[48 * 31].g, 31 * 7, 6);
    EXPECT_EQ(IDEC_decode(out.data(), 48 * 4, coded.data(), 32, 48, 0, int64(coded.size())), 0);
}

TEST(DravoIdec, SizesAtAndPastTheFieldsLimits) {
    // 1024 x 1024 with an 8-bit alpha plane is longer than the 20-bit length field holds: refused,
    // not written with a wrapped length. The 4-bit plane fits, and the stream decodes whole.
    const int32 side = 1024;
    std::vector<ARGB> pixels(size_t(side) * side, ARGB{200, 30, 60, 90});
    Bytes out(size_t(IDEC_encodebound(side, side)));
    EXPECT_EQ(IDEC_encode(pixels.data(), out.data(), int64(out.size()), side, side, side * 4, 1, 17, 0), 0);
    const int32 n = IDEC_encode(pixels.data(), out.data(), int64(out.size()), side, side, side * 4, 1, 17, 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(IDEC_length(out.data()), n);
    out.resize(size_t(n));
    const std::vector<ARGB> back = Decode(out, side, side);
    EXPECT_EQ(back.back().a, 0xCC);
    EXPECT_NEAR(back.back().g, 60, 3);

    // Sides the header cannot hold, or that are no picture at all, are refused by both halves.
    const std::vector<ARGB> one(16 * 16, ARGB{255, 1, 2, 3});
    const Bytes good = Encode(one, 16, 16);
    std::vector<ARGB> room(16 * 16);
    for (const int32 bad : {0, -1, -16, kIDECMaxSide + 1, std::numeric_limits<int32>::max(),
                            std::numeric_limits<int32>::min()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(IDEC_decode(room.data(), 64, good.data(), bad, 16, 0, int64(good.size())), 0);
        EXPECT_EQ(IDEC_decode(room.data(), 64, good.data(), 16, bad, 0, int64(good.size())), 0);
        EXPECT_EQ(IDEC_encode(one.data(), room.data(), int64(room.size()) * 4, bad, 16, 64, 0, 1, 0), 0);
        EXPECT_EQ(IDEC_encode(one.data(), room.data(), int64(room.size()) * 4, 16, bad, 64, 0, 1, 0), 0);
    }
    // A header shorter than its 8 bytes, and a length field smaller than the header.
    EXPECT_EQ(IDEC_decode(room.data(), 64, good.data(), 16, 16, 0, 7), 0);
    Bytes shortLength = good;
    shortLength[4] = shortLength[5] = 0;
    shortLength[6] &= 0x0F;
    EXPECT_EQ(IDEC_decode(room.data(), 64, shortLength.data(), 16, 16, 0, int64(shortLength.size())), 0);
}
