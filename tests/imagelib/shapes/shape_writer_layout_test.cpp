// The bytes a shape file is written as: the header, the directory, the padding that puts each
// shape's pixels on a 16-byte boundary, and each record of a shape with its size and its link to
// the next, in the order bitmap, palette, hot spots, name, comment. Other readers of the format
// walk these links and sizes, so they must come out exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "imagelib/shapes/shape_test_support.h"

namespace {

using dravotest::Frame;
using shapetest::Bytes;

uint32 Word(const Bytes& f, size_t at) {
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32(f[at + 3]) << 24;
}

// The 24-bit link of the record at `at`.
uint32 Link(const Bytes& f, size_t at) {
    return f[at + 1] | f[at + 2] << 8 | f[at + 3] << 16;
}

std::string Text(const Bytes& f, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(f.data()) + at, n);
}

TEST(ShapeWriterLayout, RecordsPaddingAndLinksComeOutByteForByte) {
    // A 4 x 4 picture over four colours, named, with a comment and one hot spot, then two 2 x 2
    // pictures without names.
    Frame tree = dravotest::Pattern8(4, 4, 4);
    std::snprintf(tree.info.name, sizeof tree.info.name, "tree");
    std::snprintf(tree.info.comment, sizeof tree.info.comment, "hi");
    tree.info.hotSpotCount = 1;
    tree.info.hotSpots[0][0] = 3;
    tree.info.hotSpots[0][1] = -2;
    Frame plain = dravotest::Pattern32(2, 2, false);
    plain.info.storedBits = 32;
    const Bytes file = dravotest::EncodeFrames(kDravoFormatFSH, {&tree, &plain, &plain});
    ASSERT_EQ(file.size(), 224u);

    EXPECT_EQ(Text(file, 0, 4), "SHPI");
    EXPECT_EQ(Word(file, 4), file.size());
    EXPECT_EQ(Word(file, 8), 3u);
    EXPECT_EQ(Text(file, 12, 4), "G353");
    // Unnamed frames are tagged with their index.
    EXPECT_EQ(Text(file, 16, 4), "tree");
    EXPECT_EQ(Text(file, 24, 4), "0001");
    EXPECT_EQ(Text(file, 32, 4), "0002");
    EXPECT_EQ(Word(file, 20), 48u);
    EXPECT_EQ(Word(file, 28), 160u);
    EXPECT_EQ(Word(file, 36), 192u);
    // The directory ends at 40: eight bytes of padding put the first bitmap's pixels at 64.
    EXPECT_EQ(Text(file, 40, 8), "Kelmarov");

    // Bitmap: 16 bytes of header and 16 of indexes, linked to the palette right behind it.
    const size_t bitmap = 48;
    EXPECT_EQ(file[bitmap], 0x7B);
    EXPECT_EQ(Link(file, bitmap), 32u);
    EXPECT_EQ(file[bitmap + 4], 4);
    EXPECT_EQ(file[bitmap + 6], 4);
    for (int32 i = 0; i < 16; ++i)
        EXPECT_EQ(file[bitmap + 16 + i], tree.pixels[i]) << i;

    // Palette: code, count, 1, count, first index 0, no flags; red, green, blue per entry; 16 + 12
    // bytes rounded up to 32.
    const size_t palette = bitmap + 32;
    EXPECT_EQ(file[palette], 0x24);
    EXPECT_EQ(Link(file, palette), 32u);
    const Bytes head(file.begin() + palette + 4, file.begin() + palette + 16);
    EXPECT_EQ(head, (Bytes{4, 0, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
    for (int32 i = 0; i < 4; ++i) {
        const ARGB& c = tree.info.palette[i];
        EXPECT_EQ(Bytes(file.begin() + palette + 16 + i * 3, file.begin() + palette + 19 + i * 3),
                  (Bytes{c.r, c.g, c.b}))
            << "entry " << i;
    }

    // Hot spots: the pair count and the pairs, 8 + 8 bytes rounded up to 16.
    const size_t hotSpots = palette + 32;
    EXPECT_EQ(file[hotSpots], 0x7C);
    EXPECT_EQ(Link(file, hotSpots), 16u);
    EXPECT_EQ(Word(file, hotSpots + 4), 1u);
    EXPECT_EQ(Word(file, hotSpots + 8), 3u);
    EXPECT_EQ(Word(file, hotSpots + 12), uint32(-2));

    // Name: the text from offset 4 with its zero; (4 + 20) & ~15 bytes.
    const size_t name = hotSpots + 16;
    EXPECT_EQ(file[name], 0x70);
    EXPECT_EQ(Link(file, name), 16u);
    EXPECT_EQ(Text(file, name + 4, 5), std::string("tree\0", 5));

    // Comment, the last record of the shape: its length with the zero at 4, the text at 8.
    const size_t comment = name + 16;
    EXPECT_EQ(file[comment], 0x6F);
    EXPECT_EQ(Link(file, comment), 0u);
    EXPECT_EQ(Word(file, comment + 4), 3u);
    EXPECT_EQ(Text(file, comment + 8, 3), std::string("hi\0", 3));

    // The next shape starts where the comment's 16 bytes end: its pixels at 176 need no padding.
    ASSERT_EQ(comment + 16, 160u);
    for (const size_t at : {size_t(160), size_t(192)}) {
        EXPECT_EQ(file[at], 0x7D);
        EXPECT_EQ(Link(file, at), 0u) << "a shape of a bitmap alone";
        EXPECT_EQ(file[at + 4], 2);
        EXPECT_EQ(Bytes(file.begin() + at + 16, file.begin() + at + 20), (Bytes{plain.pixels[3], plain.pixels[2], plain.pixels[1], plain.pixels[0]}))
            << "blue, green, red, alpha";
    }
}

// One pixel packed by each code's rule: narrowed channels rounded as (c x max + 128) / 255, a
// nonzero alpha never packed to 0, 5-6-5 and 6-5-5 words clear below alpha 63 and an opaque black
// word kept apart from the clear one, the intensity taken from red.
TEST(ShapeWriterLayout, EachPixelIsPackedByItsCodesRule) {
    struct Case {
        const char* name;
        int32 storedBits, a, r, g, b;
        uint32 flags;
        ARGB pixel;
        uint8 code;
        Bytes packed;
    };
    const Case cases[] = {
        {"4-4-4-4", 16, 4, 4, 4, 4, 0, ARGB{5, 8, 9, 255}, 0x6D, {0x1F, 0x10}},
        {"6-6-6-6", 24, 6, 6, 6, 6, kShapeFlagExtended, ARGB{3, 2, 3, 255}, 0x66, {0x7F, 0x00, 0x04}},
        {"2-10-10-10", 32, 2, 10, 10, 10, kShapeFlagExtended, ARGB{43, 1, 0, 255}, 0x6A, {0xFF, 0x03, 0x40, 0x40}},
        {"5-6-5 nearly clear", 16, 0, 5, 6, 5, 0, ARGB{62, 255, 255, 255}, 0x78, {0, 0}},
        {"5-6-5 opaque black", 16, 0, 5, 6, 5, 0, ARGB{255, 7, 3, 7}, 0x78, {1, 0}},
        {"6-5-5 nearly clear", 16, 0, 6, 5, 5, 0, ARGB{62, 255, 255, 255}, 0x67, {0, 0}},
        {"1-5-5-5", 15, 1, 5, 5, 5, 0, ARGB{0x80, 0xF8, 0x07, 0x08}, 0x7E, {0x01, 0xFC}},
        {"intensity and alpha", 16, 8, 8, 0, 0, 0, ARGB{0x40, 0x90, 0x10, 0x20}, 0x65, {0x90, 0x40}},
        {"alpha only", 8, 8, 0, 0, 0, 0, ARGB{0x40, 0x90, 0x10, 0x20}, 0x64, {0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        f.info = dravotest::MakeInfo(1, 1, 32, c.a);
        f.info.storedBits = c.storedBits;
        f.info.redBits = c.r;
        f.info.greenBits = c.g;
        f.info.blueBits = c.b;
        f.info.formatFlags = c.flags;
        f.rowBytes = 4;
        f.pixels.resize(4);
        std::memcpy(f.pixels.data(), &c.pixel, 4);
        std::string why;
        const Bytes file = dravotest::Encode(kDravoFormatFSH, f, &why);
        ASSERT_FALSE(file.empty()) << why;
        const uint32 at = shapetest::EntryOffset(file, 0);
        EXPECT_EQ(file[at], c.code);
        EXPECT_EQ(Bytes(file.begin() + at + 16, file.begin() + at + 16 + c.packed.size()), c.packed);
    }
}

} // namespace
