// Shores, sea cliffs, flat areas and volcanic ash.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "terrain/terrain_world.h"

using namespace terraintest;

namespace {

class Shores : public TerrainWorld {
protected:
    // Sea (altitude 10) west of column `coast`, land rising eastwards from it; the sea level is 20.
    void Coast(int32 coast, float rise) {
        terrain->SetSeaLevel(20.0f);
        for (int32 z = 0; z <= terrain->CellCountZ(); ++z)
            for (int32 x = 0; x <= terrain->CellCountX(); ++x)
                Alt(x, z) = x < coast ? 10.0f : 21.0f + rise * float(x - coast);
        water->ResetWaterToSeaLevel(terrain->CityRect());
    }
};

} // namespace

TEST_F(Shores, AnIslandOfOneVertexIsItsOwnShore) {
    Start(8, 8);
    terrain->SetSeaLevel(20.0f);
    Flat(10.0f);
    Alt(4, 4) = 30.0f;
    terrain->DetectShoreVertices();
    EXPECT_TRUE(FlagsAt(4, 4) & kVertexFlagShore);
    EXPECT_FALSE(FlagsAt(4, 5) & kVertexFlagShore);
    std::deque<int32> shore;
    terrain->GetShoreStartingAtVert(terrain->GetVertIndex(4, 4), shore, kVertexFlagMark1);
    EXPECT_EQ(shore, (std::deque<int32>{terrain->GetVertIndex(4, 4)}));
}

TEST_F(Shores, AStraightCoastIsTracedEndToEnd) {
    Start(8, 8);
    Coast(3, 5.0f);
    terrain->DetectShoreVertices();
    std::deque<int32> shore;
    terrain->GetShoreStartingAtVert(terrain->GetVertIndex(3, 4), shore, kVertexFlagMark1);
    ASSERT_EQ(shore.size(), 9u);
    std::set<int32> rows;
    for (int32 v : shore) {
        int32 x = 0, z = 0;
        terrain->GetVertex(v, x, z);
        EXPECT_EQ(x, 3);
        rows.insert(z);
    }
    EXPECT_EQ(rows.size(), 9u);
}

TEST_F(Shores, CliffsRiseOnlyAlongLongEnoughHighEnoughCoasts) {
    const struct {
        int32 cellsZ;
        float rise;
        bool cliff;
        int32 raised; // shore vertices raised
    } table[] = {
        {3, 6.0f, false, 0},   // a coast of 4 candidates: no cliff
        {4, 6.0f, true, 5},    // 5 make one
        {4, 5.0f, false, 0},   // too low inland (the sum of heights must pass 90)
        {99, 6.0f, true, 70},  // a run of 100 raises its first 70
    };
    for (const auto& row : table) {
        Start(8, row.cellsZ);
        Coast(2, row.rise);
        const std::vector<float> before = Altitudes();
        EXPECT_EQ(terrain->CreateShoreCliffs(false), row.cliff) << row.cellsZ;
        int32 raised = 0;
        for (int32 z = 0; z <= row.cellsZ; ++z)
            raised += Alt(2, z) > 40.0f ? 1 : 0;
        EXPECT_EQ(raised, row.raised) << row.cellsZ;
        if (!row.cliff)
            EXPECT_EQ(Altitudes(), before);
        for (int32 i = 0; i < terrain->VertexTotal(); ++i)
            ASSERT_EQ(terrain->Vertex(i).flags & (kVertexFlagMark1 | kVertexFlagMark2 | kVertexFlagMark3), 0);
    }
}

TEST_F(Shores, ACliffCandidateNeverWalksIntoTheNextRow) {
    // High land at both sides of the map and a strait between: walking inland from either coast steps
    // off the grid (into the other side's high ground, were it to run on into the next row).
    Start(8, 8);
    terrain->SetSeaLevel(20.0f);
    for (int32 z = 0; z <= 8; ++z)
        for (int32 x = 0; x <= 8; ++x)
            Alt(x, z) = x <= 2 || x >= 6 ? 60.0f : 10.0f;
    water->ResetWaterToSeaLevel(terrain->CityRect());
    const std::vector<float> before = Altitudes();
    EXPECT_FALSE(terrain->CreateShoreCliffs(false));
    EXPECT_EQ(Altitudes(), before);
}

TEST_F(Shores, FlatAreasNeedMoreThanTheMinimumOfVertices) {
    // 400 vertices of a plateau and one or two more: exactly 401 is not enough, 402 is.
    for (uint32 extra : {1u, 2u}) {
        Start(32, 32);
        terrain->SetSeaLevel(10.0f);
        Flat(5.0f); // below the sea: never joins
        for (int32 z = 0; z < 20; ++z)
            for (int32 x = 0; x < 20; ++x)
                Alt(x, z) = 50.0f + 0.01f * float(x + z);
        for (uint32 i = 0; i < extra; ++i)
            Alt(20 + int32(i), 0) = 50.0f;
        const bool levelled = extra == 2;
        EXPECT_EQ(terrain->LevelAreaStartingAt(0, 5.0f, kVertexFlagMark1), levelled) << 400 + extra;
        EXPECT_FLOAT_EQ(Alt(19, 19), levelled ? 50.0f : 50.0f + 0.01f * 38.0f);
        EXPECT_EQ((FlagsAt(5, 5) & kVertexFlagMark1) != 0, levelled) << "marks stay only on a levelled area";
    }
}

// A new terrain's flat building areas: land between the terrace heights (sea level plus a tenth and
// six tenths of the highest altitude) is levelled where enough of it lies close together, and no
// working mark is left on any vertex. (The smoothing of the surrounds moves nothing under the default
// tuning, whose wind erosion factor is 0.)
TEST_F(Shores, FlatAreasAreLevelledOnTheTerracesAndLeaveNoMark) {
    Start(32, 32);
    terrain->SetSeaLevel(10.0f);
    Flat(5.0f);
    // A ring of lower land round a gentle 21 x 21 plateau, and a lone peak out at sea that sets the
    // highest altitude (100: the terraces lie between 20 and 70).
    for (int32 z = 0; z <= 24; ++z)
        for (int32 x = 0; x <= 24; ++x)
            Alt(x, z) = x <= 20 && z <= 20 ? 50.0f + 0.01f * float(x + z) : 25.0f;
    Alt(30, 30) = 100.0f;
    ASSERT_TRUE(terrain->CreateFlatAreas(false));
    for (int32 z = 0; z <= 20; ++z)
        for (int32 x = 0; x <= 20; ++x)
            EXPECT_FLOAT_EQ(Alt(x, z), 50.0f) << x << "," << z;
    EXPECT_EQ(Alt(30, 30), 100.0f) << "above the terraces";
    EXPECT_EQ(Alt(5, 28), 5.0f) << "sea stays sea";
    EXPECT_EQ(Alt(21, 10), 25.0f) << "the ring is on the terraces too, but too small an area to level";
    for (int32 z = 0; z <= terrain->CellCountZ(); ++z)
        for (int32 x = 0; x <= terrain->CellCountX(); ++x)
            EXPECT_EQ(FlagsAt(x, z) & (kVertexFlagMark1 | kVertexFlagMark2), 0) << x << "," << z;

    // Nothing between the terraces: nothing changes.
    Start(16, 16);
    terrain->SetSeaLevel(10.0f);
    Flat(5.0f);
    Alt(8, 8) = 100.0f;
    const std::vector<float> before = Altitudes();
    EXPECT_FALSE(terrain->CreateFlatAreas(false));
    EXPECT_EQ(Altitudes(), before);
}

TEST_F(Shores, AshRegionsMergeAgeAndGoAway) {
    Start(16, 16);
    WithView();
    terrain->AddVolcanicAshRegion({2, 2, 5, 5});
    terrain->TickVolcanicAshRegions(4000000);
    terrain->AddVolcanicAshRegion({5, 5, 8, 9});
    terrain->AddVolcanicAshRegion(LNDRect::Empty());
    ASSERT_EQ(terrain->VolcanicAshRegions().size(), 1u);
    EXPECT_EQ(terrain->VolcanicAshRegions()[0].rect, (LNDRect{2, 2, 8, 9}));
    EXPECT_EQ(terrain->VolcanicAshRegions()[0].age, 0u) << "a merged region starts again";
    terrain->AddVolcanicAshRegion({12, 12, 13, 13});
    EXPECT_EQ(terrain->VolcanicAshRegions().size(), 2u);
    for (int32 z = 2; z <= 9; ++z)
        FlagsAt(4, z) |= kVertexFlagVolcanicAsh;
    terrain->TickVolcanicAshRegions(9999999);
    EXPECT_EQ(terrain->VolcanicAshRegions().size(), 2u);
    EXPECT_TRUE(FlagsAt(4, 4) & kVertexFlagVolcanicAsh);
    terrain->TickVolcanicAshRegions(1);
    EXPECT_TRUE(terrain->VolcanicAshRegions().empty()) << "ten seconds of life";
    EXPECT_FALSE(FlagsAt(4, 4) & kVertexFlagVolcanicAsh);
}

// A merged region can come to overlap an older one it was not merged with (the stroke met only the
// region it grew from). The older one going clears the ash only where no live region lies; the ash
// under the younger one stays until that one goes too.
TEST_F(Shores, AnExpiringAshRegionLeavesTheAshOfARegionOverlappingIt) {
    Start(16, 16);
    WithView();
    terrain->AddVolcanicAshRegion({0, 0, 3, 3});
    terrain->TickVolcanicAshRegions(6000000);
    terrain->AddVolcanicAshRegion({2, 6, 8, 8});
    terrain->AddVolcanicAshRegion({6, 2, 7, 6});
    ASSERT_EQ(terrain->VolcanicAshRegions().size(), 2u);
    ASSERT_EQ(terrain->VolcanicAshRegions()[1].rect, (LNDRect{2, 2, 8, 8})) << "overlaps the first region";
    // (1, 1) under the first region only; (2, 2) and (3, 3) under both; (5, 5) under the second only.
    const std::pair<int32, int32> ashed[] = {{1, 1}, {2, 2}, {3, 3}, {5, 5}};
    for (const auto& [x, z] : ashed)
        FlagsAt(x, z) |= kVertexFlagVolcanicAsh;

    terrain->TickVolcanicAshRegions(4000000);
    ASSERT_EQ(terrain->VolcanicAshRegions().size(), 1u) << "the first region has gone";
    EXPECT_FALSE(FlagsAt(1, 1) & kVertexFlagVolcanicAsh);
    EXPECT_TRUE(FlagsAt(3, 3) & kVertexFlagVolcanicAsh);
    EXPECT_TRUE(FlagsAt(2, 2) & kVertexFlagVolcanicAsh);
    EXPECT_TRUE(FlagsAt(5, 5) & kVertexFlagVolcanicAsh);

    terrain->TickVolcanicAshRegions(6000000);
    EXPECT_TRUE(terrain->VolcanicAshRegions().empty());
    for (const auto& [x, z] : ashed)
        EXPECT_FALSE(FlagsAt(x, z) & kVertexFlagVolcanicAsh) << x << ", " << z;
}

// The ash is re-textured over its region and the spread of the textures around it, where the ash
// texture reaches: the redisplay covers that whole area, both while the ash fades and when it goes,
// or the ring around the region keeps the ash it had on screen.
TEST_F(Shores, FadingAndExpiredAshIsRedisplayedOverTheSpreadItWasTexturedIn) {
    Start(16, 16);
    WithView();
    LNDTuning().maxSurfaceTextureSpread.fill(3);
    terrain->AddVolcanicAshRegion({6, 6, 8, 9});
    for (uint32 elapsed : {LNDTuning().volcanicAshUpdateInterval, LNDTuning().volcanicAshLifeTime}) {
        SCOPED_TRACE(elapsed);
        Deliver();
        posts.seen.clear();
        terrain->TickVolcanicAshRegions(elapsed);
        Deliver();
        const auto redisplay = posts.OfType(kLNDMessageTerrainRedisplay);
        ASSERT_EQ(redisplay.size(), 1u);
        EXPECT_EQ(redisplay[0].d1, (3u << 16) + 11) << "columns 3 to 11";
        EXPECT_EQ(redisplay[0].d2, (3u << 16) + 12) << "rows 3 to 12";
    }
    EXPECT_TRUE(terrain->VolcanicAshRegions().empty());
}
