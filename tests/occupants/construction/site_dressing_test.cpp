// What a building site dresses its lot with, by the numbers: roof props by the roof's area, the dust
// cloud and the sparks by the site's extent, the lot textures, and where sparks land.
#include <gtest/gtest.h>

#include <string>

#include "occupants/construction/site_dressing.h"

namespace {

TEST(SiteDressing, RoofPropsDustAndSparksBySize) {
    struct Area {
        float area;
        uint32 props;
    } areas[] = {{0, 0}, {256, 0}, {257, 1}, {1024, 1}, {1025, 2}, {1e6f, 2}};
    for (const Area& a : areas)
        EXPECT_EQ(VX9RoofPropCount(a.area), a.props) << a.area;
    struct Extent {
        float extent;
        const char* dust;
        uint32 sparks;
    } extents[] = {{0, "small_dust", 1},   {9.99f, "small_dust", 1},  {10, "medium_dust", 1},
                   {19.99f, "medium_dust", 1}, {20, "large_dust", 2}, {30, "large_dust", 3}};
    for (const Extent& e : extents) {
        EXPECT_EQ(std::string(VX9DustEffectName(e.extent)), e.dust) << e.extent;
        EXPECT_EQ(VX9SparkCount(e.extent), e.sparks) << e.extent;
    }
    EXPECT_EQ(VX9ConstructionLotTextureFor(0), 0xA990C100u);
    EXPECT_EQ(VX9ConstructionLotTextureFor(3), 0xA990C400u);
    EXPECT_EQ(VX9ConstructionLotTextureFor(7), 0xA990C400u);
}

TEST(SiteDressing, TriIsTheMeanOfThreeDrawsAndSparksLandOnTheirSide) {
    // Draws 0, 0.3, 0.9: the mean 0.4 of the range, not the sum of two.
    double draws[] = {0.0, 0.3, 0.9};
    int next = 0;
    const auto uniform = [&] { return draws[next++ % 3]; };
    EXPECT_FLOAT_EQ(VX9SiteTri(10.0f, 20.0f, uniform), 14.0f);
    // Never the top of the range, whatever the draws.
    EXPECT_LT(VX9SiteTri(0.0f, 1.0f, [] { return 1.0; }), 1.0f);

    const cY3DBoundingBox scaffold(0, 0, 10, 40, 30, 50);
    struct Row {
        int32 side;
        float x, z; // -1: spread along that axis
    } rows[] = {{0, -1, 10}, {1, 40, -1}, {2, -1, 50}, {3, 0, -1}};
    for (const Row& r : rows) {
        float p[3];
        VX9SparkPosition(scaffold, r.side, [] { return 0.5; }, p);
        EXPECT_FLOAT_EQ(p[0], r.x < 0 ? 20.0f : r.x) << r.side;
        EXPECT_FLOAT_EQ(p[2], r.z < 0 ? 30.0f : r.z) << r.side;
        EXPECT_FLOAT_EQ(p[1], 15.0f) << r.side;
    }
}

} // namespace
