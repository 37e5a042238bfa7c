// The nation over the player's Regions folder: a default region written only where no region is,
// never over something of the player's; a region that cannot be read named in one line while the
// others open; the active region kept by its folder's name.
#include <gtest/gtest.h>

#include "os/preferences_store.h"
#include "region/model/vx9_nation.h"
#include "region_test_support.h"

namespace {

using namespace regiontest;

class Nation : public RegionTest {
protected:
    void SetUp() override { MacPreferences::PutString(kVX9ActiveRegionPreference, ""); }
    ScratchFolder folder;
};

TEST_F(Nation, AnEmptyRegionsFolderGetsTheDefaultRegionWhichReadsBackWhole) {
    cVX9Nation nation(folder.Path());
    ASSERT_TRUE(nation.Init());
    ASSERT_NE(nation.ActiveRegion(), nullptr);
    EXPECT_EQ(nation.ActiveRegion()->Settings().name, VX9DefaultRegionSettings().name);
    EXPECT_EQ(nation.ActiveRegion()->Map().tiles, VX9DefaultRegionMap().tiles);
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(kVX9DefaultRegionFolder) + "/config.bmp")));
    EXPECT_TRUE(nation.Problems().empty());
    int32 height = 0;
    ASSERT_TRUE(nation.GetBaseTerrainHeight(height));
    EXPECT_EQ(height, VX9BaseTerrainHeight(0));
    EXPECT_EQ(nation.GetEconomyModifier(1), 1.0f);
}

TEST_F(Nation, AFolderOfTheDefaultsNameThatIsNoRegionIsLeftAsItIs) {
    // The player's own folder of that name, without region.ini: nothing is written into it.
    folder.Write(std::string(kVX9DefaultRegionFolder) + "/notes.txt", "mine");
    cVX9Nation nation(folder.Path());
    EXPECT_FALSE(nation.Init());
    EXPECT_EQ(nation.ActiveRegion(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string(kVX9DefaultRegionFolder) + "/region.ini")));
    EXPECT_EQ(ReadAll(folder / (std::string(kVX9DefaultRegionFolder) + "/notes.txt")), "mine");
}

TEST_F(Nation, ADamagedRegionIsNamedAndTheOthersOpenWithTheRememberedOneActive) {
    sVX9RegionMap map;
    map.width = 2;
    map.height = 1;
    map.tiles = {{0, 0, 1}, {1, 0, 1}};
    WriteRegion(folder, "Alpha", map, "Alpha Vale");
    WriteRegion(folder, "Beta", map, "Beta Vale");
    folder.Write("Broken/region.ini", "[Regional Settings]\nName=Broken\n");
    folder.Write("Broken/config.bmp", "BM not really");
    const std::string brokenIni = ReadAll(folder / "Broken/region.ini");

    cVX9Nation nation(folder.Path());
    ASSERT_TRUE(nation.Init());
    ASSERT_EQ(nation.Regions().size(), 2u);
    ASSERT_EQ(nation.Problems().size(), 1u);
    EXPECT_NE(nation.Problems()[0].find("Broken"), std::string::npos);
    EXPECT_NE(nation.Problems()[0].find("config.bmp"), std::string::npos);
    EXPECT_EQ(ReadAll(folder / "Broken/region.ini"), brokenIni) << "a damaged region is not rewritten";
    EXPECT_EQ(nation.ActiveRegion()->Settings().name, "Alpha Vale") << "the first by name";

    ASSERT_TRUE(nation.SetActiveRegion("Beta"));
    EXPECT_FALSE(nation.SetActiveRegion("Broken"));
    cVX9Nation again(folder.Path());
    ASSERT_TRUE(again.Init());
    EXPECT_EQ(again.ActiveRegion()->Settings().name, "Beta Vale") << "the preferences keep the choice";
    cJNString directory;
    ASSERT_TRUE(again.GetRegionDirectory(directory));
    EXPECT_EQ(directory.str(), folder / "Beta/");
}

} // namespace
