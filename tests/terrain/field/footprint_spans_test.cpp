// The rotated rectangles that brushes and flat-area tests lay over the grid: their corners, the rows
// of vertices under them, the share of those vertices that pass a test, and the edge-neighbour search
// for the sea and the whole-terrain raise and lower.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "terrain/terrain_world.h"

using namespace terraintest;

namespace {

class Footprints : public TerrainWorld {
protected:
    void SetUp() override { Start(16, 16); }
};

} // namespace

TEST_F(Footprints, AnUnturnedSquareCoversItsRowsAndOneColumnMore) {
    float pts[4][2];
    cLNDTerrain::ComputeRectAroundPt(pts, 80.0f, 80.0f, 64.0f, 32.0f, 0.0f);
    const float corners[4][2] = {{48, 64}, {48, 96}, {112, 96}, {112, 64}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(pts[i][0], corners[i][0]) << "corner " << i;
        EXPECT_FLOAT_EQ(pts[i][1], corners[i][1]) << "corner " << i;
    }
    std::vector<int32> minX(17), maxX(17);
    int32 zMin = -1, zMax = -1;
    terrain->ComputeSpansForRectangle(pts, minX, maxX, zMin, zMax);
    EXPECT_EQ(zMin, 4);
    EXPECT_EQ(zMax, 6);
    // Rows 4 and 5 are crossed by the left and right edges (columns 3 and 7); the top row z = 6 is
    // where the edges end, so nothing crosses it and it stays empty.
    for (int32 z = 4; z <= 5; ++z) {
        EXPECT_EQ(minX[z], 3) << "row " << z;
        EXPECT_EQ(maxX[z], 8) << "row " << z;
    }
    EXPECT_GT(minX[6], maxX[6]) << "no edge crosses the row the square ends on";
}

TEST_F(Footprints, ASquareAtTheCityCornerIsClippedToTheGrid) {
    float pts[4][2];
    cLNDTerrain::ComputeRectAroundPt(pts, 256.0f, 256.0f, 64.0f, 64.0f, 0.7f);
    EXPECT_FALSE(terrain->RectIsInCityBounds(pts));
    std::vector<int32> minX(17), maxX(17);
    int32 zMin = -1, zMax = -1;
    terrain->ComputeSpansForRectangle(pts, minX, maxX, zMin, zMax);
    EXPECT_LE(zMax, 16);
    EXPECT_GE(zMin, 0);
    for (int32 z = zMin; z <= zMax; ++z)
        if (minX[z] <= maxX[z]) {
            EXPECT_GE(minX[z], 0) << "row " << z;
            EXPECT_LE(maxX[z], 16) << "row " << z;
        }
    cLNDTerrain::ComputeRectAroundPt(pts, 128.0f, 128.0f, 32.0f, 32.0f, 0.7f);
    EXPECT_TRUE(terrain->RectIsInCityBounds(pts));
}

TEST_F(Footprints, TheShareOfVerticesPassingATestDecides) {
    // Rows 4 and 5, columns 3 to 8 as above: 12 vertices. Put water under 6 of them; the needed count
    // is the truncated share (0.54 of 12 asks for 6).
    float pts[4][2];
    cLNDTerrain::ComputeRectAroundPt(pts, 80.0f, 80.0f, 64.0f, 32.0f, 0.0f);
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x)
            DepthAt(x, z) = -1.0f;
    for (int32 x = 3; x <= 8; ++x)
        DepthAt(x, 4) = 2.0f;
    const struct {
        float fraction;
        bool expected;
    } table[] = {{0.0f, true}, {0.5f, true}, {0.54f, true}, {0.6f, false}, {1.0f, false}};
    for (const auto& row : table)
        EXPECT_EQ(terrain->ComputeBooleanFnForRect(pts, &cLNDTerrain::IsWaterVertex, row.fraction), row.expected)
            << row.fraction;
    EXPECT_TRUE(terrain->ComputeBooleanFnForRect(pts, &cLNDTerrain::IsLandVertex, 0.5f));
}

TEST_F(Footprints, TheNearestSeaIsLookedForAlongTheEdgesOnlyAndInOrder) {
    const float sea = terrain->GetSeaLevel();
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x)
            Alt(x, z) = sea + 10.0f;
    const int32 centre = terrain->GetVertIndex(5, 5);
    EXPECT_EQ(terrain->GetNeighboringSeaVertex(centre), -1);
    Alt(6, 6) = sea - 1.0f; // a diagonal does not count
    EXPECT_EQ(terrain->GetNeighboringSeaVertex(centre), -1);
    Alt(6, 5) = sea - 1.0f; // direction 4
    EXPECT_EQ(terrain->GetNeighboringSeaVertex(centre), terrain->GetVertIndex(6, 5));
    Alt(5, 4) = sea - 1.0f; // direction 2 comes first
    EXPECT_EQ(terrain->GetNeighboringSeaVertex(centre), terrain->GetVertIndex(5, 4));
    // At the grid's left edge direction 0 would wrap onto the row before: it must not be taken.
    Alt(16, 4) = sea - 1.0f;
    EXPECT_EQ(terrain->GetNeighboringSeaVertex(terrain->GetVertIndex(0, 5)), -1);
    EXPECT_EQ(terrain->GetNeighbors(0, 0), 0x70);
    EXPECT_EQ(terrain->GetNeighbors(16, 16), 0x07);
}

TEST_F(Footprints, RaisingTheWholeTerrainStopsAtTheLimitsAndSkipsLockedGround) {
    Alt(3, 3) = 190.0f;
    Alt(4, 4) = 12.0f;
    Alt(5, 5) = 12.0f;
    terrain->LockAltitude({5, 5, 5, 5}, true);
    terrain->ChangeTerrainLevel(true, 20.0f);
    EXPECT_EQ(Alt(3, 3), 200.0f);
    EXPECT_EQ(Alt(4, 4), 32.0f);
    EXPECT_EQ(Alt(5, 5), 12.0f) << "a locked vertex stays";
    EXPECT_EQ(Alt(0, 0), 70.0f);
    EXPECT_EQ(DepthAt(0, 0), terrain->GetSeaLevel() - 70.0f);
    terrain->ChangeTerrainLevel(false, 30.0f);
    EXPECT_EQ(Alt(4, 4), 5.0f);
    EXPECT_EQ(Alt(3, 3), 170.0f);
}

TEST_F(Footprints, ARedisplayBetweenTwoPointsSpansThemInEitherOrderAndStaysOnTheGrid) {
    WithView();
    const struct {
        int32 x0, z0, x1, z1;
        Posted expected; // the height-changed message: (x0 << 16) + x1, (z0 << 16) + z1
    } table[] = {
        {2, 3, 5, 7, {kLNDMessageTerrainHeightChanged, (2u << 16) + 6, (3u << 16) + 8, 0, 9}},
        {5, 7, 2, 3, {kLNDMessageTerrainHeightChanged, (2u << 16) + 6, (3u << 16) + 8, 0, 9}},
        {16, 0, 10, 16, {kLNDMessageTerrainHeightChanged, (10u << 16) + 16, (0u << 16) + 16, 0, 9}},
    };
    for (const auto& row : table) {
        posts.seen.clear();
        terrain->RedisplayTerrain(true, false, row.x0, row.z0, row.x1, row.z1, 9);
        Deliver();
        const auto height = posts.OfType(kLNDMessageTerrainHeightChanged);
        ASSERT_EQ(height.size(), 1u) << row.x0 << "," << row.z0;
        EXPECT_EQ(height[0], row.expected) << row.x0 << "," << row.z0;
        EXPECT_TRUE(posts.OfType(kLNDMessageTerrainWaterChanged).empty());
    }
    // Raising the whole terrain redraws all of it, with user data 1.
    posts.seen.clear();
    terrain->ChangeTerrainLevel(true, 20.0f);
    Deliver();
    const auto height = posts.OfType(kLNDMessageTerrainHeightChanged);
    ASSERT_EQ(height.size(), 1u);
    EXPECT_EQ(height[0], (Posted{kLNDMessageTerrainHeightChanged, 16u, 16u, 0, 1}));
    EXPECT_EQ(terrain->MaxHeight(), 70.0f) << "the height range follows the redisplay";
}
