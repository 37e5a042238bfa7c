// Shape files read: the pixel layouts of the format's table, twiddled order, planar YUV, palettes
// (own, shared, made up, invalid), mipmap levels and cube maps as frames, and damaged files that
// are refused or read only as far as they hold.
#include <gtest/gtest.h>

#include <cstring>

#include "imagelib/codecs/dravo_ref.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/shapes/dravo_fsh.h"
#include "imagelib/shapes/shape_test_support.h"
#include "imagelib/shapes/yuv_planes.h"

namespace {

using dravotest::Frame;
using shapetest::Bytes;
using shapetest::File;

Frame Read(const Bytes& file, int32 frame = 0) {
    Frame f;
    std::string why;
    EXPECT_TRUE(dravotest::Decode(kDravoFormatFSH, file, f, &why, frame)) << why;
    return f;
}

ARGB ReadOne(uint8 code, const Bytes& pixel) {
    const Frame f = Read(File({{"one", {shapetest::Bitmap(code, 1, 1, pixel)}}}));
    return f.pixels.empty() ? ARGB{1, 2, 3, 4} : f.Colour(0, 0);
}

// A shape file whose directory names one chain of records `entries` times.
Bytes OneChainNamedOften(const std::vector<Bytes>& records, int32 entries) {
    const Bytes single = File({{"a", records}});
    const Bytes chain(single.begin() + shapetest::EntryOffset(single, 0), single.end());
    Bytes f(16 + 8 * size_t(entries), 0);
    while (f.size() % 16 != 0)
        f.push_back(0);
    const auto at = uint32(f.size());
    f.insert(f.end(), chain.begin(), chain.end());
    std::memcpy(f.data(), "SHPI", 4);
    std::memcpy(f.data() + 12, "G353", 4);
    gputi(f.data() + 4, uint32(f.size()), 4);
    gputi(f.data() + 8, uint32(entries), 4);
    for (int32 i = 0; i < entries; ++i) {
        std::memcpy(f.data() + 16 + 8 * i, "alia", 4);
        gputi(f.data() + 20 + 8 * i, at, 4);
    }
    return f;
}

} // namespace

TEST(ShapeReader, DirectLayoutsFollowTheTable) {
    const struct {
        uint8 code;
        Bytes stored;
        ARGB expected;
    } cases[] = {
        {0x78, {0x00, 0x00}, {0, 0, 0, 0}},          // 5-6-5 zero is transparent
        {0x78, {0x01, 0x00}, {255, 0, 0, 8}},        // blue 1 of 31 widens to 8
        {0x7E, {0xFF, 0x7F}, {0, 255, 255, 255}},    // 1-5-5-5 without its alpha bit
        {0x7E, {0x00, 0x80}, {255, 0, 0, 0}},
        {0x6D, {0x5A, 0xF3}, {255, 51, 85, 170}},    // 4-4-4-4: v x 17
        {0x67, {0x1F, 0xFC}, {255, 255, 0, 255}},    // 6-5-5: red in bits 15-10
        {0x65, {0x40, 0x80}, {128, 64, 64, 64}},     // intensity, then alpha
        {0x7F, {1, 2, 3}, {255, 3, 2, 1}},           // blue, green, red
        {0x66, {0x3F, 0x00, 0xFC}, {255, 0, 0, 255}}, // 6-6-6-6: alpha 23-18, blue 5-0
        {0x7D, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {0x6A, {0xFF, 0x03, 0x00, 0x40}, {85, 0, 0, 255}}, // 2-10-10-10
        {0x03, {0x1F, 0x80}, {255, 255, 0, 0}},      // blue 14-10, red 4-0
        {0x42, {0x1F, 0x80}, {128, 255, 0, 0}},      // bit 15 gives alpha 128
        {0x42, {0x1F, 0x00}, {255, 255, 0, 0}},
        {0x13, {0x80, 0x40}, {128, 64, 64, 64}},     // big-endian: alpha, intensity
        {0x14, {0xF8, 0x00}, {255, 255, 0, 0}},      // big-endian 5-6-5
        {0x15, {0xFC, 0x00}, {255, 255, 0, 0}},      // opaque 5-5-5
        {0x15, {0x7F, 0x0F}, {255, 255, 0, 255}},    // alpha 3 bits, then 4-4-4
        {0x5A, {0x80, 0x1F}, {255, 0, 0, 255}},      // big-endian 1-5-5-5
        {0x5C, {0xF0, 0x0F}, {255, 0, 0, 255}},      // big-endian 4-4-4-4
        {0x04, {1, 2, 3}, {255, 1, 2, 3}},           // red, green, blue
        {0x05, {1, 2, 3, 4}, {4, 1, 2, 3}},
        {0x16, {1, 2, 3, 4}, {1, 2, 3, 4}},
        // Widening rounds (v x 255 + half) / max: values where that differs from plain division.
        {0x67, {0x00, 0x84}, {255, 134, 0, 0}},       // 6-bit 33
        {0x66, {0x40, 0x08, 0xFC}, {255, 0, 134, 0}}, // 6-bit 33
        {0x6A, {0x00, 0x00, 0x00, 0xE0}, {255, 128, 0, 0}}, // 10-bit 512
        {0x15, {0x30, 0x00}, {109, 0, 0, 0}},         // 3-bit alpha 3
    };
    for (const auto& c : cases) {
        const ARGB got = ReadOne(c.code, c.stored);
        EXPECT_TRUE(dravotest::SameARGB(got, c.expected))
            << std::hex << int(c.code) << ": " << dravotest::Describe(got) << " not " << dravotest::Describe(c.expected);
    }
    // Code 1A has no pixel layout: the frame is described, but reading it fails rather than
    // handing back rows it never wrote.
    Frame none;
    std::string why;
    EXPECT_FALSE(dravotest::Decode(kDravoFormatFSH, File({{"none", {shapetest::Bitmap(0x1A, 1, 1, {1, 2})}}}), none,
                                   &why));
    EXPECT_EQ(none.info.bitsPerPixel, 32);
    EXPECT_NE(why.find("1A"), std::string::npos) << why;
}

TEST(ShapeReader, IndexLayoutsAndTwiddledOrder) {
    // 4-bit: 79 takes the even column from the low nibble, 7A from the high one; 44 is one bit.
    EXPECT_EQ(Read(File({{"a", {shapetest::Bitmap(0x79, 2, 1, {0x21})}}})).Index(0, 0), 1);
    EXPECT_EQ(Read(File({{"a", {shapetest::Bitmap(0x7A, 2, 1, {0x21})}}})).Index(0, 0), 2);
    const Frame bits = Read(File({{"a", {shapetest::Bitmap(0x44, 8, 1, {0xA0})}}}));
    EXPECT_EQ(bits.Index(0, 0), 1);
    EXPECT_EQ(bits.Index(1, 0), 0);
    EXPECT_EQ(bits.Index(2, 0), 1);
    EXPECT_EQ(bits.info.paletteCount, 2);

    // A twiddled 4 x 2 bitmap stored 0 .. 7 delivers the rows 0 1 4 5 and 2 3 6 7.
    const Frame t = Read(File({{"t", {shapetest::Bitmap(0x7B, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7}, 0x2000)}}}));
    const uint8 rows[2][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}};
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 4; ++x)
            EXPECT_EQ(t.Index(x, y), rows[y][x]);
    // Twiddled 4-bit pixels move as nibbles: 79 keeps the even stored positions in the low nibble,
    // 7A in the high one, and each lands where the 8-bit ones do.
    const std::pair<uint8, Bytes> nibbles[] = {{0x79, {0x10, 0x32, 0x54, 0x76}},
                                               {0x7A, {0x01, 0x23, 0x45, 0x67}}};
    for (const auto& [code, stored] : nibbles) {
        const Frame n = Read(File({{"n", {shapetest::Bitmap(code, 4, 2, stored, 0x2000)}}}));
        for (int32 y = 0; y < 2; ++y)
            for (int32 x = 0; x < 4; ++x)
                EXPECT_EQ(n.Index(x, y), rows[y][x]) << std::hex << int(code) << " at " << x << "," << y;
    }
    // With bit 12 it is never twiddled.
    EXPECT_EQ(Read(File({{"t", {shapetest::Bitmap(0x7B, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7}, 0x3000)}}})).Index(0, 1), 4);

    // And the writer stores a twiddled 4 x 2 frame of indexes 0 .. 7 as 0 1 4 5 2 3 6 7.
    Frame f = dravotest::Pattern8(4, 2, 8);
    for (int32 i = 0; i < 8; ++i)
        f.pixels[size_t(i)] = uint8(i);
    f.info.formatFlags = kShapeFlagTwiddled;
    const Bytes file = dravotest::Encode(kDravoFormatFSH, f);
    const uint32 at = shapetest::EntryOffset(file, 0);
    EXPECT_EQ(Bytes(file.begin() + at + 16, file.begin() + at + 24), (Bytes{0, 1, 4, 5, 2, 3, 6, 7}));
    EXPECT_EQ(file[at + 13] & 0x20, 0x20);
    // A frame that is no power of two wide is written in image order, and says so.
    Frame wide = dravotest::Pattern32(100, 64, false);
    wide.info.formatFlags = kShapeFlagTwiddled;
    const Bytes plain = dravotest::Encode(kDravoFormatFSH, wide);
    EXPECT_EQ(plain[shapetest::EntryOffset(plain, 0) + 13] & 0x20, 0);
    EXPECT_EQ(dravotest::FirstDifference(wide, Read(plain)), "");
}

TEST(ShapeReader, PlanarYuvAndItsSamples) {
    // Luma 16 with neutral chroma is black, 235 white, in every pixel of the 2 x 2 group.
    for (const auto& [luma, grey] : {std::pair<uint8, uint8>{16, 0}, {235, 255}}) {
        const Frame f = Read(File({{"y", {shapetest::Bitmap(0x6C, 2, 2, {luma, luma, luma, luma, 128, 128})}}}));
        EXPECT_TRUE(dravotest::SameARGB(f.Colour(1, 1), ARGB{255, grey, grey, grey})) << dravotest::Describe(f.Colour(1, 1));
    }
    const struct {
        int32 value, step, expected;
    } quant[] = {{7, 4, 8}, {6, 4, 8}, {5, 4, 4}, {-6, 4, -8}, {0, 4, 0}, {13, 1, 13}, {-13, 1, -13}};
    for (const auto& q : quant)
        EXPECT_EQ(YUMQuant(q.value, q.step), q.expected) << q.value << " by " << q.step;
    int32 yuv[3];
    const int32 white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    rgbtoyum(white, yuv);
    EXPECT_EQ(yuv[0], 255);
    EXPECT_EQ(yuv[1], 128);
    EXPECT_EQ(yuv[2], 128);
    rgbtoyum(black, yuv);
    EXPECT_EQ(yuv[0], 0);
    EXPECT_EQ(yuv[1], 128);
    EXPECT_EQ(yuv[2], 128);
    // One red pixel among three black ones: the black weigh nothing, the chroma is the red's.
    const ARGB red{255, 255, 0, 0}, none{255, 0, 0, 0};
    uint8 cb, cr, redCr;
    CbEncode(&cb, &red, &none, &none, &none, 1);
    CrEncode(&cr, &red, &none, &none, &none, 1);
    CrEncode(&redCr, &red, &red, &red, &red, 1);
    EXPECT_EQ(cr, redCr);
    EXPECT_EQ(cr, 255);
    EXPECT_LT(cb, 128);
    // A group too dark to weigh stores neutral chroma, not the green that 0 would show.
    CbEncode(&cb, &none, &none, &none, &none, 1);
    EXPECT_EQ(cb, 128);
}

// The colours of YUV samples, worked by hand from the two conversions: packed 4:2:2 scales the luma
// from 16..235 and rounds; planar 4:2:0 widens the luma in integers and truncates. Both clamp.
// An odd-width 4:2:2 row keeps its last group's first pixel only.
TEST(ShapeReader, YuvSamplesGiveTheirWorkedColours) {
    const Bytes packed = {16, 128, 235, 128, 81, 128, 99, 240,  // black, white; red-heavy, half a group
                          126, 128, 126, 128, 200, 20, 0, 200}; // mid grey twice; clamped red and blue
    const Frame f = Read(File({{"yuy", {shapetest::Bitmap(0x68, 3, 2, packed)}}}));
    const char* colours[2][3] = {{"FF000000", "FFFFFFFF", "FFFE004C"}, {"FF808080", "FF808080", "FFFFC600"}};
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 3; ++x)
            EXPECT_EQ(dravotest::Describe(f.At(x, y)), colours[y][x]) << "4:2:2 at " << x << ", " << y;

    // Luma 100 and 50 over one cell's U 60 and V 200.
    const Frame g = Read(File({{"yuv", {shapetest::Bitmap(0x6C, 2, 2, {100, 50, 100, 100, 60, 200})}}}));
    EXPECT_EQ(dravotest::Describe(g.At(0, 0)), "FFC64500");
    EXPECT_EQ(dravotest::Describe(g.At(1, 0)), "FF8C0B00");
    EXPECT_EQ(dravotest::Describe(g.At(1, 1)), "FFC64500");
}

TEST(ShapeReader, PalettesOwnSharedMadeUpAndInvalid) {
    Bytes entries;
    for (int32 i = 0; i < 256; ++i)
        entries.insert(entries.end(), {uint8(i), uint8(i), uint8(i == 255 ? 0 : 200)});
    entries[255 * 3] = 0, entries[255 * 3 + 1] = 0;
    const Bytes pixels = {0, 255};
    // 256 entries of code 24 whose last entry is black: that entry is transparent.
    FSHINFO info{};
    ASSERT_TRUE(shapetest::Describe(
        File({{"p", {shapetest::Bitmap(0x7B, 2, 1, pixels), shapetest::Palette(0x24, 256, entries)}}}), 0, info));
    EXPECT_EQ(info.base.palette[255].a, 0);
    EXPECT_EQ(info.base.palette[1].a, 255);
    EXPECT_EQ(info.base.alphaBits, 1);
    // Fewer entries: all opaque.
    ASSERT_TRUE(shapetest::Describe(
        File({{"p", {shapetest::Bitmap(0x7B, 2, 1, pixels),
                     shapetest::Palette(0x24, 255, Bytes(entries.begin(), entries.begin() + 765))}}}),
        0, info));
    EXPECT_EQ(info.base.paletteCount, 255);
    EXPECT_EQ(info.base.palette[254].a, 255);
    // A first index past the end is invalid: 2^bpp entries from index 0.
    ASSERT_TRUE(shapetest::Describe(
        File({{"p", {shapetest::Bitmap(0x79, 2, 1, {0x10}), shapetest::Palette(0x24, 4, Bytes(48, 9), 14)}}}), 0,
        info));
    EXPECT_EQ(info.base.firstPalette, 0);
    EXPECT_EQ(info.base.paletteCount, 16);
    // No palette at all: a grey ramp; the alpha code: white with alpha equal to the value.
    ASSERT_TRUE(shapetest::Describe(File({{"g", {shapetest::Bitmap(0x7B, 1, 1, {7})}}}), 0, info));
    EXPECT_TRUE(dravotest::SameARGB(info.base.palette[7], ARGB{255, 7, 7, 7}));
    EXPECT_EQ(info.base.formatFlags & kShapeFlagNoOwnPalette, uint32(kShapeFlagNoOwnPalette));
    ASSERT_TRUE(shapetest::Describe(File({{"a", {shapetest::Bitmap(0x64, 1, 1, {7})}}}), 0, info));
    EXPECT_TRUE(dravotest::SameARGB(info.base.palette[7], ARGB{7, 255, 255, 255}));

    // A "!" palette serves the shapes without their own, and is a shape itself; a second palette
    // in one chain is ignored.
    const Bytes red = {255, 0, 0, 255, 0, 0};
    const Bytes blue = {0, 0, 255, 0, 0, 255};
    const Bytes file = File({{"own", {shapetest::Bitmap(0x7B, 1, 1, {1}), shapetest::Palette(0x24, 2, blue),
                                      shapetest::Palette(0x24, 2, red)}},
                             {"none", {shapetest::Bitmap(0x7B, 1, 1, {1})}},
                             {"!pal", {shapetest::Palette(0x24, 2, red)}}});
    EXPECT_EQ(shapetest::FrameCount(file), 3);
    EXPECT_TRUE(dravotest::SameARGB(Read(file, 0).Colour(0, 0), ARGB{255, 0, 0, 255}));
    EXPECT_TRUE(dravotest::SameARGB(Read(file, 1).Colour(0, 0), ARGB{255, 255, 0, 0}));
    // The shared palette is not the shape's own: written back, the shape carries none.
    EXPECT_EQ(Read(file, 0).info.formatFlags & kShapeFlagNoOwnPalette, 0u);
    EXPECT_EQ(Read(file, 1).info.formatFlags & kShapeFlagNoOwnPalette, uint32(kShapeFlagNoOwnPalette));
    const Frame palette = Read(file, 2); // the palette alone: a row of its entries
    EXPECT_EQ(palette.info.width, 2);
    EXPECT_EQ(palette.info.formatFlags & kShapeFlagNoBitmap, uint32(kShapeFlagNoBitmap));
}

TEST(ShapeReader, EveryPaletteCodeConvertsItsEntriesAndSetsItsChannelBits) {
    struct Case {
        uint8 code;
        Bytes entry;
        ARGB colour;
        int32 bits[4]; // alpha, red, green, blue
    } cases[] = {
        {0x22, {63, 0, 32}, ARGB{255, 255, 0, 130}, {0, 6, 6, 6}},
        {0x2A, {1, 2, 3, 4}, ARGB{4, 3, 2, 1}, {8, 8, 8, 8}},
        {0x2D, {0x00, 0xFC}, ARGB{255, 255, 0, 0}, {1, 5, 5, 5}},
        {0x39, {0x00, 0x7C}, ARGB{0, 255, 0, 0}, {1, 5, 5, 5}},
        {0x29, {0x00, 0xF8}, ARGB{255, 255, 0, 0}, {0, 5, 6, 5}},
        {0x31, {0x00, 0x00}, ARGB{0, 0, 0, 0}, {0, 5, 6, 5}},
        {0x2C, {0x1F, 0x00, 0x00, 0x80}, ARGB{0x80, 0, 0, 255}, {8, 5, 6, 5}},
        {0x2C, {0x00, 0x00, 0x00, 0x40}, ARGB{0x40, 0, 0, 0}, {8, 5, 6, 5}},
        {0x2E, {0x00, 0x7C, 0x00, 0x33}, ARGB{0x33, 255, 0, 0}, {8, 5, 5, 5}},
        {0x23, {0x1F, 0x80}, ARGB{128, 255, 0, 0}, {1, 5, 5, 5}},
        {0x20, {0x1F, 0x80}, ARGB{255, 255, 0, 0}, {1, 5, 5, 5}},
        {0x21, {1, 2, 3, 4}, ARGB{4, 1, 2, 3}, {8, 8, 8, 8}},
        {0x30, {0x40, 0x90}, ARGB{0x90, 0x40, 0x40, 0x40}, {8, 8, 0, 0}},
        {0x32, {0x00, 0xFC}, ARGB{255, 255, 0, 0}, {3, 5, 5, 5}},
        {0x32, {0x23, 0x71}, ARGB{255, 17, 34, 51}, {3, 5, 5, 5}},
        {0x38, {1, 2, 3, 4}, ARGB{1, 2, 3, 4}, {8, 8, 8, 8}},
        // Split entries: (alpha, red) pairs, then (green, blue) pairs from the next 32-byte step.
        {0x33, [] {
             Bytes b(34, 0);
             b[0] = 1, b[1] = 2, b[32] = 3, b[33] = 4;
             return b;
         }(),
         ARGB{1, 2, 3, 4}, {8, 8, 8, 8}},
        {0x27, {0x12, 0x34}, ARGB{0, 0, 0, 0}, {1, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "palette code " << std::hex << int(c.code));
        FSHINFO info{};
        ASSERT_TRUE(shapetest::Describe(
            File({{"p", {shapetest::Bitmap(0x7B, 1, 1, {0}), shapetest::Palette(c.code, 1, c.entry)}}}), 0, info));
        EXPECT_EQ(info.base.paletteCount, 1);
        EXPECT_TRUE(dravotest::SameARGB(info.base.palette[0], c.colour)) << dravotest::Describe(info.base.palette[0]);
        EXPECT_EQ(info.base.alphaBits, c.bits[0]);
        EXPECT_EQ(info.base.redBits, c.bits[1]);
        EXPECT_EQ(info.base.greenBits, c.bits[2]);
        EXPECT_EQ(info.base.blueBits, c.bits[3]);
    }
}

TEST(ShapeReader, MipmapLevelsBecomeFrames) {
    // 64 x 64 with six more levels down to 1 x 1.
    Bytes pixels;
    for (int32 side = 64; side >= 1; side /= 2)
        pixels.insert(pixels.end(), size_t(side * side), uint8(side));
    const Bytes file = File({{"abcd", {shapetest::Bitmap(0x7B, 64, 64, pixels, 0, 6 << 12)}}});
    ASSERT_EQ(shapetest::FrameCount(file), 7);
    for (int32 level = 1; level <= 6; ++level) {
        FSHINFO info{};
        ASSERT_TRUE(shapetest::Describe(file, level, info));
        char name[16];
        std::snprintf(name, sizeof name, "abcd_mm%02d", level);
        EXPECT_STREQ(info.base.name, name);
        EXPECT_EQ(info.base.width, 64 >> level);
        EXPECT_EQ(Read(file, level).Index(0, 0), 64 >> level) << "level " << level << " reads its own pixels";
    }
    // Seven levels after a 64-pixel width (or the count 15) mean one level.
    EXPECT_EQ(shapetest::FrameCount(File({{"abcd", {shapetest::Bitmap(0x7B, 64, 64, pixels, 0, 7 << 12)}}})), 1);
    EXPECT_EQ(shapetest::FrameCount(File({{"abcd", {shapetest::Bitmap(0x7B, 64, 64, pixels, 0, 15u << 12)}}})), 1);
}

TEST(ShapeReader, CubeMapsComeInLevelOrder) {
    // Faces of 8 x 8 with four levels, stored face by face; each face's pixels hold its number.
    Bytes pixels;
    for (int32 face = 0; face < 6; ++face)
        for (int32 side = 8; side >= 1; side /= 2)
            pixels.insert(pixels.end(), size_t(side * side), uint8(face * 16 + side));
    const Bytes file = File({{"cube", {shapetest::Bitmap(0x7B, 8, 48, pixels, 0, 3 << 12), shapetest::Metal(4)}}});
    ASSERT_EQ(shapetest::FrameCount(file), 4);
    const int32 sizes[4][2] = {{8, 48}, {4, 24}, {2, 12}, {1, 6}};
    for (int32 level = 0; level < 4; ++level) {
        const Frame f = Read(file, level);
        EXPECT_EQ(f.info.width, sizes[level][0]);
        EXPECT_EQ(f.info.height, sizes[level][1]);
        const int32 side = 8 >> level;
        for (int32 face = 0; face < 6; ++face)
            EXPECT_EQ(f.Index(side - 1, face * side + side - 1), face * 16 + side) << "level " << level << " face " << face;
    }
    FSHINFO info{};
    ASSERT_TRUE(shapetest::Describe(file, 0, info));
    EXPECT_NE(info.base.formatFlags & kShapeFlagCubeMap, 0u);
}

// Directory entries may name one record again and again, each shape keeping its own copy of what
// the record holds; the shapes of a file together stand for no more bytes than the file could
// decode to, so a thousand entries naming one comment of 64 KiB are refused.
TEST(ShapeReader, EntriesNamingOneRecordAreReadWithinWhatTheFileCouldHold) {
    const uint32 length = 64 * 1024;
    Bytes comment = {0x6F, 0, 0, 0, 0, 0, 0, 0};
    gputi(comment.data() + 4, length, 4);
    comment.resize(comment.size() + length, 'c');
    std::string why;
    EXPECT_EQ(shapetest::FrameCount(OneChainNamedOften({comment}, 4), &why), 4) << why;
    EXPECT_EQ(shapetest::FrameCount(OneChainNamedOften({comment}, 1000), &why), 0);
    EXPECT_NE(why.find("FSH: the shapes stand for more bytes than the file could hold"), std::string::npos) << why;

    const Bytes twice = OneChainNamedOften({shapetest::Bitmap(0x7B, 4, 4, Bytes(16, 3))}, 2);
    ASSERT_EQ(shapetest::FrameCount(twice), 2);
    EXPECT_EQ(Read(twice, 1).Index(2, 2), 3);
}

TEST(ShapeReader, DamagedFilesAreReadAsFarAsTheyHoldOrRefused) {
    const Bytes good = File({{"a", {shapetest::Bitmap(0x7B, 2, 1, {1, 2}), shapetest::Name("alpha")}}});
    ASSERT_EQ(shapetest::FrameCount(good), 1);
    std::string why;

    // A chain that comes back to a record it passed is refused.
    Bytes loop = File({{"a", {shapetest::Bitmap(0x7B, 2, 1, {1, 2}), shapetest::Name("alpha"), shapetest::Name("b")}}});
    const uint32 at = shapetest::EntryOffset(loop, 0);
    const uint32 third = at + 32 + 16;
    const int32 back = -int32(third - at - 32); // the third record links back to the second
    loop[third + 1] = uint8(back), loop[third + 2] = uint8(back >> 8), loop[third + 3] = uint8(back >> 16);
    EXPECT_EQ(shapetest::FrameCount(loop, &why), 0);
    EXPECT_NE(why.find("comes back"), std::string::npos) << why;

    // A link past the end keeps what was read.
    Bytes past = good;
    past[at + 1] = 0xF0, past[at + 2] = 0xFF, past[at + 3] = 0x0F;
    EXPECT_EQ(shapetest::FrameCount(past), 1);

    // An entry pointing outside the file is skipped; a directory longer than the file refused.
    Bytes outside = File({{"a", {shapetest::Bitmap(0x7B, 2, 1, {1, 2})}}, {"b", {shapetest::Bitmap(0x7B, 1, 1, {3})}}});
    outside[16 + 12] = 0xFF, outside[16 + 13] = 0xFF;
    EXPECT_EQ(shapetest::FrameCount(outside), 1);
    Bytes directory = good;
    directory[8] = 0xFF, directory[9] = 0xFF;
    EXPECT_EQ(shapetest::FrameCount(directory, &why), 0);
    EXPECT_NE(why.find("directory"), std::string::npos) << why;

    // A bitmap whose pixels (or levels) run past the end of the file is dropped.
    const Bytes cut = File({{"a", {shapetest::Bitmap(0x7D, 64, 64, Bytes(100, 1))}}});
    EXPECT_EQ(shapetest::FrameCount(cut, &why), 0);
    EXPECT_NE(why.find("past the end"), std::string::npos) << why;
    // So is its shape when the bitmap comes after other records, as large bitmaps do: the shape
    // does not turn into a picture of its palette.
    const Bytes cutLast = File({{"a", {shapetest::Name("alpha"), shapetest::Bitmap(0x7D, 64, 64, Bytes(100, 1))}}});
    EXPECT_EQ(shapetest::FrameCount(cutLast, &why), 0);
    EXPECT_NE(why.find("past the end"), std::string::npos) << why;
    const Bytes dxt = File({{"a", {shapetest::Bitmap(0x60, 8, 8, Bytes(24, 1))}}});
    EXPECT_EQ(shapetest::FrameCount(dxt), 0) << "four blocks need 32 bytes";
    EXPECT_EQ(shapetest::FrameCount(Bytes(good.begin(), good.begin() + 12)), 0);

    // A container whose block sizes stop short ends the walk without looping.
    Bytes container = {'F', 'N', 'T', 'F', 8, 0, 0, 0};
    container.insert(container.end(), {'S', 'H', 'P', 'I', 0, 0, 0, 0});
    container.resize(64, 0);
    EXPECT_EQ(shapetest::FrameCount(container), 0);
    Bytes nested = {'S', 'H', 'P', 'I', 32, 0, 0, 0};
    const Bytes bitmap = shapetest::Bitmap(0x7B, 2, 1, {1, 2});
    nested.insert(nested.end(), bitmap.begin(), bitmap.end());
    nested.resize(32, 0);
    Bytes fntf = {'F', 'N', 'T', 'F', 8, 0, 0, 0};
    fntf.insert(fntf.end(), nested.begin(), nested.end());
    fntf.resize(48, 0);
    EXPECT_EQ(shapetest::FrameCount(fntf), 1);

    // A packed bitmap whose code was palettised before it became a DXT stream gives colours.
    const Bytes dxtStream = {0x18, 0xFB, 0, 0, 64, 0, 0, 0, 0x00, 0xF8, 0, 0, 0, 0, 0, 0};
    const Frame packed = Read(File({{"s", {shapetest::Bitmap(0xFB, 4, 4, dxtStream)}}}));
    EXPECT_EQ(packed.info.bitsPerPixel, 32);
    EXPECT_TRUE(dravotest::SameARGB(packed.Colour(3, 3), ARGB{255, 255, 0, 0}));

    // Asking for a frame that is not there.
    cMemoryFile stream(good, cIKWFile::kAccessRead);
    DRAVO_setmodule(kDravoFormatFSH);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(DRAVO_open(&instance, &stream, nullptr, 0), 1);
    EXPECT_EQ(DRAVO_info(instance, 1), nullptr);
    GINFO* info = DRAVO_info(instance, 0);
    ASSERT_NE(info, nullptr);
    Bytes pixels(2);
    // Any negative index is refused, not only -1, and so is one past the last frame.
    for (const int32 frame : {-1, -2, INT32_MIN, 1}) {
        info->frame = frame;
        EXPECT_EQ(DRAVO_read(instance, info, pixels.data(), 2), 0) << frame;
    }
    EXPECT_EQ(DRAVO_info(instance, -2), nullptr);
    gfree(info);
    DRAVO_close(instance);
}

TEST(ShapeReader, HotSpotsUpTo1024PairsAreDescribedAndMoreRefuseTheFrame) {
    const auto withSpots = [](uint32 pairs) {
        Bytes spots(8 + 8 * size_t(pairs), 0);
        spots[0] = 0x7C;
        spots[4] = uint8(pairs), spots[5] = uint8(pairs >> 8);
        for (uint32 i = 0; i < pairs; ++i)
            spots[8 + 8 * i] = uint8(i), spots[12 + 8 * i] = 7;
        return File({{"hot", {shapetest::Bitmap(0x7B, 2, 1, {1, 2}), spots}}});
    };
    FSHINFO info;
    ASSERT_TRUE(shapetest::Describe(withSpots(1024), 0, info));
    EXPECT_EQ(info.base.hotSpotCount, 1024);
    EXPECT_EQ(info.base.hotSpots[1023][0], 255);
    EXPECT_EQ(info.base.hotSpots[1023][1], 7);
    const Bytes tooMany = withSpots(1025);
    ASSERT_EQ(shapetest::FrameCount(tooMany), 1);
    EXPECT_FALSE(shapetest::Describe(tooMany, 0, info));
    EXPECT_NE(std::string(DRAVO_lasterror()).find("1,024"), std::string::npos) << DRAVO_lasterror();
}

TEST(ShapeReader, TheTexturePageValuesReachTheDescription) {
    Bytes page(12, 0);
    page[0] = 0x6B;
    page[4] = 0x23, page[5] = 0x01, page[6] = 0x34, page[8] = 0x56;
    FSHINFO info;
    ASSERT_TRUE(shapetest::Describe(File({{"pg", {shapetest::Bitmap(0x7B, 2, 1, {1, 2}), page}}}), 0, info));
    EXPECT_EQ(info.texturePageWord, 0x0123);
    EXPECT_EQ(info.texturePage6, 0x34);
    EXPECT_EQ(info.texturePage8, 0x56);
    ASSERT_TRUE(shapetest::Describe(File({{"no", {shapetest::Bitmap(0x7B, 2, 1, {1, 2})}}}), 0, info));
    EXPECT_EQ(info.texturePageWord, 0) << "no texture page, no values";
}

// The container form: blocks of a tag and a size; a shape block holds its chain after its head, a
// container block at the offset its word at 28 names; a block of another tag is passed over.
TEST(ShapeReader, ContainerBlocksHoldOneChainEach) {
    const Bytes pixel = {10, 20, 30, 255};
    const auto block = [](const char* tag, uint32 chainAt, const Bytes& chain) {
        Bytes b(chainAt, 0);
        std::memcpy(b.data(), tag, 4);
        b.insert(b.end(), chain.begin(), chain.end());
        const uint32 size = uint32(b.size());
        for (int i = 0; i < 4; ++i)
            b[4 + size_t(i)] = uint8(size >> (8 * i));
        if (std::memcmp(tag, "FNTF", 4) == 0)
            b[28] = uint8(chainAt);
        return b;
    };
    Bytes file = block("FNTF", 40, shapetest::Bitmap(0x7D, 1, 1, pixel));
    const Bytes other = block("JUNK", 8, shapetest::Bitmap(0x7D, 1, 1, {1, 2, 3, 4}));
    const Bytes shape = block("SHPI", 8, shapetest::Bitmap(0x7D, 1, 1, {40, 50, 60, 128}));
    file.insert(file.end(), other.begin(), other.end());
    file.insert(file.end(), shape.begin(), shape.end());
    ASSERT_EQ(shapetest::FrameCount(file), 2);
    const ARGB first = Read(file, 0).Colour(0, 0), second = Read(file, 1).Colour(0, 0);
    const ARGB one = ReadOne(0x7D, pixel), two = ReadOne(0x7D, {40, 50, 60, 128});
    EXPECT_TRUE(dravotest::SameARGB(first, one));
    EXPECT_TRUE(dravotest::SameARGB(second, two));
    // A container block whose chain offset lies outside it holds no shape.
    Bytes stray = file;
    stray[28] = 200;
    EXPECT_EQ(shapetest::FrameCount(stray), 1);
}

TEST(ShapeReader, ProbingKnowsBothMagicsAndNeedsAWholeHeader) {
    const Bytes good = File({{"a", {shapetest::Bitmap(0x7B, 2, 1, {1, 2})}}});
    Bytes container = {'F', 'N', 'T', 'F', 8, 0, 0, 0};
    container.resize(16, 0);
    struct Case {
        const char* name;
        Bytes bytes;
        int32 score;
    };
    const Case cases[] = {{"shape file", good, 100},
                          {"container", container, 98},
                          {"15 bytes", Bytes(good.begin(), good.begin() + 15), 0},
                          {"other", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0}};
    DRAVO_setmodule(kDravoFormatFSH);
    for (const Case& c : cases) {
        cMemoryFile file(c.bytes, cIKWFile::kAccessRead);
        EXPECT_EQ(DRAVO_is(&file), c.score) << c.name;
        EXPECT_EQ(FSH_is(&file), c.score) << c.name << ", through the module's own entry";
    }
    GMODULEDESC* about = FSH_about();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(std::memcmp(about->code, "SHPI", 4), 0);
    gfree(about);
}

// The container form: blocks walked by their sizes, a chain at offset 8 of an "SHPI" block or at
// the offset an "FNTF" block names at 28. A named offset outside its block skips the block, and a
// size below a block's head ends the walk (it could never move on) with what was read kept.
TEST(ShapeReader, ContainerBlocksAreWalkedByTheirSizes) {
    const auto put32 = [](Bytes& b, size_t at, uint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8(v >> (8 * i));
    };
    const auto block = [&](const char* tag, int64 chainAt, const Bytes& chain) {
        Bytes b(chainAt < 0 ? 32 : size_t(chainAt), 0);
        std::memcpy(b.data(), tag, 4);
        b.insert(b.end(), chain.begin(), chain.end());
        put32(b, 4, uint32(b.size()));
        if (tag[0] == 'F')
            put32(b, 28, chainAt < 0 ? 4096 : uint32(chainAt));
        return b;
    };
    const Bytes red = shapetest::Bitmap(0x7D, 1, 1, {1, 2, 3, 4});
    const Bytes green = shapetest::Bitmap(0x7D, 1, 1, {5, 6, 7, 8});
    Bytes file = block("FNTF", 40, red);
    for (const Bytes& b : {block("FNTF", -1, green), block("SHPI", 8, green)})
        file.insert(file.end(), b.begin(), b.end());
    Bytes stuck(8, 0); // a block of size 0
    std::memcpy(stuck.data(), "SHPI", 4);
    file.insert(file.end(), stuck.begin(), stuck.end());
    const Bytes more = block("SHPI", 8, red); // never reached
    file.insert(file.end(), more.begin(), more.end());

    std::string why;
    ASSERT_EQ(shapetest::FrameCount(file, &why), 2) << why;
    const ARGB expected[2] = {{4, 3, 2, 1}, {8, 7, 6, 5}};
    for (int32 frame = 0; frame < 2; ++frame) {
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why, frame)) << why;
        EXPECT_TRUE(dravotest::SameARGB(back.Colour(0, 0), expected[frame])) << frame;
    }
}

TEST(ShapeReader, PackedStreamsThatDoNotHoldWhatTheyClaimAreRefused) {
    // A 4 x 4 bitmap of 8-bit indexes, packed (code bit 7): the stream's own header decides its kind.
    const struct {
        const char* name;
        Bytes stream;
        const char* reason;
    } cases[] = {
        {"REF size past the bitmap", {0x10, 0xFB, 0xFF, 0xFF, 0xFF, 0xFC}, "claims a size"},
        {"REF stream cut short", {0x10, 0xFB, 0x00, 0x00, 0x10}, "malformed"},
        {"DXT blocks past the end", {0x18, 0xFB, 0, 0, 64, 0, 0, 0, 0x00, 0xF8}, "DXT stream runs past"},
        {"YUV length past the end", {'M', 'G', 1, 1, 0x00, 0x10, 0x00, 0x00}, "YUV stream runs past"},
        {"YUV length inside its header", {'M', 'G', 1, 1, 0x00, 0x00, 0x40, 0x00}, "YUV stream runs past"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(shapetest::FrameCount(File({{"p", {shapetest::Bitmap(0xFB, 4, 4, c.stream)}}}), &why), 0) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
    // A REF header claims no more than its bytes can expand to (a copy of 1,028 bytes costs a
    // command of 4): the bitmap's room is made before the stream is decoded, so 256 MiB claimed by a
    // stream of 7 bytes is refused before it is allocated, for every shape of the file.
    {
        std::vector<shapetest::Shape> shapes;
        for (const char* tag : {"a", "b", "c"})
            shapes.push_back({tag, {shapetest::Bitmap(0xFD, 8192, 8192, {0x90, 0xFB, 0x10, 0, 0, 0, 0xFC})}});
        std::string why;
        EXPECT_EQ(shapetest::FrameCount(File(shapes), &why), 0);
        EXPECT_NE(why.find("REF stream is too short for the size it claims"), std::string::npos) << why;
    }
    // A REF stream stands for the bitmap's plain bytes, every mipmap level included: one that holds
    // fewer (only the first level of two, or half of the only one) leaves the rest of the picture
    // missing, and the shape is refused as a plain bitmap short of its bytes is.
    {
        Bytes levels(4 * 4 * 4 + 2 * 2 * 4);
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = uint8(i * 7 + 1);
        const struct {
            const char* name;
            size_t bytes;
            uint32 mipmaps;
        } shortStreams[] = {{"the first of two levels", 64, 1}, {"half of the only level", 32, 0}};
        for (const auto& c : shortStreams) {
            Bytes stream(size_t(REF_encodebound(int64(c.bytes))));
            stream.resize(size_t(REF_encode(stream.data(), levels.data(), int32(c.bytes))));
            std::string why;
            EXPECT_EQ(shapetest::FrameCount(File({{"r", {shapetest::Bitmap(0xFD, 4, 4, stream, 0, c.mipmaps << 12)}}}),
                                            &why),
                      0)
                << c.name;
            EXPECT_NE(why.find("REF stream holds fewer bytes than the bitmap's levels"), std::string::npos) << c.name << ": " << why;
        }
        // The whole of both levels reads, level by level.
        Bytes whole(size_t(REF_encodebound(int64(levels.size()))));
        whole.resize(size_t(REF_encode(whole.data(), levels.data(), int32(levels.size()))));
        const Bytes file = File({{"r", {shapetest::Bitmap(0xFD, 4, 4, whole, 0, 1u << 12)}}});
        ASSERT_EQ(shapetest::FrameCount(file), 2);
        Frame small;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, small, &why, 1)) << why;
        EXPECT_EQ(small.info.width, 2);
        EXPECT_NE(small.At(1, 1).a, 0) << "the second level's pixels are the stream's";
    }
    // A YUV stream whose length fits but whose codes are not a picture is found at once, and fails
    // when read rather than handing back rows it never wrote.
    Bytes noise = {'M', 'G', 1, 1, 0x00, 0x02, 0x00, 0x00};
    noise.resize(32, 0xFF);
    const Bytes file = File({{"p", {shapetest::Bitmap(0xFB, 4, 4, noise)}}});
    ASSERT_EQ(shapetest::FrameCount(file), 1);
    Frame f;
    std::string why;
    EXPECT_FALSE(dravotest::Decode(kDravoFormatFSH, file, f, &why));
    EXPECT_NE(why.find("YUV stream is malformed"), std::string::npos) << why;
}

TEST(ShapeReader, CodesWithTheirOwnMadeUpPalettes) {
    // Without a palette record codes 10, 11 and 12 make their palettes (and channel bits) their way.
    const struct {
        uint8 code;
        int32 index;
        ARGB entry;
        int32 count;
        int32 bits[4]; // alpha, red, green, blue
    } cases[] = {
        {0x10, 15, ARGB{255, 255, 255, 255}, 16, {0, 4, 0, 0}},
        {0x10, 3, ARGB{255, 51, 51, 51}, 16, {0, 4, 0, 0}},
        {0x11, 200, ARGB{255, 200, 200, 200}, 256, {0, 8, 0, 0}},
        {0x12, 0x3A, ARGB{51, 170, 170, 170}, 256, {4, 4, 0, 0}},
        {0x12, 0xF0, ARGB{255, 0, 0, 0}, 256, {4, 4, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << std::hex << int(c.code) << " index " << c.index);
        FSHINFO info{};
        ASSERT_TRUE(shapetest::Describe(File({{"m", {shapetest::Bitmap(c.code, 2, 1, {0, 0})}}}), 0, info));
        EXPECT_EQ(info.base.bitsPerPixel, 8);
        EXPECT_EQ(info.base.paletteCount, c.count);
        EXPECT_TRUE(dravotest::SameARGB(info.base.palette[c.index], c.entry))
            << dravotest::Describe(info.base.palette[c.index]);
        EXPECT_EQ(info.base.alphaBits, c.bits[0]);
        EXPECT_EQ(info.base.redBits, c.bits[1]);
        EXPECT_EQ(info.base.greenBits, c.bits[2]);
        EXPECT_EQ(info.base.blueBits, c.bits[3]);
    }
    // Code 10 keeps its even column in the high nibble.
    EXPECT_EQ(Read(File({{"m", {shapetest::Bitmap(0x10, 2, 1, {0x21})}}})).Index(0, 0), 2);
}

TEST(ShapeReader, DirectCodesDescribeTheirChannelBits) {
    const Bytes dxt3Stream = [] {
        Bytes s = {0x1A, 0xFB, 0, 0, 64, 0, 0, 0};
        s.resize(8 + 16, 0);
        return s;
    }();
    const Bytes dxt1Stream = {0x18, 0xFB, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        uint8 code;
        Bytes pixels;
        int32 bits[4]; // alpha, red, green, blue
    } cases[] = {
        {0x7E, Bytes(64, 0), {1, 5, 5, 5}},   {0x6C, Bytes(64, 0), {0, 2, 8, 2}},
        {0x6D, Bytes(64, 0), {4, 4, 4, 4}},   {0x67, Bytes(64, 0), {0, 6, 5, 5}},
        {0x65, Bytes(64, 0), {8, 8, 0, 0}},   {0x68, Bytes(64, 0), {0, 4, 8, 4}},
        {0x78, Bytes(64, 0), {0, 5, 6, 5}},   {0x66, Bytes(64, 0), {6, 6, 6, 6}},
        {0x6A, Bytes(64, 0), {2, 10, 10, 10}}, {0x7F, Bytes(64, 0), {0, 8, 8, 8}},
        {0x7D, Bytes(64, 0), {8, 8, 8, 8}},   {0x61, Bytes(64, 0), {4, 5, 6, 5}},
        {0x62, Bytes(64, 0), {3, 5, 6, 5}},   {0x60, Bytes(64, 0), {1, 5, 6, 5}},
        {0x1E, Bytes(64, 0), {1, 5, 6, 5}},   {0xFD, dxt3Stream, {4, 5, 6, 5}},
        {0xF8, dxt1Stream, {1, 5, 6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << std::hex << int(c.code));
        FSHINFO info{};
        ASSERT_TRUE(shapetest::Describe(File({{"d", {shapetest::Bitmap(c.code, 2, 2, c.pixels)}}}), 0, info));
        EXPECT_EQ(info.base.bitsPerPixel, 32);
        EXPECT_EQ(info.base.paletteCount, 0);
        EXPECT_EQ(info.base.alphaBits, c.bits[0]);
        EXPECT_EQ(info.base.redBits, c.bits[1]);
        EXPECT_EQ(info.base.greenBits, c.bits[2]);
        EXPECT_EQ(info.base.blueBits, c.bits[3]);
    }
}
