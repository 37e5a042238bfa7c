// Solving drags against what stands in the city: a crossing of two networks, a network another
// may absorb, wide pens, how far the ground may move, and the smoothing radius that finds heights.
#include <gtest/gtest.h>

#include "networks/tool/road_world.h"

using namespace roadtest;

namespace {

constexpr uint32 kRailStraight = 0x6B10, kRailEnd = 0x6B00, kCrossing = 0x5C00;

class RoadSolving : public RoadWorld {
protected:
    // A column of pieces of `type` at x from z0 to z1, joined north to south.
    void Column(uint32 type, uint32 x, uint32 z0, uint32 z1) {
        for (uint32 z = z0; z <= z1; ++z) {
            cJNAutoRefCount<cVX9NetworkOccupant> p(new cVX9NetworkOccupant);
            p->SetNetworkFlag(1u << type);
            const float fx = 16.0f * float(x), fz = 16.0f * float(z);
            const float c[4][3] = {{fx, 100, fz}, {fx, 100, fz + 16}, {fx + 16, 100, fz + 16}, {fx + 16, 100, fz}};
            p->Init(c);
            p->SetEdgeTypesFlag(type, (z > z0 ? 0x00000200u : 0) | (z < z1 ? 0x02000000u : 0));
            p->SetQuadDraw(0x7000, 0);
            ASSERT_TRUE(Occupants()->InsertOccupant(p->AsOccupant(), 0));
        }
    }
    void Row(uint32 type, uint32 z, uint32 x0, uint32 x1) {
        for (uint32 x = x0; x <= x1; ++x) {
            cJNAutoRefCount<cVX9NetworkOccupant> p(new cVX9NetworkOccupant);
            p->SetNetworkFlag(1u << type);
            const float fx = 16.0f * float(x), fz = 16.0f * float(z);
            const float c[4][3] = {{fx, 100, fz}, {fx, 100, fz + 16}, {fx + 16, 100, fz + 16}, {fx + 16, 100, fz}};
            p->Init(c);
            p->SetEdgeTypesFlag(type, (x > x0 ? 0x00000002u : 0) | (x < x1 ? 0x00020000u : 0));
            ASSERT_TRUE(Occupants()->InsertOccupant(p->AsOccupant(), 0));
        }
    }
};

TEST_F(RoadSolving, ARoadAcrossARailGetsTheCrossingPieceAndTheRailIsSolvedAgain) {
    Store(Key(kVX9TileRuleType, kVX9TileRuleGroup, 0x5),
          Raw("#Transmogrify\n1,0,2,0,0\n3,0,0x6B00,0,0\n1,0,2,0,2\n3,0,0x6B10,0,0\n"));
    Store(Key(kVX9TileRuleType, kVX9TileRuleGroup, 0x6), Raw("#\n"));
    Store(Key(kVX9TileRuleType, kVX9TileRuleGroup, kVX9MixedTypeRulesInstance),
          Raw("[RoadRailIntersectionSolutions]\ncross = 0x00020002, 0x02000200, 0x5C00, 0, 0\n"));
    Open(32);
    Column(1, 8, 3, 9);
    Drag(4, 6, 11, 6, true);
    ASSERT_EQ(tool->GetFailureCode(), 0u) << tool->GetFailureReasonString();
    const std::vector<Built> pieces = Pieces();
    const Built* crossing = PieceAt(pieces, 8, 6);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->piece, kCrossing);
    EXPECT_EQ(crossing->edges, 0x00020002u) << "the road's edges";
    EXPECT_EQ(PieceAt(pieces, 8, 5)->piece, kRailStraight) << "the rail beside it solved by the rail's rules";
    EXPECT_EQ(PieceAt(pieces, 8, 3)->piece, kRailEnd);
    EXPECT_EQ(PieceAt(pieces, 7, 6)->piece, kStraight);
}

TEST_F(RoadSolving, AStreetUnderTheRoadIsAbsorbedOnlyWhereOverridesAllowIt) {
    for (bool allowed : {true, false}) {
        Store(Key(kVX9TileRuleType, kVX9TileRuleGroup, kVX9MixedTypeRulesInstance),
              Raw(allowed ? "[AllowedOverrides]\na = Road, Street\n" : "[AllowedOverrides]\n"));
        Open(32);
        Row(3, 6, 7, 9);
        Pass(false, 4, 6, 11, 6);
        if (allowed) {
            EXPECT_EQ(tool->GetFailureCode(), 0u);
            EXPECT_EQ(tool->GetPreview()->Find(8, 6)->texture, kStraight) << "the street gave way to the road";
        } else {
            EXPECT_EQ(tool->GetFailureCode(), kVX9NetworkFailRules) << "two networks with no piece for the cell";
        }
        tool->Shutdown();
        city->Shutdown();
        city = nullptr;
    }
}

TEST_F(RoadSolving, WidePensCoverTheirWidthInsideTheCity) {
    Open(32);
    ASSERT_TRUE(tool->DrawNetworkLine({5, 5}, {9, 5}, true, 2));
    const auto& cells = tool->GetDraggedCells();
    ASSERT_EQ(tool->GetTotalStepCount(), 5);
    ASSERT_EQ(cells.size(), 10u);
    for (const auto& s : tool->GetDraggedSteps()) {
        EXPECT_EQ(cells[s.first].y, 4u) << "widened toward -z";
        EXPECT_EQ(cells[s.last].y, 5u);
    }
    EXPECT_FALSE(tool->DrawNetworkLine({3, 0}, {9, 0}, true, 2)) << "a wide drag that would leave the city is refused";
    EXPECT_TRUE(tool->GetDraggedCells().empty());
    EXPECT_EQ(tool->GetTotalStepCount(), 0);
}

class TightGround : public RoadSolving {
protected:
    TightGround()
        : RoadSolving() {
        StoreExemplar(Key(kVX9ExemplarType, kVX9PlacementExemplarGroup, 0x0781214F),
                      DefaultPlacement() + "0xC7B36CA4:{\"D\"}=Float32:0:{1}\n0xC7B36CA5:{\"E\"}=Float32:0:{1}\n");
    }
};

TEST_F(TightGround, TheGroundMovesOnlyAsFarAsTheRoadAllows) {
    const struct {
        const char* name;
        float offset; // of vertex (8, 7), under the road's south edge
        uint32 code;
    } cases[] = {{"flat", 0, 0}, {"a pit the ground must rise out of", -6, kVX9NetworkFailTerrain},
                 {"a bump the ground must sink from", 6, kVX9NetworkFailTerrain}, {"a small pit", -0.5f, 0}};
    for (const auto& c : cases) {
        Open(32);
        Terrain()->SetAltitude(Vertex(8, 7), 100.0f + c.offset);
        Pass(false, 4, 6, 11, 6);
        EXPECT_EQ(tool->GetFailureCode(), c.code) << c.name;
        tool->Shutdown();
        city->Shutdown();
        city = nullptr;
    }
}

TEST_F(RoadSolving, HeightsAreSoughtInAWiderRingUntilTheyAreFound) {
    Open(32);
    Pass(false, 4, 6, 11, 6);
    EXPECT_EQ(tool->LastSmoothingRadius(), 0) << "flat ground: the cells alone";
    Terrain()->SetAltitude(Vertex(8, 7), 94.0f);
    Pass(false, 4, 6, 11, 6);
    ASSERT_EQ(tool->GetFailureCode(), 0u);
    EXPECT_EQ(tool->LastSmoothingRadius(), 1) << "a corner of the road must move: its outline moves one ring out";
    EXPECT_GT(tool->GetCostOfSolution(), 80u) << "the earth moved is paid for";
    const tVX9PreviewSelection* cell = tool->GetPreview()->Find(8, 6);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->heights[0], cell->heights[1]) << "the cross section is level";
    for (int32 z = 0; z <= 32; ++z)
        for (int32 x = 0; x <= 32; ++x)
            Terrain()->SetAltitude(Vertex(x, z), 100.0f + 200.0f * float(z));
    Pass(false, 4, 6, 11, 6);
    EXPECT_EQ(tool->GetFailureCode(), kVX9NetworkFailHeights) << "no ring holds a level road across a cliff face";
    EXPECT_EQ(tool->LastSmoothingRadius(), -1);
}

} // namespace
