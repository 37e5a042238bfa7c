// The PNG module: written frames read back exactly; files of other colour types and depths, made
// with libpng directly, decode to the expected pixels; damaged files fail with libpng's reason.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>

#include "imagelib/dravo_test_support.h"

namespace {

using dravotest::Frame;

// A PNG made with libpng from raw sample rows (bytes as libpng takes them for the depth).
struct PngSpec {
    uint32 width = 0;
    uint32 height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8>> rows;
    std::vector<png_color> palette;
    std::vector<uint8> alphas;  // tRNS of a palette image
    int transparentGrey = -1;   // tRNS of a grey image
    png_color_16 transparentColour{}; // tRNS of an RGB image, when `rgbTransparency`
    bool rgbTransparency = false;
};

void AppendBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8> BuildPng(const PngSpec& s) {
    std::vector<uint8> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendBytes, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.alphas.empty())
        png_set_tRNS(png, info, s.alphas.data(), int(s.alphas.size()), nullptr);
    if (s.transparentGrey >= 0) {
        png_color_16 grey{};
        grey.gray = png_uint_16(s.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    if (s.rgbTransparency)
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&s.transparentColour));
    png_write_info(png, info);
    if (s.depth == 16)
        png_set_swap(png); // rows hold 16-bit samples little-endian
    std::vector<png_bytep> rows;
    for (const auto& r : s.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The chunk types of a PNG, in order.
std::vector<std::string> Chunks(const std::vector<uint8>& png) {
    std::vector<std::string> names;
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32 length = load_be32(&png[at]);
        names.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        at += 12 + size_t(length);
    }
    return names;
}

TEST(DravoPNGTest, WrittenFramesReadBackExactly) {
    struct Case {
        const char* name;
        Frame frame;
        int colourType;
        int depth;
    };
    Frame palette4 = dravotest::Pattern8(11, 5, 16);
    palette4.info.storedBits = 4;
    Frame ramp4 = dravotest::Pattern8(9, 4, 16);
    ramp4.info.storedBits = 4;
    for (int32 i = 0; i < 16; ++i)
        ramp4.info.palette[i] = ARGB{255, uint8(i * 17), uint8(i * 17), uint8(i * 17)};
    Frame unevenGrey = dravotest::Pattern8(7, 3, 5);
    const uint8 levels[5] = {0, 3, 100, 101, 250};
    for (int32 i = 0; i < 5; ++i)
        unevenGrey.info.palette[i] = ARGB{255, levels[i], levels[i], levels[i]};
    unevenGrey.info.storedBits = 4;
    Frame greyAlpha = unevenGrey;
    greyAlpha.info.alphaBits = 8;
    greyAlpha.info.palette[2].a = 17;
    std::vector<Case> cases;
    cases.push_back({"RGB with alpha", dravotest::Pattern32(13, 9, true), PNG_COLOR_TYPE_RGB_ALPHA, 8});
    cases.push_back({"RGB", dravotest::Pattern32(8, 3, false), PNG_COLOR_TYPE_RGB, 8});
    cases.push_back({"palette with transparency", dravotest::Pattern8(10, 10, 200, true), PNG_COLOR_TYPE_PALETTE, 8});
    cases.push_back({"4-bit palette", palette4, PNG_COLOR_TYPE_PALETTE, 4});
    cases.push_back({"4-bit grey ramp", ramp4, PNG_COLOR_TYPE_GRAY, 4});
    cases.push_back({"uneven grey levels", unevenGrey, PNG_COLOR_TYPE_GRAY, 8});
    cases.push_back({"grey with alpha", greyAlpha, PNG_COLOR_TYPE_GRAY_ALPHA, 8});
    for (const Case& c : cases) {
        std::string why;
        const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatPNG, c.frame, &why);
        ASSERT_FALSE(bytes.empty()) << c.name << ": " << why;
        EXPECT_EQ(bytes[24], c.depth) << c.name;
        EXPECT_EQ(bytes[25], c.colourType) << c.name;
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, bytes, back, &why)) << c.name << ": " << why;
        EXPECT_EQ(dravotest::FirstDifference(back, c.frame), "") << c.name;
    }
}

TEST(DravoPNGTest, A4BitGreyRampIsWrittenWithTheIndexesAsSamples) {
    Frame ramp = dravotest::Pattern8(4, 1, 16);
    ramp.info.storedBits = 4;
    for (int32 i = 0; i < 16; ++i)
        ramp.info.palette[i] = ARGB{255, uint8(i * 17), uint8(i * 17), uint8(i * 17)};
    ramp.pixels = {0, 5, 10, 15};
    const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatPNG, ramp);
    ASSERT_FALSE(bytes.empty());
    Frame back;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, bytes, back));
    EXPECT_EQ(back.info.storedBits, 4);
    EXPECT_EQ(back.info.paletteCount, 16);
    for (int32 x = 0; x < 4; ++x)
        EXPECT_EQ(back.Index(x, 0), ramp.pixels[size_t(x)]);
}

// An 8-bit frame without a palette is grey levels; alpha bits with no palette entries to hold the
// alpha leave it opaque, never wholly transparent.
TEST(DravoPNGTest, AGreyFrameWithoutAPaletteIsWrittenOpaqueWhateverItsAlphaBits) {
    Frame levels = dravotest::Pattern8(4, 1, 1);
    levels.info.paletteCount = 0;
    levels.info.palette[0] = ARGB{};
    levels.info.alphaBits = 8;
    levels.pixels = {0, 7, 128, 255};
    const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatPNG, levels);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[25], PNG_COLOR_TYPE_GRAY);
    Frame back;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, bytes, back));
    for (int32 x = 0; x < 4; ++x) {
        const uint8 index = back.Index(x, 0);
        EXPECT_EQ(back.info.palette[index].g, levels.pixels[size_t(x)]) << x;
        EXPECT_EQ(back.info.palette[index].a, 255) << x;
    }
}

TEST(DravoPNGTest, OtherColourTypesAndDepthsDecode) {
    Frame f;
    std::string why;

    // 16-bit RGB: 32-bit ARGB from the high bytes, opaque.
    PngSpec deep{.width = 2, .height = 1, .depth = 16};
    deep.rows = {{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x01, 0xFF, 0x02, 0x80, 0x03, 0x00}};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, BuildPng(deep), f, &why)) << why;
    EXPECT_EQ(f.info.bitsPerPixel, 32);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FF12569A");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "FFFF8000");

    // 2-bit grey: indexes with a 4-entry ramp.
    PngSpec grey2{.width = 4, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .depth = 2};
    grey2.rows = {{0x1B}}; // 0, 1, 2, 3
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, BuildPng(grey2), f, &why)) << why;
    EXPECT_EQ(f.info.paletteCount, 4);
    for (int32 i = 0; i < 4; ++i) {
        EXPECT_EQ(f.Index(i, 0), i);
        EXPECT_EQ(f.info.palette[i].g, i * 85);
    }

    // 16 colours, 3 of them with tRNS alphas: alpha bits 8, the rest opaque.
    PngSpec palette{.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_PALETTE, .depth = 4};
    for (int i = 0; i < 16; ++i)
        palette.palette.push_back(png_color{png_byte(i * 16), 0, png_byte(255 - i)});
    palette.alphas = {0, 50, 100};
    palette.rows = {{0x1F}};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, BuildPng(palette), f, &why)) << why;
    EXPECT_EQ(f.info.alphaBits, 8);
    EXPECT_EQ(f.info.palette[1].a, 50);
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ(f.info.palette[i].a, 255) << i;
    EXPECT_EQ(f.Index(1, 0), 15);

    // tRNS of RGB and grey images becomes alpha.
    PngSpec keyed{.width = 2, .height = 1, .rgbTransparency = true};
    keyed.transparentColour.red = 1;
    keyed.transparentColour.green = 2;
    keyed.transparentColour.blue = 3;
    keyed.rows = {{1, 2, 3, 4, 5, 6}};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, BuildPng(keyed), f, &why)) << why;
    EXPECT_EQ(f.info.alphaBits, 8);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "00010203");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "FF040506");
    PngSpec greyKey{.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .transparentGrey = 9};
    greyKey.rows = {{9, 10}};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, BuildPng(greyKey), f, &why)) << why;
    EXPECT_EQ(f.info.palette[9].a, 0);
    EXPECT_EQ(f.info.palette[10].a, 255);

    // A 16-bit transparent grey is that one level only, not its whole 1/256 step.
    PngSpec deepKey{.width = 3, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .depth = 16,
                    .transparentGrey = 0x1234};
    deepKey.rows = {{0x34, 0x12, 0x35, 0x12, 0x00, 0x12}}; // 0x1234, 0x1235, 0x1200
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, BuildPng(deepKey), f, &why)) << why;
    ASSERT_EQ(f.info.bitsPerPixel, 32);
    EXPECT_EQ(f.info.alphaBits, 8);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "00121212");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "FF121212");
    EXPECT_EQ(dravotest::Describe(f.At(2, 0)), "FF121212");
    // Without a transparent grey, 16-bit grey stays indexes of the 8-bit ramp.
    deepKey.transparentGrey = -1;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, BuildPng(deepKey), f, &why)) << why;
    ASSERT_EQ(f.info.bitsPerPixel, 8);
    EXPECT_EQ(f.info.alphaBits, 0);
    EXPECT_EQ(f.Index(1, 0), 0x12);
}

TEST(DravoPNGTest, InterlacedFilesDecodeLikePlainOnes) {
    PngSpec spec{.width = 13, .height = 11, .colourType = PNG_COLOR_TYPE_RGB_ALPHA};
    for (uint32 y = 0; y < spec.height; ++y) {
        std::vector<uint8> row;
        for (uint32 x = 0; x < spec.width; ++x)
            row.insert(row.end(), {uint8(x * 19), uint8(y * 23), uint8(x * y), uint8(200 - x)});
        spec.rows.push_back(row);
    }
    Frame plain, interlaced;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, BuildPng(spec), plain));
    spec.interlaced = true;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, BuildPng(spec), interlaced));
    EXPECT_EQ(dravotest::FirstDifference(plain, interlaced), "");
    EXPECT_EQ(dravotest::Describe(plain.At(3, 2)), "C5392E06");
}

TEST(DravoPNGTest, ResolutionIsWrittenOnlyWhenGiven) {
    Frame f = dravotest::Pattern32(2, 2, false);
    std::vector<uint8> bytes = dravotest::Encode(kDravoFormatPNG, f);
    const auto none = Chunks(bytes);
    EXPECT_EQ(std::count(none.begin(), none.end(), "pHYs"), 0);
    f.info.dotsPerInch = 72.0f;
    bytes = dravotest::Encode(kDravoFormatPNG, f);
    const auto some = Chunks(bytes);
    EXPECT_EQ(std::count(some.begin(), some.end(), "pHYs"), 1);
    Frame back;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, bytes, back));
    EXPECT_NEAR(back.info.dotsPerInch, 72.0f, 0.05f);
}

TEST(DravoPNGTest, ResolutionIsCountedInPixelsPerMetreAsOtherProgramsReadIt) {
    // 72 and 96 dots per inch are 2835 and 3780 pixels per metre, rounded to the nearest.
    const struct {
        float dpi;
        uint32 ppm;
    } cases[] = {{72.0f, 2835}, {96.0f, 3780}, {300.0f, 11811}};
    for (const auto& c : cases) {
        Frame f = dravotest::Pattern32(2, 2, false);
        f.info.dotsPerInch = c.dpi;
        const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatPNG, f);
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin("pHYs"), std::end("pHYs") - 1);
        ASSERT_GE(bytes.end() - at, 13) << c.dpi << ": no whole pHYs chunk";
        const uint32 x = uint32(at[4]) << 24 | uint32(at[5]) << 16 | uint32(at[6]) << 8 | at[7];
        const uint32 y = uint32(at[8]) << 24 | uint32(at[9]) << 16 | uint32(at[10]) << 8 | at[11];
        EXPECT_EQ(x, c.ppm) << c.dpi;
        EXPECT_EQ(y, c.ppm) << c.dpi;
        EXPECT_EQ(at[12], 1) << "the unit is the metre";
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, bytes, back));
        EXPECT_NEAR(back.info.dotsPerInch, c.dpi, 0.02f) << c.dpi;
    }
}

TEST(DravoPNGTest, ProbingReadsTheSignature) {
    const std::vector<uint8> png = dravotest::Encode(kDravoFormatPNG, dravotest::Pattern32(1, 1, false));
    std::vector<uint8> half = png;
    half[5] = 0;
    DRAVO_setmodule(kDravoFormatPNG);
    cMemoryFile good(png, cIKWFile::kAccessRead), partial(half, cIKWFile::kAccessRead),
        other(std::vector<uint8>(8, 'x'), cIKWFile::kAccessRead);
    EXPECT_EQ(DRAVO_is(&good), 100);
    EXPECT_EQ(DRAVO_is(&partial), 50);
    EXPECT_EQ(DRAVO_is(&other), 0);
}

TEST(DravoPNGTest, DamagedFilesFailWithLibpngsReason) {
    const std::vector<uint8> good = dravotest::Encode(kDravoFormatPNG, dravotest::Pattern32(40, 40, true));
    ASSERT_FALSE(good.empty());
    struct Damage {
        const char* name;
        std::vector<uint8> bytes;
    };
    std::vector<uint8> cut = good;
    cut.resize(cut.size() / 2);
    std::vector<uint8> badCrc = good;
    badCrc[29] ^= 0xFF;
    std::vector<uint8> wide = BuildPng({.width = 20000, .height = 1, .rows = {std::vector<uint8>(60000)}});
    std::vector<uint8> badData = good;
    for (size_t i = 60; i < 80 && i < badData.size(); ++i)
        badData[i] ^= 0x5A;
    const Damage cases[] = {{"cut in half", cut}, {"IHDR CRC", badCrc}, {"20000 wide", wide}, {"scrambled data", badData}};
    for (const Damage& c : cases) {
        Frame f;
        std::string why;
        EXPECT_FALSE(dravotest::Decode(kDravoFormatPNG, c.bytes, f, &why)) << c.name;
        EXPECT_EQ(why.rfind("PNG: ", 0), 0u) << c.name << ": " << why;
    }
}

TEST(DravoPNGTest, OneInstanceWritesOneFrame) {
    const Frame f = dravotest::Pattern32(2, 2, false);
    std::string why;
    EXPECT_TRUE(dravotest::EncodeFrames(kDravoFormatPNG, {&f, &f}, &why).empty());
    EXPECT_NE(why.find("one frame"), std::string::npos) << why;
}

} // namespace
