// A region folder read whole: its saved cities matched to their tiles (one a tile; a tile claimed
// twice or a city that no longer fits blocks the tile; an unreadable file or one off the picture is
// named), look-ups by any cell of tiles of 1, 2 and 4, the cities beside a city (sides, not
// corners), and a folder read without a byte of it changing.
#include <gtest/gtest.h>

#include <map>

#include "region/model/vx9_region.h"
#include "region_test_support.h"

namespace {

using namespace regiontest;

// Seven tiles by four: a large city, two medium ones beside it and a column of small ones.
sVX9RegionMap TestMap() {
    sVX9RegionMap map;
    map.width = 7;
    map.height = 4;
    map.tiles = {{0, 0, 4}, {4, 0, 2}, {4, 2, 2}, {6, 0, 1}, {6, 1, 1}, {6, 2, 1}, {6, 3, 1}};
    return map;
}

class RegionFolder : public RegionTest {
protected:
    void SetUp() override {
        WriteRegion(folder, "Vale", TestMap());
        const std::string r = folder / "Vale/";
        ASSERT_TRUE(WriteSavedCity(r + "City - Alpha.vx9", 1, 0, 0, 4, "Alpha"));
        ASSERT_TRUE(WriteSavedCity(r + "City - Beta.vx9", 2, 4, 0, 2, "Beta"));
        ASSERT_TRUE(WriteSavedCity(r + "City - Gamma.vx9", 7, 6, 2, 1, "Gamma"));
        ASSERT_TRUE(WriteSavedCity(r + "City - Twin 1.vx9", 3, 6, 0, 1, "Twin"));
        ASSERT_TRUE(WriteSavedCity(r + "City - Twin 2.vx9", 4, 6, 0, 1, "Twin"));
        ASSERT_TRUE(WriteSavedCity(r + "City - Misfit.vx9", 5, 4, 2, 1, "Misfit"));
        ASSERT_TRUE(WriteSavedCity(r + "City - Far.vx9", 6, 100, 100, 1, "Far"));
        folder.Write("Vale/City - Broken.vx9", "this is no saved city");
    }

    std::string NameAt(cVX9Region& region, int32 x, int32 z) {
        cJNAutoRefCount<cIVX9RegionalCity>* slot = region.GetCity(x, z);
        if (slot == nullptr)
            return "off";
        if (!*slot)
            return "none";
        cJNString name;
        (*slot)->GetCityName(name);
        return name.str();
    }

    ScratchFolder folder;
};

TEST_F(RegionFolder, EachSavedCityIsMatchedToItsTileAndTheRestAreBlockedOrNamed) {
    cVX9Region region(folder / "Vale/");
    std::string error;
    ASSERT_TRUE(region.Load(error)) << error;
    const std::map<std::pair<int32, int32>, eVX9TileState> expected = {
        {{0, 0}, eVX9TileState::kCity},   {{4, 0}, eVX9TileState::kCity},
        {{4, 2}, eVX9TileState::kMisfit}, {{6, 0}, eVX9TileState::kClaimedTwice},
        {{6, 1}, eVX9TileState::kEmpty},  {{6, 2}, eVX9TileState::kCity},
        {{6, 3}, eVX9TileState::kEmpty},
    };
    for (const sVX9RegionTileEntry& e : region.Tiles())
        EXPECT_EQ(int(e.state), int(expected.at({e.tile.x, e.tile.z}))) << e.tile.x << ", " << e.tile.z;
    const std::vector<std::string>& problems = region.Problems();
    ASSERT_EQ(problems.size(), 4u);
    const auto named = [&](const char* file, const char* why) {
        for (const std::string& line : problems)
            if (line.find(file) != std::string::npos && line.find(why) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(named("City - Broken.vx9", "cannot be read"));
    EXPECT_TRUE(named("City - Far.vx9", "off the region"));
    EXPECT_TRUE(named("City - Misfit.vx9", "no longer fits"));
    EXPECT_TRUE(named("City - Twin 2.vx9", "claimed by another"));
    // A blocked tile is never offered for a new city.
    sVX9RegionTileEntry* twin = region.TileAt(6, 0);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(region.PrepareNewCity(*twin), nullptr);
    EXPECT_EQ(region.PrepareNewCity(*region.TileAt(4, 3)), nullptr);
    ASSERT_NE(region.PrepareNewCity(*region.TileAt(6, 3)), nullptr);
    EXPECT_EQ(region.TileAt(6, 3)->state, eVX9TileState::kCity);
}

TEST_F(RegionFolder, EveryCellOfATileOfOneTwoOrFourFindsItsCity) {
    cVX9Region region(folder / "Vale/");
    std::string error;
    ASSERT_TRUE(region.Load(error)) << error;
    const struct {
        int32 x, z;
        const char* name;
    } cases[] = {
        {0, 0, "Alpha"}, {3, 3, "Alpha"}, {2, 1, "Alpha"}, {4, 0, "Beta"}, {5, 1, "Beta"},
        {6, 2, "Gamma"}, {6, 1, "none"},  {6, 3, "none"},  {4, 2, "none"}, {-1, 0, "off"},
        {0, -1, "off"},  {7, 0, "off"},   {0, 4, "off"},   {5, 4, "off"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameAt(region, c.x, c.z), c.name) << c.x << ", " << c.z;
    int32 minX = 9, minZ = 9, maxX = 0, maxZ = 0;
    ASSERT_TRUE(region.GetBoundingRect(minX, minZ, maxX, maxZ));
    EXPECT_EQ(std::vector<int32>({minX, minZ, maxX, maxZ}), std::vector<int32>({0, 0, 6, 3}));
}

TEST_F(RegionFolder, CitiesBesideACityShareASideNotJustACorner) {
    cVX9Region region(folder / "Vale/");
    std::string error;
    ASSERT_TRUE(region.Load(error)) << error;
    const auto beside = [&](int32 x, int32 z, int32 size) {
        std::vector<cJNAutoRefCount<cIVX9RegionalCity>> cities;
        region.GetCitiesBeside(x, z, size, size, cities);
        std::vector<std::string> names;
        for (const auto& c : cities) {
            cJNString name;
            c->GetCityName(name);
            names.push_back(name.str());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // Beta touches Gamma only at a corner; the blocked tiles beside it count as no city.
    EXPECT_EQ(beside(4, 0, 2), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(beside(0, 0, 4), std::vector<std::string>{"Beta"});
    EXPECT_EQ(beside(6, 1, 1), (std::vector<std::string>{"Beta", "Gamma"}));
    EXPECT_EQ(beside(6, 3, 1), std::vector<std::string>{"Gamma"});
}

TEST_F(RegionFolder, ReadingTheFolderChangesNoFileInIt) {
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Vale"))
        before[entry.path().string()] = ReadAll(entry.path().string());
    cVX9Region region(folder / "Vale/");
    std::string error;
    ASSERT_TRUE(region.Load(error)) << error;
    std::vector<cJNAutoRefCount<cIVX9RegionalCity>> cities;
    region.GetAllCities(cities);
    EXPECT_EQ(cities.size(), 3u);
    std::map<std::string, std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Vale"))
        after[entry.path().string()] = ReadAll(entry.path().string());
    EXPECT_EQ(after, before);
}

TEST_F(RegionFolder, AReloadedCityKeepsItsTileAndACityWhoseFileIsGoneFreesIt) {
    cVX9Region region(folder / "Vale/");
    std::string error;
    ASSERT_TRUE(region.Load(error)) << error;
    // Beta's file is rewritten under another name of the city; the reload shows the new name.
    ASSERT_TRUE(WriteSavedCity(folder / "Vale/City - Beta.vx9", 2, 4, 0, 2, "Beta Renamed"));
    cJNAutoRefCount<cIVX9RegionalCity>* slot = region.GetCity(4, 0);
    ASSERT_TRUE(region.ReloadCity(slot));
    EXPECT_EQ(NameAt(region, 5, 1), "Beta Renamed");
    std::filesystem::remove(folder / "Vale/City - Gamma.vx9");
    slot = region.GetCity(6, 2);
    region.ReloadCity(slot);
    EXPECT_EQ(NameAt(region, 6, 2), "none");
    EXPECT_EQ(region.TileAt(6, 2)->state, eVX9TileState::kEmpty);
}

TEST(RegionFolderErrors, AFolderWithoutUsableSettingsOrTilesIsRefusedWithItsReason) {
    ScratchFolder folder;
    folder.Write("NoIni/config.bmp", Bytes(VX9RegionMapBitmap(TestMap())));
    folder.Write("NoBmp/region.ini", "[Regional Settings]\nName=x\n");
    folder.Write("BadBmp/region.ini", "[Regional Settings]\nName=x\n");
    folder.Write("BadBmp/config.bmp", "BM");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"NoIni", "region.ini cannot be read"},
                 {"NoBmp", "config.bmp cannot be read"},
                 {"BadBmp", "config.bmp is no Windows bitmap"}};
    for (const auto& c : cases) {
        cVX9Region region(folder / c.name);
        std::string error;
        EXPECT_FALSE(region.Load(error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
