#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "sim/weather/weather_water_areas.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

// Ground at 10 except the water cells, at 0, below the sea at 5.
class WaterCells final : public cILNDTerrain {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    float GetAltitude(float x, float z) const override {
        return water.count({int32(x / 16.0f), int32(z / 16.0f)}) ? 0.0f : 10.0f;
    }
    float GetWaterLevel(float, float) const override { return 5.0f; }
    float GetSeaLevel() const override { return 5.0f; }
    void Fill(int32 x0, int32 z0, int32 w, int32 h) {
        for (int32 x = x0; x < x0 + w; ++x)
            for (int32 z = z0; z < z0 + h; ++z)
                water.insert({x, z});
    }
    std::set<std::pair<int32, int32>> water;
};

std::vector<cJNRect> Areas(const WaterCells& terrain, uint32 count) {
    std::vector<cJNRect> areas;
    VX9MakeWaterAreaList(&terrain, areas, 3, 5, count, count, 16, 16, nullptr);
    return areas;
}

TEST(WeatherWaterAreas, ShapesThatMakeAnAreaAndShapesThatDoNot) {
    struct Case {
        const char* what;
        int32 x, z, w, h;
        std::vector<cJNRect> expected;
    };
    const Case cases[] = {
        {"no water", 0, 0, 0, 0, {}},
        {"a 4 x 4 lake: 3 across but never 5", 10, 10, 4, 4, {}},
        {"a 3 x 6 strip", 10, 10, 3, 6, {cJNRect(10, 10, 13, 16)}},
        {"a 6 x 3 strip", 2, 20, 6, 3, {cJNRect(2, 20, 8, 23)}},
        {"a 2 x 9 strip: too narrow", 0, 0, 2, 9, {}},
        {"a sea along the far edge", 0, 27, 32, 5, {cJNRect(0, 27, 32, 32)}},
    };
    for (const Case& c : cases) {
        WaterCells terrain;
        terrain.Fill(c.x, c.z, c.w, c.h);
        const std::vector<cJNRect> areas = Areas(terrain, 32);
        ASSERT_EQ(areas.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < areas.size(); ++i)
            EXPECT_TRUE(areas[i].left == c.expected[i].left && areas[i].top == c.expected[i].top &&
                        areas[i].right == c.expected[i].right && areas[i].bottom == c.expected[i].bottom)
                << c.what;
    }
}

TEST(WeatherWaterAreas, MapsLargerThan256CellsASideAreSearchedWhole) {
    WaterCells terrain;
    terrain.Fill(290, 300, 8, 8);
    const std::vector<cJNRect> areas = Areas(terrain, 320);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].left, 290);
    EXPECT_EQ(areas[0].bottom, 308);
}

TEST(WeatherWaterAreas, InlandWaterIsDroppedAndTheSeaBandIsMarked) {
    std::vector<cJNRect> areas = {cJNRect(0, 10, 5, 20), cJNRect(2, 2, 10, 10), cJNRect(20, 2, 63, 9)};
    VX9RemoveWaterThatIsNotAtCityEdge(areas, 64, 64);
    ASSERT_EQ(areas.size(), 2u); // the area reaching x = 0 and the one whose last column is 62
    EXPECT_EQ(areas[0].left, 0);
    EXPECT_EQ(areas[1].left, 20);

    std::vector<std::vector<bool>> map(64, std::vector<bool>(64, true));
    VX9CalculateSeaTemperatureModeration({cJNRect(0, 0, 5, 5)}, 6, map);
    for (int32 x = 0; x < 64; ++x)
        for (int32 z = 0; z < 64; ++z)
            ASSERT_EQ(map[x][z], x <= 11 && z <= 11) << x << "," << z;
}

} // namespace
