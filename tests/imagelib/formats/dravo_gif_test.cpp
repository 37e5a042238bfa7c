// The GIF module: written frames read back exactly, with transparency, looping, a growing screen and
// local colour tables; animations made with giflib directly compose frame by frame as their
// disposal and transparency say; damaged streams fail with giflib's reason.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imagelib/dravo_test_support.h"
#include "imagelib/formats/dravo_gif.h"

namespace {

using dravotest::Frame;

struct GifImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlace = false;
    int disposal = -1; // -1: no graphic control extension
    int transparent = -1;
    int delay = 0;
    std::vector<GifColorType> local;
    std::vector<std::vector<GifPixelType>> lines; // in the order they are stored
};

struct GifSpec {
    int width = 0;
    int height = 0;
    int background = 0;
    std::vector<GifColorType> global;
    std::vector<GifImage> images;
};

int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

ColorMapObject* MapOf(const std::vector<GifColorType>& colours) {
    if (colours.empty())
        return nullptr;
    int size = 2;
    while (size < int(colours.size()))
        size *= 2;
    std::vector<GifColorType> padded = colours;
    padded.resize(size_t(size), GifColorType{0, 0, 0});
    return GifMakeMapObject(size, padded.data());
}

std::vector<uint8> BuildGif(const GifSpec& s) {
    std::vector<uint8> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &AppendGif, &error);
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MapOf(s.global);
    EGifPutScreenDesc(gif, s.width, s.height, 8, s.background, global);
    GifFreeMapObject(global);
    for (const GifImage& image : s.images) {
        if (image.disposal >= 0) {
            const GifByteType control[4] = {GifByteType((image.disposal << 2) | (image.transparent >= 0 ? 1 : 0)),
                                            GifByteType(image.delay & 0xFF), GifByteType(image.delay >> 8),
                                            GifByteType(image.transparent >= 0 ? image.transparent : 0)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        ColorMapObject* local = MapOf(image.local);
        EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlace, local);
        GifFreeMapObject(local);
        for (auto line : image.lines)
            EGifPutLine(gif, line.data(), image.width);
    }
    EGifCloseFile(gif, &error);
    return out;
}

const std::vector<GifColorType> kColours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};

GifImage Bar(int left, int colour, int disposal, int transparent = -1) {
    GifImage image{.left = left, .width = 1, .height = 1, .disposal = disposal, .transparent = transparent};
    image.lines = {{GifPixelType(colour)}};
    return image;
}

// Two pixels at left 3 of a screen 4 wide: drawn at left 2, then restored to the background.
GifImage PastTheEdge() {
    GifImage image{.left = 3, .width = 2, .height = 1, .disposal = 2};
    image.lines = {{2, 2}};
    return image;
}

std::vector<uint8> IndexesOf(const Frame& f, int32 y = 0) {
    std::vector<uint8> row;
    for (int32 x = 0; x < f.info.width; ++x)
        row.push_back(f.Index(x, y));
    return row;
}

TEST(DravoGIFTest, AWrittenFrameReadsBackWithItsTransparency) {
    Frame f = dravotest::Pattern8(21, 13, 200, false);
    f.info.alphaBits = 1;
    f.info.palette[5].a = 10;
    f.info.framesPerSecond = 20.0f;
    std::string why;
    const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatGIF, f, &why);
    ASSERT_FALSE(bytes.empty()) << why;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("NETSCAPE2.0"), std::string::npos);
    Frame back;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, bytes, back, &why)) << why;
    EXPECT_EQ(back.info.bitsPerPixel, 8);
    EXPECT_EQ(back.info.alphaBits, 1);
    EXPECT_EQ(back.info.palette[5].a, 0);
    EXPECT_EQ(back.info.framesPerSecond, 20.0f);
    EXPECT_EQ(back.info.storedBits, 8);
    for (int32 y = 0; y < 13; ++y)
        EXPECT_EQ(IndexesOf(back, y), IndexesOf(f, y)) << y;
    f.info.palette[5] = back.info.palette[5];
    EXPECT_EQ(dravotest::FirstDifference(back, f), "");
}

TEST(DravoGIFTest, FramesWrittenInTurnMakeOneAnimation) {
    Frame small = dravotest::Pattern8(4, 3, 4);
    Frame large = dravotest::Pattern8(6, 5, 4);
    Frame recoloured = dravotest::Pattern8(4, 3, 4);
    recoloured.info.palette[1] = ARGB{255, 1, 2, 3};
    std::string why;
    const std::vector<uint8> bytes = dravotest::EncodeFrames(kDravoFormatGIF, {&small, &large, &recoloured}, &why);
    ASSERT_FALSE(bytes.empty()) << why;
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("NETSCAPE2.0"), text.rfind("NETSCAPE2.0")) << "one looping extension";
    EXPECT_EQ(load_le16(&bytes[6]), 6) << "the screen grew to the larger frame";
    EXPECT_EQ(load_le16(&bytes[8]), 5);

    cMemoryFile file(bytes, cIKWFile::kAccessRead);
    DRAVO_setmodule(kDravoFormatGIF);
    GINSTANCE* instance = nullptr;
    EXPECT_EQ(DRAVO_open(&instance, &file, nullptr, 1), 3);
    DRAVO_close(instance);

    Frame second;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, bytes, second, &why, 1)) << why;
    EXPECT_EQ(second.info.frame, 1);
    EXPECT_EQ(second.info.bitsPerPixel, 8);
    EXPECT_EQ(IndexesOf(second, 4), IndexesOf(large, 4));

    // The third frame's palette differs: it travels as a local table and the frame comes as ARGB.
    Frame third;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, bytes, third, &why, 2)) << why;
    EXPECT_EQ(third.info.bitsPerPixel, 32);
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 4; ++x)
            EXPECT_TRUE(dravotest::SameARGB(third.At(x, y), recoloured.Colour(x, y))) << x << ", " << y;
}

// A frame with a palette of its own between frames of the first palette: each reads back with its
// colours, and the encoder's copy of the local table is not lost when the next image has none.
TEST(DravoGIFTest, AFrameWithItsOwnPaletteBetweenFramesOfTheFirst) {
    Frame first = dravotest::Pattern8(4, 3, 4);
    Frame own = first;
    own.info.palette[1] = ARGB{255, 1, 2, 3};
    Frame last = first;
    for (uint8& p : last.pixels)
        p = uint8((p + 1) % 4);
    std::string why;
    const std::vector<uint8> bytes = dravotest::EncodeFrames(kDravoFormatGIF, {&first, &own, &last}, &why);
    ASSERT_FALSE(bytes.empty()) << why;
    const Frame* written[3] = {&first, &own, &last};
    for (int32 n = 0; n < 3; ++n) {
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, bytes, back, &why, n)) << n << ": " << why;
        EXPECT_EQ(dravotest::FirstDifference(back, *written[n]), "") << "frame " << n;
    }
}

TEST(DravoGIFTest, AnimationFramesComposeByTheirDisposal) {
    struct Case {
        const char* name;
        std::vector<GifImage> images;
        std::vector<uint8> frame2;
    };
    const Case cases[] = {
        {"kept images stay", {Bar(0, 1, 1), Bar(1, 2, 1), Bar(2, 3, 1)}, {1, 2, 3, 4}},
        {"unspecified disposal keeps the image", {Bar(0, 1, 0), Bar(1, 2, 0), Bar(2, 3, 0)}, {1, 2, 3, 4}},
        {"restore to background clears only its rectangle", {Bar(0, 1, 1), Bar(1, 2, 2), Bar(2, 3, 1)}, {1, 4, 3, 4}},
        {"restore to previous takes the image back", {Bar(0, 1, 1), Bar(1, 2, 3), Bar(2, 3, 1)}, {1, 4, 3, 4}},
        {"transparent pixels leave the screen", {Bar(0, 1, 1), Bar(1, 2, 1), Bar(0, 0, 1, 0)}, {1, 2, 4, 4}},
        {"restore to background clears where an image moved inside the screen was drawn",
         {Bar(2, 3, 1), PastTheEdge(), Bar(0, 1, 1)}, {1, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        GifSpec spec{.width = 4, .height = 1, .background = 4, .global = kColours, .images = c.images};
        // Every image shares one transparent index, so frames stay indexes.
        for (GifImage& image : spec.images)
            image.transparent = 0;
        Frame f;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, BuildGif(spec), f, &why, 2)) << c.name << ": " << why;
        ASSERT_EQ(f.info.bitsPerPixel, 8) << c.name;
        std::vector<uint8> expected = c.frame2;
        for (uint8& e : expected)
            if (e == 4)
                e = 0; // the empty screen holds the transparent index
        EXPECT_EQ(IndexesOf(f), expected) << c.name;
        EXPECT_EQ(f.info.palette[0].a, 0) << c.name;
    }
}

TEST(DravoGIFTest, ImagesArePlacedInsideTheScreenInInterlaceOrder) {
    GifImage tall{.width = 1, .height = 3, .interlace = true};
    tall.lines = {{1}, {2}, {3}}; // stored rows 0, 2, 1
    GifSpec spec{.width = 1, .height = 3, .global = kColours, .images = {tall}};
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, BuildGif(spec), f, &why)) << why;
    EXPECT_EQ(f.Index(0, 0), 1);
    EXPECT_EQ(f.Index(0, 1), 3);
    EXPECT_EQ(f.Index(0, 2), 2);
    EXPECT_EQ(f.info.formatFlags, 1u);
    EXPECT_EQ(f.info.alphaBits, 0) << "no graphic control extension";
    EXPECT_EQ(f.info.framesPerSecond, 15.0f);

    GifImage late{.left = 300, .width = 40, .height = 1};
    late.lines = {std::vector<GifPixelType>(40, 2)};
    GifSpec wide{.width = 320, .height = 1, .background = 1, .global = kColours, .images = {late}};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, BuildGif(wide), f, &why)) << why;
    EXPECT_EQ(f.Index(279, 0), 1);
    EXPECT_EQ(f.Index(280, 0), 2);
    EXPECT_EQ(f.Index(319, 0), 2);
}

TEST(DravoGIFTest, LocalColourTablesAreHonoured) {
    GifImage own = Bar(1, 1, 1);
    own.local = {{0, 0, 0}, {10, 20, 30}};
    GifSpec spec{.width = 2, .height = 1, .background = 2, .global = kColours, .images = {Bar(0, 1, 1), own}};
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, BuildGif(spec), f, &why, 1)) << why;
    ASSERT_EQ(f.info.bitsPerPixel, 32);
    EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FFFF0000");
    EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "FF0A141E");
}

TEST(DravoGIFTest, OtherStampsAndDamagedStreamsAreRefused) {
    GifSpec spec{.width = 4, .height = 4, .global = kColours, .images = {Bar(0, 1, 1)}};
    const std::vector<uint8> good = BuildGif(spec);
    std::vector<uint8> gif88 = good;
    gif88[4] = '8';
    DRAVO_setmodule(kDravoFormatGIF);
    cMemoryFile stamped(gif88, cIKWFile::kAccessRead);
    EXPECT_EQ(DRAVO_is(&stamped), 0);
    cMemoryFile right(good, cIKWFile::kAccessRead);
    EXPECT_EQ(DRAVO_is(&right), 100);

    GifImage big{.width = 8, .height = 1};
    big.lines = {std::vector<GifPixelType>(8, 1)};
    GifSpec oversized{.width = 4, .height = 4, .global = kColours, .images = {big}};
    std::vector<uint8> cut = BuildGif({.width = 64, .height = 64, .global = kColours,
                                       .images = {GifImage{.width = 64, .height = 64,
                                                           .lines = std::vector<std::vector<GifPixelType>>(
                                                               64, std::vector<GifPixelType>(64, 3))}}});
    cut.resize(cut.size() - 40);
    struct Damage {
        const char* name;
        std::vector<uint8> bytes;
        const char* reason;
    };
    const Damage cases[] = {{"GIF88a", gif88, "GIF 87a or 89a"},
                            {"image larger than the screen", BuildGif(oversized), "larger than the logical screen"},
                            {"data cut short", cut, "GIF: "},
                            {"no screen", BuildGif({.width = 0, .height = 0, .global = kColours, .images = {Bar(0, 1, 1)}}),
                             "no pixels"}};
    for (const Damage& c : cases) {
        Frame f;
        std::string why;
        EXPECT_FALSE(dravotest::Decode(kDravoFormatGIF, c.bytes, f, &why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }

}

TEST(DravoGIFTest, ThirtyTwoBitFramesAreWrittenWithTheirColoursOrTheNearestOfACube) {
    // Few colours, one of them see-through: exact.
    Frame few = dravotest::Pattern32(4, 2, true);
    const uint8 colours[4][4] = {{255, 10, 20, 30}, {255, 200, 0, 9}, {0, 1, 2, 3}, {40, 9, 9, 9}};
    for (size_t i = 0; i < 8; ++i)
        std::memcpy(&few.pixels[i * 4], colours[i % 4], 4);
    std::string why;
    Frame back;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, dravotest::Encode(kDravoFormatGIF, few, &why), back, &why)) << why;
    EXPECT_EQ(dravotest::Describe(back.Colour(0, 0)), "FF0A141E");
    EXPECT_EQ(dravotest::Describe(back.Colour(1, 1)), "FFC80009");
    EXPECT_EQ(back.Colour(2, 0).a, 0);
    EXPECT_EQ(back.Colour(3, 1).a, 0);
    // Many colours: each channel within half a step of the cube.
    const Frame many = dravotest::Pattern32(40, 30, false);
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, dravotest::Encode(kDravoFormatGIF, many, &why), back, &why)) << why;
    for (int32 y = 0; y < 30; ++y)
        for (int32 x = 0; x < 40; ++x) {
            const ARGB want = many.At(x, y), got = back.Colour(x, y);
            ASSERT_LE(std::abs(want.r - got.r), 26) << x << ", " << y;
            ASSERT_LE(std::abs(want.g - got.g), 22) << x << ", " << y;
            ASSERT_LE(std::abs(want.b - got.b), 26) << x << ", " << y;
        }
}

} // namespace

TEST(DravoGIFTest, AnEmptyImageIsAFrameOfTheEmptyScreen) {
    // An image of no pixels first, then one pixel: frame 0 is the bare screen, and frame 1 is
    // drawn on that screen, not on whatever the caller's rows held.
    GifImage empty{.width = 0, .height = 0};
    GifImage dot{.left = 1, .width = 1, .height = 1};
    dot.lines = {{2}};
    GifSpec spec{.width = 3, .height = 1, .background = 1, .global = kColours, .images = {empty, dot}};
    std::vector<uint8> file = BuildGif(spec);
    // giflib writes no codes for an image without pixels: give it a clear code and an end code.
    const size_t codeSize = size_t(std::find(file.begin(), file.end(), 0x2C) - file.begin()) + 10;
    ASSERT_LT(codeSize, file.size());
    file.insert(file.begin() + std::ptrdiff_t(codeSize) + 1, {0x01, 0x98, 0x00});
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, file, f, &why, 0)) << why;
    EXPECT_EQ(IndexesOf(f), (std::vector<uint8>{1, 1, 1}));
    ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, file, f, &why, 1)) << why;
    EXPECT_EQ(IndexesOf(f), (std::vector<uint8>{1, 2, 1}));
}

TEST(DravoGIFTest, AnImageWithoutAControlExtensionIsOpaqueAndStays) {
    // Without a graphic control extension an image has no transparent index and its disposal is
    // "not specified": it is drawn whole and stays under the next image. One extension applies to
    // the next image only.
    auto row = [](std::vector<GifPixelType> pixels, int disposal, int transparent) {
        GifImage image{.width = 3, .height = 1, .disposal = disposal, .transparent = transparent};
        image.lines = {std::move(pixels)};
        return image;
    };
    struct Case {
        const char* name;
        std::vector<GifImage> images;
        std::vector<std::string> last; // the last frame's pixels
    };
    const Case cases[] = {
        {"a bare image shows under a later one's transparent pixels",
         {row({1, 1, 1}, -1, -1), row({0, 2, 0}, 1, 0)},
         {"FFFF0000", "FF00FF00", "FFFF0000"}},
        {"an image after a transparent one draws the transparent index",
         {row({1, 1, 1}, 1, 0), row({0, 2, 0}, -1, -1)},
         {"FF000000", "FF00FF00", "FF000000"}},
        {"an image after a restore-to-background one is kept",
         {row({1, 1, 1}, 2, 0), row({3, 0, 3}, -1, -1), row({0, 2, 0}, 1, 0)},
         {"FF0000FF", "FF00FF00", "FF0000FF"}},
    };
    for (const Case& c : cases) {
        GifSpec spec{.width = 3, .height = 1, .background = 4, .global = kColours, .images = c.images};
        Frame f;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, BuildGif(spec), f, &why, int32(c.images.size()) - 1))
            << c.name << ": " << why;
        std::vector<std::string> got;
        for (int32 x = 0; x < 3; ++x)
            got.push_back(dravotest::Describe(f.Colour(x, 0)));
        EXPECT_EQ(got, c.last) << c.name;
    }
}
