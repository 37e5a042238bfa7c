// The BMP module: every writer form read back exactly, files of other layouts built byte by byte,
// and damaged headers and pixel data refused with a reason.
#include <gtest/gtest.h>

#include "imagelib/dravo_test_support.h"
#include "imagelib/formats/dravo_bmp.h"

namespace {

using dravotest::Frame;
using dravotest::Put16;
using dravotest::Put32;

// A bitmap file with a 40-byte (or other) info header built by hand.
struct BmpSpec {
    int32 headerSize = 40;
    int32 width = 0;
    int32 height = 0;
    uint32 bits = 8;
    uint32 compression = 0;
    uint32 colorsUsed = 0;
    std::vector<uint8> palette; // entries as stored
    std::vector<uint8> pixels;
    uint32 dataOffset = kJNInvalidSize; // kJNInvalidSize: right after the palette
    std::vector<uint8> masks;           // written after a 40-byte header
    std::vector<uint32> headerMasks;    // red, green, blue (and alpha) inside a longer header
};

std::vector<uint8> BuildBmp(const BmpSpec& s) {
    std::vector<uint8> v{'B', 'M'};
    const uint32 offset = s.dataOffset != kJNInvalidSize
                              ? s.dataOffset
                              : uint32(14 + s.headerSize + s.masks.size() + s.palette.size());
    Put32(v, uint32(14 + s.headerSize + s.masks.size() + s.palette.size() + s.pixels.size()));
    Put32(v, 0);
    Put32(v, offset);
    Put32(v, uint32(s.headerSize));
    if (s.headerSize == 12) {
        Put16(v, uint32(s.width));
        Put16(v, uint32(s.height));
        Put16(v, 1);
        Put16(v, s.bits);
    } else {
        Put32(v, uint32(s.width));
        Put32(v, uint32(s.height));
        Put16(v, 1);
        Put16(v, s.bits);
        Put32(v, s.compression);
        Put32(v, uint32(s.pixels.size()));
        Put32(v, 2835);
        Put32(v, 2835);
        Put32(v, s.colorsUsed);
        Put32(v, 0);
        for (const uint32 mask : s.headerMasks)
            Put32(v, mask);
        v.resize(14 + size_t(s.headerSize), 0);
    }
    v.insert(v.end(), s.masks.begin(), s.masks.end());
    v.insert(v.end(), s.palette.begin(), s.palette.end());
    v.insert(v.end(), s.pixels.begin(), s.pixels.end());
    return v;
}

std::vector<uint8> GreyPalette(int32 count, int32 entryBytes = 4, uint8 fourth = 0) {
    std::vector<uint8> p;
    for (int32 i = 0; i < count; ++i) {
        const uint8 level = uint8(i * 255 / (count - 1));
        p.insert(p.end(), {level, level, level});
        if (entryBytes == 4)
            p.push_back(fourth);
    }
    return p;
}

// Channel values a 5- or 6-bit field gives back exactly.
uint8 Exact(uint32 value, int32 bits) {
    const uint32 max = (1u << bits) - 1;
    const uint32 k = (value * max + 127) / 255;
    return uint8((k * 255 + (1u << (bits - 1))) / max);
}

Frame Quantised16(int32 width, int32 height, int32 r, int32 g, int32 b, bool alpha) {
    Frame f = dravotest::Pattern32(width, height, alpha);
    f.info.redBits = r;
    f.info.greenBits = g;
    f.info.blueBits = b;
    f.info.alphaBits = alpha ? 1 : 0;
    for (size_t i = 0; i < f.pixels.size(); i += 4) {
        f.pixels[i] = alpha ? ((f.pixels[i] & 0x80) ? 255 : 0) : 255;
        f.pixels[i + 1] = Exact(f.pixels[i + 1], r);
        f.pixels[i + 2] = Exact(f.pixels[i + 2], g);
        f.pixels[i + 3] = Exact(f.pixels[i + 3], b);
    }
    return f;
}

struct RoundTrip {
    const char* name;
    Frame frame;
    uint32 variant;
    uint32 fileBits;       // the bit count the file must carry
    uint32 compression;
    uint32 headerSize;
};

TEST(DravoBMPTest, EveryWrittenFormReadsBackExactly) {
    Frame rle = dravotest::Pattern8(37, 11, 200);
    rle.info.packing = 1;
    Frame four = dravotest::Pattern8(13, 5, 16);
    four.info.storedBits = 4;
    Frame one = dravotest::Pattern8(13, 3, 2);
    one.info.storedBits = 1;
    Frame v4Colour = dravotest::Pattern32(7, 5, false);
    Frame tooFewBits = dravotest::Pattern8(11, 3, 16);
    tooFewBits.info.storedBits = 1; // 16 colours need 4 bits
    Frame noChannelSizes = dravotest::Pattern32(4, 3, false);
    noChannelSizes.info.redBits = noChannelSizes.info.greenBits = noChannelSizes.info.blueBits = 0;
    std::vector<RoundTrip> cases;
    cases.push_back({"24-bit", dravotest::Pattern32(5, 4, false), 0, 24, 0, 40});
    cases.push_back({"32-bit with alpha, plain header asked", dravotest::Pattern32(6, 3, true), 0, 32, 3, 108});
    cases.push_back({"32-bit with alpha, V4", dravotest::Pattern32(3, 7, true), 2, 32, 3, 108});
    cases.push_back({"24-bit, V4", v4Colour, 2, 24, 0, 108});
    cases.push_back({"8-bit", dravotest::Pattern8(9, 6, 256), 0, 8, 0, 40});
    cases.push_back({"8-bit with palette alpha", dravotest::Pattern8(4, 4, 40, true), 0, 8, 0, 40});
    cases.push_back({"8-bit RLE8", rle, 0, 8, 1, 40});
    cases.push_back({"4-bit", four, 0, 4, 0, 40});
    cases.push_back({"1-bit", one, 0, 1, 0, 40});
    cases.push_back({"555, V4", Quantised16(9, 4, 5, 5, 5, false), 2, 16, 3, 108});
    cases.push_back({"565, V4", Quantised16(9, 4, 5, 6, 5, false), 2, 16, 3, 108});
    cases.push_back({"565, masks", Quantised16(10, 3, 5, 6, 5, false), 3, 16, 3, 40});
    cases.push_back({"3-3-2, masks", Quantised16(5, 3, 3, 3, 2, false), 3, 16, 3, 40});
    cases.push_back({"1555, plain header", Quantised16(6, 2, 5, 5, 5, true), 0, 32, 3, 108});
    cases.push_back({"555, plain header", Quantised16(7, 3, 5, 5, 5, false), 0, 16, 0, 40});
    cases.push_back({"24-bit, masks: words of 32 bits", dravotest::Pattern32(5, 2, false), 3, 32, 3, 40});
    cases.push_back({"16 colours asked in 1 bit", tooFewBits, 0, 4, 0, 40});
    cases.push_back({"colour without channel sizes", noChannelSizes, 0, 24, 0, 40});
    for (RoundTrip& c : cases) {
        c.frame.info.formatFlags = c.variant;
        std::string why;
        const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatBMP, c.frame, &why);
        ASSERT_FALSE(bytes.empty()) << c.name << ": " << why;
        EXPECT_EQ(load_le32(&bytes[14]), c.headerSize) << c.name;
        EXPECT_EQ(load_le16(&bytes[28]), c.fileBits) << c.name;
        EXPECT_EQ(load_le32(&bytes[30]), c.compression) << c.name;
        EXPECT_EQ(load_le32(&bytes[2]), bytes.size()) << c.name << ": the file size field";
        EXPECT_EQ(load_le32(&bytes[10]) + load_le32(&bytes[34]), bytes.size()) << c.name << ": the image size";
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, bytes, back, &why)) << c.name << ": " << why;
        EXPECT_EQ(back.info.bitsPerPixel, c.frame.info.bitsPerPixel) << c.name;
        EXPECT_EQ(dravotest::FirstDifference(back, c.frame), "") << c.name;
        EXPECT_EQ(back.info.alphaBits > 0, c.frame.info.alphaBits > 0) << c.name;
        if (c.frame.info.bitsPerPixel == 8)
            for (int32 x = 0; x < c.frame.info.width; ++x)
                EXPECT_EQ(back.Index(x, 0), c.frame.Index(x, 0)) << c.name;
    }
}

TEST(DravoBMPTest, RunLengthRowsFollowTheEncodingRules) {
    uint8 out[1024];
    std::vector<uint8> row(300, 7);
    int32 n = BMPencoderle8(row.data(), 300, out);
    EXPECT_EQ(std::vector<uint8>(out, out + n), (std::vector<uint8>{255, 7, 45, 7, 0, 0}));

    const uint8 mixed[] = {1, 2, 3, 4, 5, 6, 9, 9, 9, 9};
    n = BMPencoderle8(mixed, 10, out);
    EXPECT_EQ(std::vector<uint8>(out, out + n), (std::vector<uint8>{0, 10, 1, 2, 3, 4, 5, 6, 9, 9, 9, 9, 0, 0}))
        << "a run of four at the end is taken into the absolute run";

    const uint8 split[] = {1, 2, 3, 4, 9, 9, 9, 9, 9, 9, 9, 9, 5, 6};
    n = BMPencoderle8(split, 14, out);
    EXPECT_EQ(std::vector<uint8>(out, out + n), (std::vector<uint8>{0, 4, 1, 2, 3, 4, 8, 9, 1, 5, 1, 6, 0, 0}))
        << "a run of more than four ends the absolute run; two pixels left are runs of one";

    const uint8 odd[] = {1, 2, 3};
    n = BMPencoderle8(odd, 3, out);
    EXPECT_EQ(std::vector<uint8>(out, out + n), (std::vector<uint8>{0, 3, 1, 2, 3, 0, 0, 0}))
        << "an odd absolute run is padded to a 16-bit boundary";
}

TEST(DravoBMPTest, FilesOfOtherLayoutsDecode) {
    // A top-down 24-bit file (negative height): the first stored row is the top row.
    BmpSpec topDown{.width = 2, .height = -2, .bits = 24};
    topDown.pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(topDown), f, &why)) << why;
    EXPECT_EQ(f.info.height, 2);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FFFF0000");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "FF00FF00");
    EXPECT_EQ(dravotest::Describe(f.At(0, 1)), "FF0000FF");

    // OS/2 header, three-byte palette entries, bottom-up.
    BmpSpec os2{.headerSize = 12, .width = 3, .height = 2, .bits = 8};
    os2.palette = GreyPalette(256, 3);
    os2.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(os2), f, &why)) << why;
    EXPECT_EQ(f.info.formatFlags, kDravoBMPVariantOS2);
    EXPECT_EQ(f.Index(0, 1), 1);
    EXPECT_EQ(f.Index(2, 0), 6);
    EXPECT_EQ(f.info.palette[255].r, 255);

    // 16 bits without masks are 5-5-5; palette fourth bytes all 0 mean opaque; offset 0 is computed.
    BmpSpec rgb555{.width = 2, .height = 1, .bits = 16, .dataOffset = 0};
    rgb555.pixels = {0x00, 0x7C, 0x1F, 0x00};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(rgb555), f, &why)) << why;
    EXPECT_EQ(f.info.storedBits, 15);
    EXPECT_EQ(f.info.redBits, 5);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FFFF0000");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "FF0000FF");

    BmpSpec zeroFourth{.width = 1, .height = 1, .bits = 8, .colorsUsed = 2, .dataOffset = 0};
    zeroFourth.palette = GreyPalette(2, 4, 0);
    zeroFourth.pixels = {1, 0, 0, 0};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(zeroFourth), f, &why)) << why;
    EXPECT_EQ(f.info.alphaBits, 0);
    EXPECT_EQ(f.info.paletteCount, 2);
    EXPECT_EQ(dravotest::Describe(f.Colour(0, 0)), "FFFFFFFF");

    // Fourth bytes all 255 are opaque as well; mixed ones are the entries' alphas. The palette
    // holds 256 entries however many the header counts, and the pixels still come from the offset.
    BmpSpec opaque{.width = 1, .height = 1, .bits = 8, .colorsUsed = 300};
    opaque.palette = GreyPalette(300, 4, 255);
    opaque.pixels = {5, 0, 0, 0};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(opaque), f, &why)) << why;
    EXPECT_EQ(f.info.paletteCount, 256);
    EXPECT_EQ(f.info.alphaBits, 0);
    EXPECT_EQ(f.Index(0, 0), 5);
    EXPECT_NEAR(f.info.dotsPerInch, 72.0, 0.05) << "2835 pixels a metre";
    BmpSpec mixed{.width = 1, .height = 1, .bits = 1, .colorsUsed = 2};
    mixed.palette = {1, 2, 3, 255, 4, 5, 6, 128};
    mixed.pixels = {0x80, 0, 0, 0};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(mixed), f, &why)) << why;
    EXPECT_EQ(f.info.alphaBits, 8);
    EXPECT_EQ(f.info.storedBits, 1);
    EXPECT_EQ(dravotest::Describe(f.Colour(0, 0)), "80060504");

    // 32 bits with bit-field masks after a 40-byte header, blue-green-red-alpha scrambled.
    BmpSpec masked{.width = 1, .height = 1, .bits = 32, .compression = 3};
    masked.masks = {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00};
    masked.pixels = {0x11, 0x22, 0x33, 0x44};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(masked), f, &why)) << why;
    EXPECT_EQ(f.info.formatFlags, kDravoBMPVariantMasks);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FF443322");
}

TEST(DravoBMPTest, PlainAndMaskedDeepPixelsDecode) {
    // 32 bits without masks: blue, green, red and an ignored fourth byte; the pixels are opaque.
    BmpSpec plain{.width = 2, .height = 1, .bits = 32};
    plain.pixels = {0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0x80};
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(plain), f, &why)) << why;
    EXPECT_EQ(f.info.formatFlags, kDravoBMPVariantPlain);
    EXPECT_EQ(f.info.storedBits, 32);
    EXPECT_EQ(f.info.alphaBits, 0);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FF332211");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "FF665544");

    // 16-bit 5-6-5 fields; a 32-bit file whose green mask is empty has no green.
    BmpSpec rgb565{.width = 2, .height = 1, .bits = 16, .compression = 3};
    rgb565.masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    rgb565.pixels = {0xE0, 0x07, 0x1F, 0xF8};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(rgb565), f, &why)) << why;
    EXPECT_EQ(f.info.greenBits, 6);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FF00FF00");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "FFFF00FF");
    BmpSpec noGreen{.width = 1, .height = 1, .bits = 32, .compression = 3};
    noGreen.masks = {0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0};
    noGreen.pixels = {0x40, 0x50, 0x60, 0x70};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(noGreen), f, &why)) << why;
    EXPECT_EQ(f.info.greenBits, 0);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FF600040");

    // Fields of one bit: a set bit is full intensity, as it is for a one-bit alpha field.
    BmpSpec oneBit{.width = 3, .height = 1, .bits = 16, .compression = 3};
    oneBit.masks = {0x04, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0};
    oneBit.pixels = {0x07, 0x00, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(oneBit), f, &why)) << why;
    EXPECT_EQ(f.info.redBits, 1);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FFFFFFFF");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "FFFF00FF");
    EXPECT_EQ(dravotest::Describe(f.At(2, 0)), "FF00FF00");
}

// Bit-field masks in the longer headers (V4 and V5) and after the short one: any contiguous masks
// that do not overlap place the channels, alpha included where a mask gives it; a V4 or V5 file of
// plain 32-bit pixels takes its alpha from the header's alpha mask.
TEST(DravoBMPTest, BitFieldMasksPlaceTheChannelsWhereverTheySay) {
    struct Case {
        const char* name;
        int32 headerSize;
        uint32 bits;
        uint32 compression;
        std::vector<uint32> masks; // red, green, blue, alpha
        std::vector<uint8> pixels; // two pixels
        const char* first;
        const char* second;
        int32 alphaBits, redBits, greenBits;
    };
    const Case cases[] = {
        {"V4 5-6-5", 108, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, {0xE0, 0x07, 0x1F, 0xF8}, "FF00FF00", "FFFF00FF", 0, 5, 6},
        {"V5 4-4-4-4", 124, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x0F, 0x8F, 0xF0, 0x00}, "88FF00FF", "0000FF00", 4, 4, 4},
        {"V5 1-5-5-5", 124, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x00, 0xFC, 0x1F, 0x00}, "FFFF0000", "000000FF", 1, 5, 5},
        {"V5 ARGB", 124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 0x40, 4, 5, 6, 0}, "40030201", "00060504", 8, 8, 8},
        {"V5 XRGB", 124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}, {1, 2, 3, 0x40, 4, 5, 6, 0}, "FF030201", "FF060504", 0, 8, 8},
        {"V4 RGBA", 108, 32, 3, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, {0x40, 3, 2, 1, 0, 6, 5, 4}, "40010203", "00040506", 8, 8, 8},
        {"V4 10-10-10-2", 108, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, {0xFF, 0x03, 0, 0x40, 0, 0, 0xF0, 0xBF}, "550000FF", "AAFF0000", 2, 10, 10},
        {"V5 plain ARGB", 124, 32, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 0x40, 4, 5, 6, 0}, "40030201", "00060504", 8, 8, 8},
        {"V5 plain XRGB", 124, 32, 0, {0, 0, 0, 0}, {1, 2, 3, 0x40, 4, 5, 6, 0}, "FF030201", "FF060504", 0, 8, 8},
        // An alpha mask over a fourth byte never filled: opaque, as a palette of zero alpha is.
        {"V5 plain ARGB, alpha all 0", 124, 32, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 0, 4, 5, 6, 0}, "FF030201", "FF060504", 0, 8, 8},
        {"V4 plain ARGB, alpha all 0", 108, 32, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 0, 4, 5, 6, 0}, "FF030201", "FF060504", 0, 8, 8},
        // Alpha the masks name outright (as the writer stores a picture with alpha) stays as read.
        {"V5 ARGB, alpha all 0", 124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 0, 4, 5, 6, 0}, "00030201", "00060504", 8, 8, 8},
        {"V3 header with alpha", 56, 32, 3, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}, {0x40, 1, 2, 3, 0, 4, 5, 6}, "40010203", "00040506", 8, 8, 8},
        {"alpha fields after a short header", 40, 16, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x0F, 0x8F, 0xF0, 0x00}, "88FF00FF", "0000FF00", 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec spec{.headerSize = c.headerSize, .width = 2, .height = 1, .bits = c.bits, .compression = c.compression};
        if (c.headerSize == 40) {
            for (const uint32 mask : c.masks)
                Put32(spec.masks, mask);
        } else {
            spec.headerMasks = c.masks;
        }
        spec.pixels = c.pixels;
        Frame f;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(spec), f, &why)) << why;
        EXPECT_EQ(dravotest::Describe(f.At(0, 0)), c.first);
        EXPECT_EQ(dravotest::Describe(f.At(1, 0)), c.second);
        EXPECT_EQ(f.info.alphaBits, c.alphaBits);
        EXPECT_EQ(f.info.redBits, c.redBits);
        EXPECT_EQ(f.info.greenBits, c.greenBits);
    }
}

// The zero-alpha rule of plain 32-bit pixels looks at the whole picture: one pixel with alpha in
// any row keeps every pixel's alpha as read, the clear ones transparent.
TEST(DravoBMPTest, PlainPixelsWithAlphaInOneRowKeepTheirAlphaEverywhere) {
    BmpSpec spec{.headerSize = 124, .width = 2, .height = 2, .bits = 32, .compression = 0};
    spec.headerMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    // Stored bottom row first: the bottom row has no alpha, the top row's second pixel has.
    spec.pixels = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0x80};
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(spec), f, &why)) << why;
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "00090807");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "800C0B0A");
    EXPECT_EQ(dravotest::Describe(f.At(0, 1)), "00030201");
    EXPECT_EQ(dravotest::Describe(f.At(1, 1)), "00060504");
    EXPECT_EQ(f.info.alphaBits, 8);
}

// Masks no picture can be read by are refused, with the reason: masks that overlap, a mask whose
// bits are not one run, a colour mask past the pixel's bits, no colour mask at all.
TEST(DravoBMPTest, NonsenseBitFieldMasksAreRefusedWithAReason) {
    struct Case {
        const char* name;
        int32 headerSize;
        uint32 bits;
        std::vector<uint32> masks; // red, green, blue, alpha
        const char* reason;
    };
    const Case cases[] = {
        {"red over green", 40, 16, {0xFF00, 0x0FF0, 0x000F}, "overlap"},
        {"alpha over red", 108, 32, {0xFF0000, 0xFF00, 0xFF, 0xFFFF0000}, "overlap"},
        {"one mask for every channel", 124, 32, {0xFF, 0xFF, 0xFF, 0}, "overlap"},
        {"red in two pieces", 40, 32, {0xF00F0000, 0xFF00, 0xFF}, "one run"},
        {"alpha in two pieces", 108, 32, {0xFF0000, 0xFF00, 0xFF, 0x81000000}, "one run"},
        {"red past 16 bits", 108, 16, {0x1F800, 0x07E0, 0x001F, 0}, "16 bits"},
        {"no colour mask", 40, 32, {0, 0, 0}, "no colour"},
        {"no colour mask, only alpha", 124, 16, {0, 0, 0, 0xF000}, "no colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec spec{.headerSize = c.headerSize, .width = 1, .height = 1, .bits = c.bits, .compression = 3};
        if (c.headerSize == 40) {
            for (const uint32 mask : c.masks)
                Put32(spec.masks, mask);
        } else {
            spec.headerMasks = c.masks;
        }
        spec.pixels.assign(4, 0x55);
        Frame f;
        std::string why;
        EXPECT_FALSE(dravotest::Decode(kDravoFormatBMP, BuildBmp(spec), f, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(DravoBMPTest, RunLengthFilesWithEscapesDecode) {
    // RLE8, 4 x 3: a run, end of line; a delta of (2, 1); an absolute run of 3 at the end.
    BmpSpec rle8{.width = 4, .height = 3, .bits = 8, .compression = 1, .colorsUsed = 8};
    rle8.palette = GreyPalette(8);
    rle8.pixels = {4, 5, 0, 0, 0, 2, 2, 1, 0, 3, 1, 2, 3, 0, 0, 1};
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(rle8), f, &why)) << why;
    EXPECT_EQ(f.info.packing, 1);
    const uint8 expected[3][4] = {{0, 0, 1, 2}, {0, 0, 0, 0}, {5, 5, 5, 5}}; // top row first
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 4; ++x)
            EXPECT_EQ(f.Index(x, y), expected[y][x]) << x << ", " << y;

    // RLE4: a run alternates the nibbles; an absolute run of 5 nibbles takes 4 bytes.
    BmpSpec rle4{.width = 8, .height = 1, .bits = 4, .compression = 2, .colorsUsed = 16};
    rle4.palette = GreyPalette(16);
    rle4.pixels = {3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0x00, 0, 1};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(rle4), f, &why)) << why;
    const uint8 nibbles[8] = {1, 2, 1, 3, 4, 5, 6, 7};
    for (int32 x = 0; x < 8; ++x)
        EXPECT_EQ(f.Index(x, 0), nibbles[x]) << x;

    // An absolute run of 255 pixels in a 2-pixel image is cut at the row's end.
    BmpSpec wide{.width = 2, .height = 1, .bits = 8, .compression = 1, .colorsUsed = 2};
    wide.palette = GreyPalette(2);
    wide.pixels = {0, 255};
    wide.pixels.resize(2 + 256, 1);
    wide.pixels.insert(wide.pixels.end(), {0, 1});
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(wide), f, &why)) << why;
    EXPECT_EQ(f.Index(1, 0), 1);
}

// Run-length coding of 24-bit and 1-bit rows: a run repeats a blue, green, red colour or the
// value's bits from the most significant; an absolute run is padded to 16 bits.
TEST(DravoBMPTest, RunLengthRowsOf24And1BitsDecode) {
    BmpSpec rgb{.width = 5, .height = 1, .bits = 24, .compression = 1};
    rgb.pixels = {2, 1, 2, 3, 0, 3, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 1};
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(rgb), f, &why)) << why;
    ASSERT_EQ(f.info.bitsPerPixel, 32);
    const char* colours[5] = {"FF030201", "FF030201", "FF1E140A", "FF3C3228", "FF5A5046"};
    for (int32 x = 0; x < 5; ++x)
        EXPECT_EQ(dravotest::Describe(f.At(x, 0)), colours[x]) << x;

    BmpSpec bits{.width = 12, .height = 1, .bits = 1, .compression = 1, .colorsUsed = 2};
    bits.palette = GreyPalette(2);
    bits.pixels = {4, 0xA0, 0, 8, 0xCA, 0, 0, 1};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatBMP, BuildBmp(bits), f, &why)) << why;
    const uint8 indexes[12] = {1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0};
    for (int32 x = 0; x < 12; ++x)
        EXPECT_EQ(f.Index(x, 0), indexes[x]) << x;
}

TEST(DravoBMPTest, DamagedFilesAreRefusedWithAReason) {
    struct Damage {
        const char* name;
        std::vector<uint8> bytes;
        const char* reason;
    };
    BmpSpec base{.width = 4, .height = 4, .bits = 24};
    base.pixels.assign(48, 0x80);
    std::vector<Damage> cases;
    cases.push_back({"not a bitmap", {'P', 'K', 3, 4}, "BM"});
    std::vector<uint8> big = BuildBmp(base);
    big[14] = 200;
    cases.push_back({"info header of 200 bytes", big, "header size"});
    for (const uint8 size : {0, 4, 11, 13}) { // below the smallest known header, or between 12 and 16
        std::vector<uint8> small = BuildBmp(base);
        small[14] = size;
        cases.push_back({"an info header too small", small, "header size"});
    }
    BmpSpec wide = base;
    wide.width = 20000;
    cases.push_back({"20000 pixels wide", BuildBmp(wide), "16384 pixels a side"});
    BmpSpec huge = base;
    huge.width = 16384;
    huge.height = 16384;
    cases.push_back({"16384 x 16384", BuildBmp(huge), "256 MiB"});
    BmpSpec odd = base;
    odd.bits = 7;
    cases.push_back({"7 bits per pixel", BuildBmp(odd), "bits per pixel"});
    std::vector<uint8> cut = BuildBmp(base);
    cut.resize(cut.size() - 20);
    cases.push_back({"pixel data cut short", cut, "ends early"});
    BmpSpec minHeight = base;
    minHeight.height = INT32_MIN;
    cases.push_back({"height INT32_MIN", BuildBmp(minHeight), "height"});
    BmpSpec jpeg = base;
    jpeg.compression = 4;
    jpeg.bits = 0;
    cases.push_back({"embedded JPEG", BuildBmp(jpeg), "compression"});
    BmpSpec runs{.width = 4, .height = 4, .bits = 8, .compression = 1, .colorsUsed = 2};
    runs.palette = GreyPalette(2);
    runs.pixels = {4, 1, 0, 0, 4, 1};
    cases.push_back({"run-length data without an end", BuildBmp(runs), "ends early"});
    BmpSpec deepRuns = base;
    deepRuns.bits = 16;
    deepRuns.compression = 1;
    cases.push_back({"run-length coded 16-bit pixels", BuildBmp(deepRuns), "run-length"});
    BmpSpec fields24 = base;
    fields24.compression = 3;
    fields24.masks.assign(12, 0xFF);
    cases.push_back({"bit fields of 24-bit pixels", BuildBmp(fields24), "16 or 32"});
    BmpSpec noWidth = base;
    noWidth.width = 0;
    cases.push_back({"no width", BuildBmp(noWidth), "width"});
    BmpSpec shortPalette{.width = 1, .height = 1, .bits = 8, .colorsUsed = 16};
    shortPalette.palette = GreyPalette(4);
    std::vector<uint8> cutPalette = BuildBmp(shortPalette);
    cases.push_back({"palette cut short", cutPalette, "palette"});
    std::vector<uint8> cutMasks = BuildBmp(BmpSpec{.width = 1, .height = 1, .bits = 32, .compression = 3});
    cases.push_back({"masks cut short", cutMasks, "masks"});
    for (const Damage& c : cases) {
        Frame f;
        std::string why;
        EXPECT_FALSE(dravotest::Decode(kDravoFormatBMP, c.bytes, f, &why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
}

TEST(DravoBMPTest, ProbingAndOpeningLookAtTheHeader) {
    const std::vector<uint8> bmp = dravotest::Encode(kDravoFormatBMP, dravotest::Pattern32(2, 2, false));
    cMemoryFile good(bmp, cIKWFile::kAccessRead);
    cMemoryFile other(std::vector<uint8>{'G', 'I', 'F', '8', '9', 'a'}, cIKWFile::kAccessRead);
    DRAVO_setmodule(kDravoFormatBMP);
    EXPECT_EQ(DRAVO_is(&good), 100);
    EXPECT_EQ(DRAVO_is(&other), 0);
    GINSTANCE* instance = nullptr;
    EXPECT_EQ(DRAVO_open(&instance, &other, nullptr, 1), 0) << "a file that is not a bitmap has no frame";
    EXPECT_EQ(instance, nullptr);
}

TEST(DravoBMPTest, AWriteThatTheStreamRefusesFails) {
    const Frame picture = dravotest::Pattern32(64, 64, false);
    cMemoryFile file({}, cIKWFile::kAccessWrite);
    file.SetWriteLimit(1000);
    DRAVO_setmodule(kDravoFormatBMP);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(DRAVO_wopen(&instance, &file, nullptr, 1), 1);
    EXPECT_EQ(DRAVO_write(instance, &picture.info, picture.pixels.data(), picture.rowBytes), 0);
    EXPECT_NE(std::string(DRAVO_lasterror()).find("could not be written"), std::string::npos);
    EXPECT_EQ(DRAVO_wclose(instance), 0) << "the file holds no whole picture";
}

} // namespace
