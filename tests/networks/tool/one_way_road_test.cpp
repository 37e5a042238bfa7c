// One-way roads: the direction a drag gives its cells, the direction carried on into the one-way
// road a drag joins, junctions that stop it, directions that meet head on, and the grouped inner
// edges of wide networks.
#include <gtest/gtest.h>

#include <map>

#include "networks/tool/road_world.h"

using namespace roadtest;

class cVX9NetworkToolTestAccess {
public:
    static cVX9NetworkWorldCache& Cache(cVX9NetworkTool& t) { return t.mCache; }
    static std::set<uint32>& SolveSet(cVX9NetworkTool& t) { return t.mSolveSet; }
    static void SetValid(cVX9NetworkTool& t, int32 n) { t.mValidSteps = n; }
    static void Assign(cVX9NetworkTool& t, uint32 type) {
        t.mValidSteps = t.mTotalSteps;
        t.CreateCellInfosForCurrentPlacementTiles(type);
        t.AssignEdgeMajorTypes(type);
        t.AddGroupingInfo(type);
    }
    static void Resolve(cVX9NetworkTool& t, uint32 type) { t.ResolveOneWayConflicts(type); }
};
using Access = cVX9NetworkToolTestAccess;

namespace {

constexpr uint32 kOneWay = 10;

class OneWayRoad : public RoadWorld {
protected:
    OneWayRoad() {
        Store(Key(kVX9TileRuleType, kVX9TileRuleGroup, 0x11), Raw(kRoadRules));
        Store(Key(kVX9TileRuleType, kVX9TileRuleGroup, 0x12), Raw("#\n"));
        StoreExemplar(Key(kVX9ExemplarType, kVX9PlacementExemplarGroup, 0x8BDA0C2B), DefaultPlacement());
    }
    void OpenOneWay() {
        Open(32);
        oneWay = manager->GetNetworkTool(kOneWay, false);
        ASSERT_NE(oneWay, nullptr);
        ASSERT_TRUE(oneWay->Init());
    }
    void Build(uint32 x1, uint32 z1, uint32 x2, uint32 z2) {
        Pass(false, x1, z1, x2, z2, oneWay, kOneWay);
        ASSERT_EQ(oneWay->GetFailureCode(), 0u) << oneWay->GetFailureReasonString();
        Pass(true, x1, z1, x2, z2, oneWay, kOneWay);
        ASSERT_EQ(oneWay->GetFailureCode(), 0u) << oneWay->GetFailureReasonString();
    }
    // The one-way byte of every piece, by packed cell id.
    std::map<uint32, uint8> Directions() {
        std::map<uint32, uint8> out;
        tVX9OccupantList list;
        Occupants()->GetOccupantsByStandardCityCells(list, nullptr, nullptr, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
        for (cIVX9Occupant* o : list) {
            cJNAutoRefCount<cIVX9NetworkOccupant> face;
            if (!o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
                continue;
            auto* p = dynamic_cast<cVX9NetworkOccupant*>(face.get());
            uint32 x = 0, z = 0;
            p->GetOccupiedCell(x, z);
            out[VX9PackNetworkCellId(x, z)] = p->GetOneWayDirections();
        }
        Occupants()->ReleaseOccupantList(list);
        return out;
    }
    cVX9NetworkTool* oneWay = nullptr;
};

// Two bits per edge: west in bits 0-1, north 2-3, east 4-5, south 6-7.
constexpr uint8 Bits(uint8 west, uint8 north, uint8 east, uint8 south) {
    return uint8(west | north << 2 | east << 4 | south << 6);
}

TEST(OneWayTable, ValuesByDirectionAndAxis) {
    // Towards +x or +z is 1, towards -x or -z 2; a direction along the other axis gives none.
    const uint8 x[8] = {2, 2, 0, 1, 1, 1, 0, 2}, z[8] = {0, 2, 2, 2, 0, 1, 1, 1};
    for (uint32 d = 0; d < 8; ++d) {
        EXPECT_EQ(cVX9NetworkTool::OneWayTypeForEdge(0, d), x[d]) << d;
        EXPECT_EQ(cVX9NetworkTool::OneWayTypeForEdge(2, d), x[d]) << d;
        EXPECT_EQ(cVX9NetworkTool::OneWayTypeForEdge(1, d), z[d]) << d;
        EXPECT_EQ(cVX9NetworkTool::OneWayTypeForEdge(3, d), z[d]) << d;
    }
}

TEST_F(OneWayRoad, EachDragDirectionIsKeptOnEveryCellWithOpenEnds) {
    const struct {
        uint32 x1, z1, x2, z2;
        uint8 first, middle, last;
    } cases[] = {
        {4, 6, 9, 6, Bits(0, 0, 1, 0), Bits(1, 0, 1, 0), Bits(1, 0, 0, 0)},
        {9, 6, 4, 6, Bits(2, 0, 0, 0), Bits(2, 0, 2, 0), Bits(0, 0, 2, 0)},
        {6, 4, 6, 9, Bits(0, 0, 0, 1), Bits(0, 1, 0, 1), Bits(0, 1, 0, 0)},
        {6, 9, 6, 4, Bits(0, 2, 0, 0), Bits(0, 2, 0, 2), Bits(0, 0, 0, 2)},
    };
    for (const auto& c : cases) {
        OpenOneWay();
        Build(c.x1, c.z1, c.x2, c.z2);
        const auto d = Directions();
        ASSERT_EQ(d.size(), 6u);
        EXPECT_EQ(d.at(VX9PackNetworkCellId(c.x1, c.z1)), c.first) << c.x1 << "," << c.z1;
        EXPECT_EQ(d.at(VX9PackNetworkCellId(c.x2, c.z2)), c.last);
        EXPECT_EQ(d.at(VX9PackNetworkCellId((c.x1 + c.x2) / 2, (c.z1 + c.z2) / 2)), c.middle);
        oneWay->Shutdown();
        city->Shutdown();
        city = nullptr;
    }
}

TEST_F(OneWayRoad, ADiagonalDragGivesEveryEdgeOfItsStaircaseTheDragsDirection) {
    OpenOneWay();
    Build(4, 4, 8, 8);
    for (const auto& [id, byte] : Directions())
        for (uint32 e = 0; e < 4; ++e) {
            const uint8 v = (byte >> (2 * e)) & 3;
            EXPECT_TRUE(v == 0 || v == 1) << "towards +x and +z on every edge, cell " << (id & 0xFFFF) << ","
                                          << (id >> 16) << " edge " << e;
        }
}

TEST_F(OneWayRoad, AJoinedOneWayRoadTakesTheDragsDirectionUpToAJunction) {
    OpenOneWay();
    Build(16, 6, 8, 6);  // towards -x
    Build(12, 6, 12, 12); // a branch south from the middle: a junction at 12,6
    auto before = Directions();
    EXPECT_EQ(before.at(VX9PackNetworkCellId(10, 6)), Bits(2, 0, 2, 0));
    Build(3, 6, 8, 6); // towards +x, onto the old road's west end
    const auto d = Directions();
    for (uint32 x = 4; x <= 11; ++x)
        EXPECT_EQ(d.at(VX9PackNetworkCellId(x, 6)), Bits(1, 0, 1, 0)) << "now towards +x at " << x;
    EXPECT_EQ(d.at(VX9PackNetworkCellId(12, 6)) & 3, 1) << "the junction's west edge follows its neighbour";
    EXPECT_EQ((d.at(VX9PackNetworkCellId(12, 6)) >> 4) & 3, 2) << "its east edge keeps the old direction";
    for (uint32 x = 13; x <= 15; ++x)
        EXPECT_EQ(d.at(VX9PackNetworkCellId(x, 6)), Bits(2, 0, 2, 0)) << "beyond the junction nothing changes, " << x;
}

TEST_F(OneWayRoad, ASavedCityKeepsItsOneWayDirections) {
    std::map<uint32, uint8> before;
    {
        OpenOneWay();
        Build(4, 6, 12, 6);
        Build(9, 6, 9, 10); // a branch: a junction at 9,6
        before = Directions();
        ASSERT_EQ(before.size(), 13u);
        oneWay->Shutdown();
        ASSERT_TRUE(Save(city.get()));
        city->Shutdown();
        city = nullptr;
    }
    Deliver();
    city = Load();
    ASSERT_TRUE(city);
    ASSERT_TRUE(city->Init());
    Attach();
    EXPECT_EQ(Directions(), before);
    oneWay = manager->GetNetworkTool(kOneWay, false);
    ASSERT_TRUE(oneWay->Init());
    Build(2, 6, 4, 6); // onto the loaded road's west end, the same way: nothing contradicts
    EXPECT_EQ(Directions().at(VX9PackNetworkCellId(6, 6)), Bits(1, 0, 1, 0));
}

TEST_F(OneWayRoad, DirectionsThatMeetHeadOnAreClearedOnBothSidesAndTheNeighbourSolvedAgain) {
    OpenOneWay();
    ASSERT_TRUE(oneWay->DrawNetworkLine({20, 20}, {20, 20}, false, kOneWay));
    Access::SetValid(*oneWay, 1);
    cVX9NetworkWorldCache& cache = Access::Cache(*oneWay);
    // A cell whose straight west edge and whose north edge (turning east) both leave through its
    // east edge, in opposite directions; its east neighbour carries the east edge's direction.
    cVX9NetworkCellInfo* c = cache.CreateCell(VX9PackNetworkCellId(5, 5));
    c->edgeFlags[kOneWay] = 0x00000102;
    c->oneWay = Bits(1, 2, 1, 0);
    c->inSolveSet = true;
    Access::SolveSet(*oneWay).insert(VX9PackNetworkCellId(5, 5));
    cVX9NetworkCellInfo* east = cache.CreateCell(VX9PackNetworkCellId(6, 5));
    east->edgeFlags[kOneWay] = 0x00020002;
    east->oneWay = Bits(1, 0, 1, 0);
    Access::Resolve(*oneWay, kOneWay);
    EXPECT_EQ(cache.GetCell(VX9PackNetworkCellId(5, 5))->oneWay, Bits(1, 2, 0, 0));
    EXPECT_EQ(cache.GetCell(VX9PackNetworkCellId(6, 5))->oneWay, Bits(0, 0, 1, 0));
    EXPECT_TRUE(cache.GetCell(VX9PackNetworkCellId(6, 5))->inSolveSet);
    EXPECT_EQ(Access::SolveSet(*oneWay).count(VX9PackNetworkCellId(6, 5)), 1u);
}

TEST_F(OneWayRoad, AWideDragJoinsEachLineOnAndGroupsTheCellsOfAStep) {
    Open(32);
    cVX9NetworkTool* highway = manager->GetNetworkTool(2, false);
    ASSERT_NE(highway, nullptr);
    ASSERT_TRUE(highway->Init());
    ASSERT_TRUE(highway->DrawNetworkLine({4, 6}, {9, 6}, false, 2));
    ASSERT_EQ(highway->GetTotalStepCount(), 6);
    Access::Assign(*highway, 2);
    cVX9NetworkWorldCache& cache = Access::Cache(*highway);
    uint32 grouped = 0;
    for (const cVX9NetworkTool::tDraggedStep& step : highway->GetDraggedSteps()) {
        ASSERT_EQ(step.last - step.first, 1u) << "two cells a step";
        for (uint32 k = step.first; k <= step.last; ++k) {
            const auto p = highway->GetDraggedCells()[k];
            const uint32 w = cache.GetCell(VX9PackNetworkCellId(p.x, p.y))->edgeFlags[2];
            EXPECT_EQ(w & 0xFF, p.x > 4 ? 2u : 0u) << "west joins the previous step, " << p.x;
            EXPECT_EQ((w >> 16) & 0xFF, p.x < 9 ? 2u : 0u) << "east the next";
            const uint32 inner = k == step.first ? (w >> 24) & 0xFF : (w >> 8) & 0xFF;
            EXPECT_EQ(inner, 4u) << "the inner edge is grouped, without a connection";
            grouped += inner == 4;
        }
    }
    EXPECT_EQ(grouped, 12u);
}

} // namespace
