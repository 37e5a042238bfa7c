// Texel conversion: every source and destination pair against a reference that converts one channel
// at a time (bit replication), DXT blocks decoded through the game's one decoder, and the table of
// which pairs have a converter at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "gdriver/driver/texel_conversion.h"
#include "gfx2d/texture/dxt_block_decoder.h"

namespace {

using namespace nKGLDX7;

// Where a channel lies in a texel read as a little-endian number; bits 0 when it is absent.
struct Field {
    int shift = 0;
    int bits = 0;
};
struct Layout {
    uint32 bytes;
    Field a, r, g, b;
};

Layout SourceLayout(uint32 s) {
    switch (s) {
    case kSource8888ARGB: return {4, {24, 8}, {16, 8}, {8, 8}, {0, 8}};
    case kSource8888ABGR: return {4, {24, 8}, {0, 8}, {8, 8}, {16, 8}};
    case kSource888RGB: return {3, {}, {16, 8}, {8, 8}, {0, 8}}; // bytes B, G, R
    case kSource888BGR: return {3, {}, {0, 8}, {8, 8}, {16, 8}}; // bytes R, G, B
    case kSource4444ARGB: return {2, {12, 4}, {8, 4}, {4, 4}, {0, 4}};
    case kSource4444ABGR: return {2, {12, 4}, {0, 4}, {4, 4}, {8, 4}};
    case kSource1555ARGB: return {2, {15, 1}, {10, 5}, {5, 5}, {0, 5}};
    case kSource1555ABGR: return {2, {15, 1}, {0, 5}, {5, 5}, {10, 5}};
    case kSource565RGB: return {2, {}, {11, 5}, {5, 6}, {0, 5}};
    default: return {2, {}, {0, 5}, {5, 6}, {11, 5}};
    }
}

Layout DestLayout(uint32 d) {
    switch (d) {
    case kDestRGB8: return {3, {}, {16, 8}, {8, 8}, {0, 8}};
    case kDestARGB8:
    case kDestXRGB8: return {4, {24, 8}, {16, 8}, {8, 8}, {0, 8}};
    case kDestRGB565: return {2, {}, {11, 5}, {5, 6}, {0, 5}};
    case kDestXRGB1555:
    case kDestARGB1555: return {2, {15, 1}, {10, 5}, {5, 5}, {0, 5}};
    default: return {2, {12, 4}, {8, 4}, {4, 4}, {0, 4}};
    }
}

// A channel of `from` bits as `to` bits: the top bits when narrowing, the bits repeated from the top
// when widening.
uint32 Replicate(uint32 x, int from, int to) {
    if (from >= to)
        return x >> (from - to);
    uint32 out = 0;
    for (int filled = 0; filled < to;) {
        const int take = std::min(from, to - filled);
        out = (out << take) | (x >> (from - take));
        filled += take;
    }
    return out;
}

uint32 Load(const uint8* p, uint32 bytes) {
    uint32 v = 0;
    for (uint32 i = 0; i < bytes; ++i)
        v |= uint32(p[i]) << (8 * i);
    return v;
}

// The reference of one texel: each channel on its own, alpha full when the source has none.
uint32 Reference(uint32 value, const Layout& in, const Layout& out) {
    uint32 result = 0;
    const Field Layout::*channels[4] = {&Layout::a, &Layout::r, &Layout::g, &Layout::b};
    for (int c = 0; c < 4; ++c) {
        const Field& s = in.*channels[c];
        const Field& d = out.*channels[c];
        if (d.bits == 0)
            continue;
        const uint32 x = s.bits == 0 ? (c == 0 ? (1u << d.bits) - 1 : 0)
                                     : Replicate((value >> s.shift) & ((1u << s.bits) - 1), s.bits, d.bits);
        result |= x << d.shift;
    }
    return result;
}

const std::set<uint32> kUncompressedTargets = {kDestRGB8,     kDestARGB8,     kDestXRGB8,   kDestRGB565,
                                               kDestXRGB1555, kDestARGB1555, kDestARGB4444};

TEST(TexelConversion, EveryPairConvertsEachChannelByItsRule) {
    std::mt19937 random(45);
    constexpr int32 kHeight = 3;
    // Pitches longer than the rows (the bytes past each destination row must stay untouched), rows
    // that follow one another without a gap (copied as one block where the layouts agree), and a
    // source read upwards through a negative pitch.
    struct Pitches {
        int32 sourceGap, destGap;
        bool sourceUpwards;
    };
    const Pitches kPitches[] = {{5, 3, false}, {0, 0, false}, {0, 0, true}};
    // Rows shorter than the converters' wide steps, and rows of several steps with a tail.
    for (const int32 kWidth : {1, 7, 21})
        for (const Pitches& pitches : kPitches)
            for (uint32 s = 0; s <= kSource565BGR; ++s) {
                for (uint32 d = 0; d < kDestFormatCount; ++d) {
                    SCOPED_TRACE(testing::Message() << "source " << s << " dest " << d << " width " << kWidth
                                                    << " gaps " << pitches.sourceGap << "," << pitches.destGap
                                                    << (pitches.sourceUpwards ? " upwards" : ""));
                    const tTexelConverter convert = Init_FindTextureConverter(s, d);
                    ASSERT_EQ(convert != nullptr, kUncompressedTargets.count(d) == 1);
                    if (!convert)
                        continue;
                    const Layout in = SourceLayout(s);
                    const Layout out = DestLayout(d);
                    const int32 sourceStride = kWidth * int32(in.bytes) + pitches.sourceGap;
                    const int32 destPitch = kWidth * int32(out.bytes) + pitches.destGap;
                    std::vector<uint8> source(size_t(sourceStride) * kHeight);
                    for (uint8& byte : source)
                        byte = uint8(random());
                    // Row y of the picture, wherever the pitch puts it.
                    const auto sourceRow = [&](int32 y) {
                        return source.data() +
                               size_t(pitches.sourceUpwards ? kHeight - 1 - y : y) * size_t(sourceStride);
                    };
                    const ptrdiff_t sourcePitch =
                        pitches.sourceUpwards ? -ptrdiff_t(sourceStride) : sourceStride;
                    std::vector<uint8> dest(size_t(destPitch) * kHeight, 0xcd);
                    convert(dest.data(), sourceRow(0), destPitch, sourcePitch, kWidth, kHeight);
                    for (int32 y = 0; y < kHeight; ++y) {
                        for (int32 x = 0; x < kWidth; ++x) {
                            const uint32 texel = Load(sourceRow(y) + x * int32(in.bytes), in.bytes);
                            const uint32 got =
                                Load(dest.data() + y * destPitch + x * int32(out.bytes), out.bytes);
                            ASSERT_EQ(got, Reference(texel, in, out))
                                << std::hex << "texel " << texel << " at " << x << "," << y;
                        }
                        for (int32 i = kWidth * int32(out.bytes); i < destPitch; ++i)
                            ASSERT_EQ(dest[size_t(y * destPitch + i)], 0xcd) << "written past the row";
                    }
                    // Nothing is written for an empty rectangle.
                    std::vector<uint8> untouched(dest.size(), 0xcd);
                    convert(untouched.data(), sourceRow(0), destPitch, sourcePitch, 0, kHeight);
                    convert(untouched.data(), sourceRow(0), destPitch, sourcePitch, kWidth, 0);
                    EXPECT_TRUE(
                        std::all_of(untouched.begin(), untouched.end(), [](uint8 b) { return b == 0xcd; }));
                }
            }
}

TEST(TexelConversion, KnownTexels) {
    struct Case {
        uint32 source, dest;
        uint32 in, out;
    };
    const Case cases[] = {
        {kSource4444ARGB, kDestARGB1555, 0xf5a3, 0xaaa6},      {kSource1555ARGB, kDestARGB8, 0x7fff, 0x00ffffff},
        {kSource1555ARGB, kDestARGB8, 0x8000, 0xff000000},    {kSource565RGB, kDestARGB8, 0xffff, 0xffffffff},
        {kSource565RGB, kDestARGB8, 0x0000, 0xff000000},      {kSource8888ARGB, kDestARGB1555, 0x80ff7f00, 0xfde0},
        {kSource8888ARGB, kDestARGB4444, 0x80ff7f00, 0x8f70}, {kSource8888ABGR, kDestARGB8, 0x80102030, 0x80302010},
    };
    for (const Case& c : cases) {
        uint32 out = 0;
        Init_FindTextureConverter(c.source, c.dest)(&out, &c.in, 4, 4, 1, 1);
        EXPECT_EQ(out, c.out) << std::hex << c.in;
    }
    // 888 RGB is the bytes B, G, R: red is the third byte.
    const uint8 rgb[3] = {0x10, 0x20, 0x30};
    uint32 out = 0;
    Init_FindTextureConverter(kSource888RGB, kDestARGB8)(&out, rgb, 4, 3, 1, 1);
    EXPECT_EQ(out, 0xff302010u);
}

TEST(TexelConversion, DxtBlocksCopyIntoTheirOwnLayoutAndDecodeIntoPlainTexels) {
    // Which targets each DXT source reaches: its own block layout by copying, plain texels by decoding
    // (DXT1, DXT3 and DXT5; premultiplied DXT2 and DXT4 only by copying).
    const std::set<uint32> decoded = {kDestARGB8, kDestXRGB8, kDestXRGB1555, kDestARGB1555, kDestARGB4444};
    struct Row {
        uint32 source;
        std::set<uint32> copied;
        bool decodes;
    };
    const Row rows[] = {{kSourceDXT1, {kDestDXT1}, true},
                        {kSourceDXT2, {kDestDXT2, kDestDXT3}, false},
                        {kSourceDXT3, {kDestDXT2, kDestDXT3}, true},
                        {kSourceDXT4, {kDestDXT4, kDestDXT5}, false},
                        {kSourceDXT5, {kDestDXT4, kDestDXT5}, true}};
    for (const Row& row : rows) {
        for (uint32 d = 0; d < kDestFormatCount; ++d) {
            const tTexelConverter convert = Init_FindTextureConverter(row.source, d);
            if (row.copied.count(d))
                EXPECT_EQ(convert, &nsTexelOp::Copy_1UB) << row.source << " " << d;
            else
                EXPECT_EQ(convert != nullptr, row.decodes && decoded.count(d) == 1) << row.source << " " << d;
        }
    }
    EXPECT_EQ(Init_FindTextureConverter(15, kDestARGB8), nullptr);
    EXPECT_EQ(Init_FindTextureConverter(kSource8888ARGB, 14), nullptr);

    // Decoding: whole blocks (8 x 8) and the small levels of a chain (6 x 5, 3 x 5, 2 x 2, 1 x 1 and
    // a single row of 4097, cut from their blocks), each texel as the block decoder gives it,
    // narrowed channel by channel. The two large pictures are decoded in bands on several threads:
    // whole blocks, and blocks cut at the right and bottom edges, where the last band is short.
    std::mt19937 random(7);
    struct Size {
        int32 width, height;
    };
    for (const uint32 source : {kSourceDXT1, kSourceDXT3, kSourceDXT5}) {
        const uint32 blockBytes = GetSourceBlockBytes(source);
        for (const Size size : {Size{8, 8}, Size{6, 5}, Size{2, 2}, Size{1, 1}, Size{3, 5}, Size{4097, 1},
                                Size{512, 512}, Size{1022, 266}}) {
            const uint32 across = uint32(size.width + 3) / 4;
            const uint32 down = uint32(size.height + 3) / 4;
            if (size.width >= 512 && size.height >= 256)
                ASSERT_GE(SplitIntoDxtBands(across, down).count, 2u) << size.width << "x" << size.height;
            std::vector<uint8> blocks(across * down * blockBytes);
            for (uint8& byte : blocks)
                byte = uint8(random());
            // The reference picture, block by block.
            std::vector<uint32> expected(size_t(across) * 4 * down * 4);
            for (uint32 by = 0; by < down; ++by)
                for (uint32 bx = 0; bx < across; ++bx) {
                    const uint8* block = blocks.data() + (by * across + bx) * blockBytes;
                    uint8* at = reinterpret_cast<uint8*>(expected.data() + size_t(by) * 4 * across * 4 + bx * 4);
                    const int64 stride = int64(across) * 16;
                    if (source == kSourceDXT1)
                        DxtDecodeDxt1Block(block, kDxtThreeColourMode, at, stride);
                    else if (source == kSourceDXT3)
                        DxtDecodeDxt3Block(block, 0, at, stride);
                    else
                        DxtDecodeDxt5Block(block, 0, at, stride);
                }
            for (const uint32 d : {kDestARGB8, kDestARGB1555, kDestARGB4444}) {
                SCOPED_TRACE(testing::Message() << "source " << source << " dest " << d << " size "
                                                << size.width << "x" << size.height);
                const Layout out = DestLayout(d);
                const int32 pitch = size.width * int32(out.bytes) + 2;
                std::vector<uint8> dest(size_t(pitch) * size.height + 8, 0xcd);
                Init_FindTextureConverter(source, d)(dest.data(), blocks.data(), pitch, 0, size.width, size.height);
                for (int32 y = 0; y < size.height; ++y) {
                    for (int32 x = 0; x < size.width; ++x) {
                        const uint32 want = Reference(expected[size_t(y) * across * 4 + x], DestLayout(kDestARGB8), out);
                        ASSERT_EQ(Load(dest.data() + y * pitch + x * int32(out.bytes), out.bytes), want) << x << "," << y;
                    }
                    ASSERT_EQ(dest[size_t(y * pitch + size.width * int32(out.bytes))], 0xcd) << "written past the row";
                }
                ASSERT_EQ(dest[size_t(pitch) * size.height], 0xcd) << "written past the last row";
            }
        }
    }
}

TEST(TexelConversion, LargeDxtPicturesSplitIntoBandsOfWholeBlockRows) {
    struct Case {
        uint32 across, down, count, rows;
    };
    const Case cases[] = {
        {256, 256, 8, 32},  // 1024 x 1024: eight bands of 32 block rows
        {256, 67, 3, 32},   // the last band short
        {128, 128, 2, 64},  // 512 x 512
        {64, 64, 1, 128},   // 256 x 256 and smaller: one band, on the caller's thread
        {1, 1, 1, 8192},    // a 4 x 4 level
        {10000, 3, 3, 1},   // a row wider than a band still makes one band a row
        {0, 5, 0, 0},       // nothing to decode
        {5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const DxtBands bands = SplitIntoDxtBands(c.across, c.down);
        EXPECT_EQ(bands.count, c.count) << c.across << " x " << c.down;
        EXPECT_EQ(bands.rows, c.rows) << c.across << " x " << c.down;
    }
}

} // namespace
