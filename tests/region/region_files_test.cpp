// The region's own files as the player may leave them: "region.ini" (good, keys missing, numbers
// out of range) and "config.bmp" (good, colours of no size, squares cut or overlapping, pictures too
// large or cut short). Each bad file is refused with a reason; nothing is guessed.
#include <gtest/gtest.h>

#include "region_test_support.h"

namespace {

using namespace regiontest;

TEST(RegionSettings, AGoodFileGivesEveryKeyInAnyLetterCaseTheFirstEntryWinning) {
    sVX9RegionSettings s;
    std::string error;
    ASSERT_TRUE(VX9ParseRegionSettings("; made by hand\r\n[Other]\nName = Wrong\n"
                                       "[regional settings]\n  name =  Green Vale \n; a comment\n"
                                       "NAME = Second\nTerrain Type=1\nWater Min = 10\nWater Max=200\n",
                                       s, error))
        << error;
    EXPECT_EQ(s.name, "Green Vale");
    EXPECT_EQ(s.terrainType, 1u);
    EXPECT_EQ(s.waterMin, 10);
    EXPECT_EQ(s.waterMax, 200);
    // Written back, the text reads as the same settings.
    sVX9RegionSettings again;
    ASSERT_TRUE(VX9ParseRegionSettings(VX9RegionSettingsText(s), again, error));
    EXPECT_EQ(again.name, s.name);
    EXPECT_EQ(again.waterMax, s.waterMax);
}

TEST(RegionSettings, MissingNumbersTakeTheirDefaultsAndBadFilesAreRefusedWithAReason) {
    sVX9RegionSettings s;
    std::string error;
    ASSERT_TRUE(VX9ParseRegionSettings("[Regional Settings]\nName=Only a name\n", s, error));
    EXPECT_EQ(s.terrainType, 0u);
    EXPECT_EQ(s.waterMin, 0);
    EXPECT_EQ(s.waterMax, 255);

    const struct {
        std::string text;
        const char* reason;
    } bad[] = {
        {"", "no [Regional Settings]"},
        {"[Regional]\nName=x\n", "no [Regional Settings]"},
        {"[Regional Settings]\nTerrain type=0\n", "no Name"},
        {"[Regional Settings]\nName=\n", "no Name"},
        {std::string("[Regional Settings]\nName=\0abc\n", 30), "no Name"},
        {"[Regional Settings]\nName=x\nTerrain type=2\n", "Terrain type"},
        {"[Regional Settings]\nName=x\nTerrain type=1x\n", "Terrain type"},
        {"[Regional Settings]\nName=x\nWater Min=-1\n", "Water Min"},
        {"[Regional Settings]\nName=x\nWater Max=256\n", "Water Max"},
        {"[Regional Settings]\nName=x\nWater Max=99999999999999999999\n", "Water Max"},
        {"[Regional Settings]\nName=x\nWater Min=200\nWater Max=100\n", "above"},
        {"[Regional Settings]\nName=" + std::string(kVX9MaxRegionIniBytes, 'a') + "\n", "longer"},
    };
    for (const auto& c : bad) {
        sVX9RegionSettings kept;
        kept.name = "kept";
        error.clear();
        EXPECT_FALSE(VX9ParseRegionSettings(c.text, kept, error)) << c.text.substr(0, 60);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(kept.name, "kept") << "a refused file changes nothing";
    }
}

TEST(RegionSettings, NamesAreCutTo511BytesOnACharacterBoundary) {
    // 170 three-byte characters make 510 bytes; one more would cross 511.
    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "\xE2\x82\xAC";
    const std::string cut = VX9CutName(name);
    EXPECT_EQ(cut.size(), 510u);
    EXPECT_EQ(cut, name.substr(0, 510));
    EXPECT_EQ(VX9CutName(std::string("ab\0cd", 5)), "ab") << "a name ends at its first zero byte";
    sVX9RegionSettings s;
    std::string error;
    ASSERT_TRUE(VX9ParseRegionSettings("[Regional Settings]\nName=" + name + "\n", s, error));
    EXPECT_EQ(s.name, cut);
}

sVX9RegionMap Map(uint32 w, uint32 h, std::vector<sVX9RegionTile> tiles) {
    sVX9RegionMap map;
    map.width = w;
    map.height = h;
    map.tiles = std::move(tiles);
    return map;
}

// A bitmap of the pixels (0xRRGGBB, rows from the top), written bottom-up as 24 bits.
std::vector<uint8> Bitmap(uint32 w, uint32 h, const std::vector<uint32>& pixels) {
    sVX9RegionMap blank = Map(w, h, {});
    std::vector<uint8> bytes = VX9RegionMapBitmap(blank);
    const uint32 stride = (w * 3 + 3) & ~3u;
    for (uint32 z = 0; z < h; ++z)
        for (uint32 x = 0; x < w; ++x) {
            uint8* p = bytes.data() + 54 + size_t(h - 1 - z) * stride + x * 3;
            const uint32 rgb = pixels[z * w + x];
            p[0] = uint8(rgb), p[1] = uint8(rgb >> 8), p[2] = uint8(rgb >> 16);
        }
    return bytes;
}

TEST(RegionTiles, TheWrittenPictureReadsBackAsTheSameTiles) {
    const sVX9RegionMap map = Map(7, 5, {{0, 0, 4}, {4, 0, 2}, {6, 0, 1}, {6, 1, 1}, {4, 2, 1}, {0, 4, 1}});
    const std::vector<uint8> bytes = VX9RegionMapBitmap(map);
    sVX9RegionMap read;
    std::string error;
    ASSERT_TRUE(VX9ReadRegionMap(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(read.width, 7u);
    EXPECT_EQ(read.height, 5u);
    EXPECT_EQ(read.tiles, map.tiles);
}

TEST(RegionTiles, ATopDownOr32BitPictureReadsAsTheSamePixels) {
    // 2 x 1: red, black. Top-down (negative height), 32 bits a pixel.
    std::vector<uint8> bytes = Bitmap(2, 1, {0xFF0000, 0});
    std::vector<uint8> wide(bytes.begin(), bytes.begin() + 54);
    wide[22] = 0xFF, wide[23] = 0xFF, wide[24] = 0xFF, wide[25] = 0xFF; // height -1
    wide[28] = 32;
    for (uint8 b : {0, 0, 255, 0, 0, 0, 0, 0})
        wide.push_back(b);
    uint32 w = 0, h = 0;
    std::vector<uint32> pixels;
    std::string error;
    ASSERT_TRUE(VX9ReadConfigBitmap(wide.data(), wide.size(), w, h, pixels, error)) << error;
    EXPECT_EQ(pixels, (std::vector<uint32>{0xFF0000, 0}));
}

TEST(RegionTiles, BadPicturesAreRefusedWithTheirReason) {
    const uint32 R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
    std::vector<uint8> truncated = Bitmap(4, 4, std::vector<uint32>(16, 0));
    truncated.resize(truncated.size() - 1);
    std::vector<uint8> compressed = Bitmap(1, 1, {R});
    compressed[30] = 1;
    std::vector<uint8> paletted = Bitmap(1, 1, {R});
    paletted[28] = 8;
    sVX9RegionMap huge = Map(kVX9MaxRegionSide + 1, 1, {});
    std::vector<uint8> empty = Bitmap(1, 1, {0});
    empty[18] = 0;
    const struct {
        const char* what;
        std::vector<uint8> bytes;
        const char* reason;
    } cases[] = {
        {"not a bitmap", {'P', 'N', 'G'}, "no Windows bitmap"},
        {"cut short", truncated, "cut short"},
        {"run-length coded", compressed, "uncompressed"},
        {"8-bit", paletted, "uncompressed 24- or 32-bit"},
        {"no pixels", empty, "no pixels"},
        {"wider than a region", VX9RegionMapBitmap(huge), "more than a region"},
        {"a colour of no size", Bitmap(2, 1, {R, 0x808080}), "#808080, which is no city size"},
        {"a medium square with a small one in it", Bitmap(2, 2, {G, G, G, R}), "is cut at (1, 1)"},
        {"a medium square past the edge", Bitmap(3, 1, {0, 0, G}), "past the picture's edge"},
        {"two medium squares overlapping", Bitmap(3, 3, {0, G, G, G, G, G, G, G, 0}), "is cut at (1, 1)"},
        {"a large square short by a row", Bitmap(4, 4, {B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, 0}),
         "is cut at (3, 3)"},
    };
    for (const auto& c : cases) {
        sVX9RegionMap map;
        map.width = 99;
        std::string error;
        EXPECT_FALSE(VX9ReadRegionMap(c.bytes.data(), c.bytes.size(), map, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(map.width, 99u) << c.what << ": a refused picture changes nothing";
    }
}

} // namespace
