// The Targa module: written files read back exactly, raw and run-length, in every depth; origins,
// packets and colour maps of files built byte by byte; damaged files refused.
#include <gtest/gtest.h>

#include "imagelib/dravo_test_support.h"
#include "imagelib/formats/dravo_tga.h"

namespace {

using dravotest::Frame;
using dravotest::Put16;

struct TgaSpec {
    uint8 mapType = 0;
    uint8 imageType = 2;
    uint16 mapFirst = 0;
    uint16 mapLength = 0;
    uint8 mapBits = 0;
    uint16 xOrigin = 0;
    uint16 yOrigin = 0;
    uint16 width = 0;
    uint16 height = 0;
    uint8 depth = 32;
    uint8 descriptor = 0;
    std::vector<uint8> map;
    std::vector<uint8> pixels;
};

std::vector<uint8> BuildTga(const TgaSpec& s) {
    std::vector<uint8> v{0, s.mapType, s.imageType};
    Put16(v, s.mapFirst);
    Put16(v, s.mapLength);
    v.push_back(s.mapBits);
    Put16(v, s.xOrigin);
    Put16(v, s.yOrigin);
    Put16(v, s.width);
    Put16(v, s.height);
    v.push_back(s.depth);
    v.push_back(s.descriptor);
    v.insert(v.end(), s.map.begin(), s.map.end());
    v.insert(v.end(), s.pixels.begin(), s.pixels.end());
    return v;
}

// 32-bit pixels whose channels survive 5 bits, with alpha 0 or 255.
Frame Quantised15(int32 width, int32 height, bool alpha) {
    Frame f = dravotest::Pattern32(width, height, alpha);
    f.info.redBits = f.info.greenBits = f.info.blueBits = 5;
    f.info.alphaBits = alpha ? 1 : 0;
    for (size_t i = 0; i < f.pixels.size(); i += 4) {
        f.pixels[i] = alpha ? ((f.pixels[i] & 0x80) ? 255 : 0) : 255;
        for (size_t c = 1; c < 4; ++c)
            f.pixels[i + c] = uint8((f.pixels[i + c] >> 3) * 255 / 31);
    }
    return f;
}

// An 8-bit frame over a palette of 5-bit channels whose entries are opaque or clear.
Frame Mapped15(int32 width, int32 height) {
    Frame f = dravotest::Pattern8(width, height, 40, true);
    f.info.redBits = f.info.greenBits = f.info.blueBits = 5;
    f.info.alphaBits = 1;
    for (int32 i = 0; i < 40; ++i) {
        ARGB& p = f.info.palette[i];
        p = ARGB{uint8(i % 3 == 0 ? 0 : 255), uint8((p.r >> 3) * 255 / 31), uint8((p.g >> 3) * 255 / 31),
                 uint8((p.b >> 3) * 255 / 31)};
    }
    return f;
}

// An 8-bit frame over a palette of 8-bit channels with one alpha bit: entries opaque or clear.
Frame MappedWithAlphaBit(int32 width, int32 height) {
    Frame f = dravotest::Pattern8(width, height, 40, true);
    f.info.alphaBits = 1;
    for (int32 i = 0; i < 40; ++i)
        f.info.palette[i].a = i % 3 == 0 ? 0 : 255;
    return f;
}

Frame GreyFrame(int32 width, int32 height) {
    Frame f = dravotest::Pattern8(width, height, 256);
    for (int32 i = 0; i < 256; ++i)
        f.info.palette[i] = ARGB{255, uint8(i), uint8(i), uint8(i)};
    return f;
}

TEST(DravoTGATest, EveryWrittenDepthReadsBackExactlyRawAndPacked) {
    struct Case {
        const char* name;
        Frame frame;
        uint8 depth;
        uint8 imageType;
    };
    std::vector<Case> cases;
    cases.push_back({"32-bit", dravotest::Pattern32(33, 7, true), 32, 2});
    cases.push_back({"24-bit", dravotest::Pattern32(5, 9, false), 24, 2});
    cases.push_back({"16-bit with alpha bit", Quantised15(17, 4, true), 16, 2});
    cases.push_back({"16-bit", Quantised15(6, 6, false), 16, 2});
    cases.push_back({"colour-mapped", dravotest::Pattern8(300, 3, 77), 8, 1});
    cases.push_back({"colour-mapped with alpha", dravotest::Pattern8(12, 5, 40, true), 8, 1});
    cases.push_back({"colour-mapped, 16-bit entries with alpha bit", Mapped15(9, 4), 8, 1});
    cases.push_back({"colour-mapped with alpha bit", MappedWithAlphaBit(9, 4), 8, 1});
    cases.push_back({"black and white", GreyFrame(130, 4), 8, 3});
    for (int packing = 0; packing < 2; ++packing) {
        for (Case& c : cases) {
            c.frame.info.packing = packing;
            std::string why;
            const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatTGA, c.frame, &why);
            ASSERT_FALSE(bytes.empty()) << c.name << ": " << why;
            EXPECT_EQ(bytes[16], c.depth) << c.name;
            EXPECT_EQ(bytes[2], c.imageType + (packing ? 8 : 0)) << c.name;
            Frame back;
            ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, bytes, back, &why)) << c.name << ": " << why;
            EXPECT_EQ(back.info.packing, packing) << c.name;
            EXPECT_EQ(dravotest::FirstDifference(back, c.frame), "") << c.name << (packing ? " packed" : "");
            EXPECT_EQ(back.info.alphaBits > 0, c.frame.info.alphaBits > 0) << c.name;
        }
    }
}

TEST(DravoTGATest, PositionsTravelThroughTheOrigins) {
    Frame f = dravotest::Pattern32(2, 2, false);
    f.info.xPosition = 3;
    f.info.yPosition = 10;
    const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatTGA, f);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(load_le16(&bytes[10]), 65526) << "y origin -10";
    Frame back;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, bytes, back));
    EXPECT_EQ(back.info.xPosition, 3);
    EXPECT_EQ(back.info.yPosition, 10);
}

TEST(DravoTGATest, OriginsDecideRowAndPixelOrder) {
    // The same 2 x 2 picture stored bottom-up, top-down and right-to-left.
    TgaSpec spec{.imageType = 3, .width = 2, .height = 2, .depth = 8};
    spec.pixels = {3, 4, 1, 2};
    Frame upward, downward, mirrored;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, BuildTga(spec), upward));
    spec.descriptor = 0x20;
    spec.pixels = {1, 2, 3, 4};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, BuildTga(spec), downward));
    spec.descriptor = 0x30;
    spec.pixels = {2, 1, 4, 3};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, BuildTga(spec), mirrored));
    for (const Frame* f : {&upward, &downward, &mirrored}) {
        EXPECT_EQ(f->Index(0, 0), 1);
        EXPECT_EQ(f->Index(1, 0), 2);
        EXPECT_EQ(f->Index(0, 1), 3);
        EXPECT_EQ(f->Index(1, 1), 4);
    }
    EXPECT_EQ(mirrored.info.xPosition, 0);

    // The origins become positions: x negated for a right-to-left file, y as stored for a
    // top-down one. A black-and-white file shows through a grey ramp of 256 entries.
    spec.xOrigin = 3;
    spec.yOrigin = 5;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, BuildTga(spec), mirrored));
    EXPECT_EQ(mirrored.info.xPosition, -3);
    EXPECT_EQ(mirrored.info.yPosition, 5);
    EXPECT_EQ(mirrored.info.paletteCount, 256);
    EXPECT_EQ(mirrored.info.alphaBits, 0);
    EXPECT_EQ(dravotest::Describe(mirrored.info.palette[200]), "FFC8C8C8");
}

TEST(DravoTGATest, PacketsCarryAcrossRowsAndStopAtThePicturesEnd) {
    // 3 x 2, 24-bit: one run packet of 4 pixels crosses into the second row, then a raw packet of 2,
    // then a run of 128 that the picture's end cuts.
    TgaSpec spec{.imageType = 10, .width = 3, .height = 2, .depth = 24, .descriptor = 0x20};
    spec.pixels = {0x83, 10, 20, 30, 0x01, 1, 2, 3, 4, 5, 6, 0xFF, 9, 9, 9};
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, BuildTga(spec), f, &why)) << why;
    EXPECT_EQ(dravotest::Describe(f.At(2, 0)), "FF1E140A");
    EXPECT_EQ(dravotest::Describe(f.At(0, 1)), "FF1E140A");
    EXPECT_EQ(dravotest::Describe(f.At(1, 1)), "FF030201");
    EXPECT_EQ(dravotest::Describe(f.At(2, 1)), "FF060504");

    // A run of 128 at the end of a 100-pixel picture fills it and drops the rest.
    TgaSpec run{.imageType = 11, .width = 100, .height = 1, .depth = 8};
    run.pixels = {0xFF, 42};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, BuildTga(run), f, &why)) << why;
    EXPECT_EQ(f.Index(99, 0), 42);
}

TEST(DravoTGATest, ColourMapsArePlacedAtTheirFirstEntryAndClampedToThePalette) {
    // Map entries 200 to 455: the ones past 255 are dropped, not written past the palette.
    TgaSpec spec{.mapType = 1, .imageType = 1, .mapFirst = 200, .mapLength = 256, .mapBits = 24,
                 .width = 1, .height = 1, .depth = 8};
    for (int32 i = 0; i < 256; ++i)
        spec.map.insert(spec.map.end(), {uint8(i), uint8(i + 1), uint8(i + 2)});
    spec.pixels = {201};
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, BuildTga(spec), f, &why)) << why;
    EXPECT_EQ(f.info.firstPalette, 200);
    EXPECT_EQ(f.info.paletteCount, 56);
    EXPECT_EQ(dravotest::Describe(f.Colour(0, 0)), "FF030201");

    // 16-bit entries with attribute alpha 1 carry their top bit as alpha.
    TgaSpec short16{.mapType = 1, .imageType = 1, .mapLength = 2, .mapBits = 16, .width = 2, .height = 1,
                    .depth = 8, .descriptor = 1};
    short16.map = {0x1F, 0x80, 0xE0, 0x03};
    short16.pixels = {0, 1};
    ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, BuildTga(short16), f, &why)) << why;
    EXPECT_EQ(f.info.alphaBits, 1);
    EXPECT_EQ(dravotest::Describe(f.Colour(0, 0)), "FF0000FF");
    EXPECT_EQ(dravotest::Describe(f.Colour(1, 0)), "0000FF00");
}

TEST(DravoTGATest, TheImageIdIsSkippedBeforeTheMapAndThePixels) {
    // An id of 5 bytes, a 32-bit map of 2 entries, then 16-bit pixels whose attribute bit is alpha.
    TgaSpec mapped{.mapType = 1, .imageType = 1, .mapLength = 2, .mapBits = 32, .width = 2, .height = 1,
                   .depth = 8};
    mapped.map = {1, 2, 3, 4, 5, 6, 7, 8};
    mapped.pixels = {1, 0};
    TgaSpec direct{.imageType = 2, .width = 2, .height = 1, .depth = 16, .descriptor = 1};
    direct.pixels = {0x1F, 0x80, 0xE0, 0x03};
    const std::vector<uint8> id = {'h', 'e', 'l', 'l', 'o'};
    Frame f;
    std::string why;
    for (const TgaSpec* spec : {&mapped, &direct}) {
        std::vector<uint8> bytes = BuildTga(*spec);
        bytes[0] = uint8(id.size());
        bytes.insert(bytes.begin() + 18, id.begin(), id.end());
        ASSERT_TRUE(dravotest::Decode(kDravoFormatTGA, bytes, f, &why)) << why;
        if (spec == &mapped) {
            EXPECT_EQ(f.info.alphaBits, 8);
            EXPECT_EQ(dravotest::Describe(f.Colour(0, 0)), "08070605");
            EXPECT_EQ(dravotest::Describe(f.Colour(1, 0)), "04030201");
        } else {
            EXPECT_EQ(f.info.storedBits, 15);
            EXPECT_EQ(f.info.alphaBits, 1);
            EXPECT_EQ(dravotest::Describe(f.At(0, 0)), "FF0000FF");
            EXPECT_EQ(dravotest::Describe(f.At(1, 0)), "0000FF00");
        }
    }
}

TEST(DravoTGATest, ProbingScoresThePlausibilityOfTheHeader) {
    struct Case {
        TgaSpec spec;
        int32 score;
    };
    const Case cases[] = {
        {{.width = 64, .height = 64}, 100},
        {{.width = 5000, .height = 64}, 60},
        {{.width = 4096, .height = 2048}, 100},
        {{.width = 64, .height = 3000}, 60},
        {{.width = 0, .height = 64}, 60},
        {{.mapType = 1, .imageType = 1, .mapFirst = 300, .mapLength = 4, .mapBits = 24, .width = 64, .height = 64, .depth = 8}, 60},
        {{.mapType = 1, .imageType = 1, .mapLength = 257, .mapBits = 24, .width = 64, .height = 64, .depth = 8}, 60},
        {{.mapType = 1, .imageType = 1, .mapLength = 256, .mapBits = 33, .width = 64, .height = 64, .depth = 8}, 60},
        {{.xOrigin = 5000, .width = 64, .height = 64}, 60},
        {{.yOrigin = 2049, .width = 64, .height = 64}, 60},
        {{.imageType = 11, .width = 64, .height = 64, .depth = 8}, 100},
        {{.width = 64, .height = 64, .depth = 0}, 0},
        {{.imageType = 4, .width = 64, .height = 64}, 0},
        {{.width = 64, .height = 64, .depth = 12}, 0},
        {{.mapType = 2, .width = 64, .height = 64}, 0},
    };
    DRAVO_setmodule(kDravoFormatTGA);
    for (const Case& c : cases) {
        cMemoryFile file(BuildTga(c.spec), cIKWFile::kAccessRead);
        EXPECT_EQ(DRAVO_is(&file), c.score) << int(c.spec.imageType) << " " << c.spec.width;
    }
}

TEST(DravoTGATest, DamagedFilesAreRefusedWithAReason) {
    struct Damage {
        const char* name;
        TgaSpec spec;
        size_t cut;
        const char* reason;
    };
    std::vector<Damage> cases;
    cases.push_back({"raw pixels cut short", {.width = 4, .height = 4, .depth = 24}, 20, "ends early"});
    TgaSpec packed{.imageType = 10, .width = 4, .height = 4, .depth = 24};
    packed.pixels = {0x83, 1, 2, 3};
    cases.push_back({"packets cut short", packed, 0, "ends early"});
    cases.push_back({"no pixels at all", {.width = 0, .height = 4}, 0, "no pixels"});
    cases.push_back({"colour-mapped 16-bit indexes", {.imageType = 1, .width = 4, .height = 4, .depth = 16}, 0,
                     "8 bits"});
    TgaSpec noMap{.mapType = 1, .imageType = 1, .mapLength = 4, .mapBits = 24, .width = 1, .height = 1,
                  .depth = 8};
    cases.push_back({"colour map cut short", noMap, 0, "colour map"});
    TgaSpec oddMap = noMap;
    oddMap.mapBits = 8;
    cases.push_back({"8-bit colour-map entries", oddMap, 0, "entry size"});
    for (Damage& c : cases) {
        if (c.spec.pixels.empty() && c.cut > 0)
            c.spec.pixels.assign(size_t(c.spec.width) * c.spec.height * (c.spec.depth / 8) - c.cut, 7);
        Frame f;
        std::string why;
        EXPECT_FALSE(dravotest::Decode(kDravoFormatTGA, BuildTga(c.spec), f, &why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
}

TEST(DravoTGATest, RunLengthRowsFollowThePacketRules) {
    uint8 out[64];
    // 8-bit: two equal pixels followed by a lone one stay raw; a run of three becomes a run packet.
    const uint8 indexes[] = {5, 5, 6, 7, 7, 7, 7};
    int32 n = TGAencoderow(indexes, 1, indexes, 1, 7, out);
    EXPECT_EQ(std::vector<uint8>(out, out + n), (std::vector<uint8>{2, 5, 5, 6, 0x83, 7}));
    // Deeper pixels: two equal pixels already make a run packet.
    const uint32 words[] = {1, 1, 2};
    const auto* bytes = reinterpret_cast<const uint8*>(words);
    n = TGAencoderow(bytes, 4, bytes, 4, 3, out);
    EXPECT_EQ(std::vector<uint8>(out, out + n), (std::vector<uint8>{0x81, 1, 0, 0, 0, 0, 2, 0, 0, 0}));
}

} // namespace
