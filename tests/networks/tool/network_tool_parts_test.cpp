// The network tool's smaller parts: placement exemplars, the mixed-type ini, drag snapping and
// cells, prices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "networks/tool/data/vx9_network_resources.h"
#include "networks/tool/road_world.h"
#include "util/io/jn_ini_file.h"

using namespace roadtest;

namespace {

class PlacementRead : public RoadWorld {
protected:
    bool Read(const std::string& properties, tVX9PlacementParams& p, std::string& error) {
        const Key key(kVX9ExemplarType, kVX9PlacementExemplarGroup, 0x1234);
        StoreExemplar(key, properties);
        cJNAutoRefCount<cIVXResExemplar> e = LoadExemplar(key);
        return e && VX9ReadPlacementParams(e->AsIVXPropertyHolder(), p, error);
    }
};

TEST_F(PlacementRead, ValuesAreReadAndBadExemplarsRefused) {
    const struct {
        const char* name;
        std::string properties;
        bool accepted;
    } cases[] = {
        {"nothing: the defaults", "0x12345678:{\"X\"}=Uint32:0:{1}\n", true},
        {"an angle of 90 degrees", "0x879D12E7:{\"A\"}=Float32:0:{90}\n", false},
        {"a negative angle", "0x07B36C71:{\"C\"}=Float32:0:{-3}\n", false},
        {"a negative earth cost", "0x6A2D49F4:{\"AD\"}=Float32:0:{-0.5}\n", false},
        {"an angle just below 90", "0x879D12E7:{\"A\"}=Float32:0:{89.9}\n", true},
    };
    for (const auto& c : cases) {
        tVX9PlacementParams p;
        p.valueK = 77;
        std::string error;
        EXPECT_EQ(Read(c.properties, p, error), c.accepted) << c.name;
        EXPECT_EQ(error.empty(), c.accepted) << c.name;
        if (!c.accepted)
            EXPECT_EQ(p.valueK, 77.0f) << c.name << ": a refused exemplar changes nothing";
    }
    cVX9NetworkTypeInfo row;
    row.ComputeDerivedValues();
    EXPECT_NEAR(row.slopeLimit, 10.0f, 1e-4);
    EXPECT_NEAR(row.bendLimit, 10.0f, 1e-4);
    EXPECT_NEAR(row.slopeB, 20.0f, 1e-4) << "angles without a value give 10, 10 and 20";

    tVX9PlacementParams p;
    std::string error;
    ASSERT_TRUE(Read("0xE974EAA4:{\"S\"}=Uint32:3:{1,2,3}\n0xE974EAA5:{\"T\"}=Uint32:1:{9}\n"
                     "0xC804DD93:{\"K\"}=Float32:0:{16}\n0x4A2D49B9:{\"AA\"}=Uint32:0:{25}\n",
                     p, error));
    EXPECT_EQ(p.listT, (std::vector<uint32>{9, 0, 0})) << "a short list beside S is lengthened";
    EXPECT_EQ(p.listU, (std::vector<float>{10, 10, 10}));
    EXPECT_EQ(p.valueK, 16.0f);
    EXPECT_EQ(p.valueAA, 25u);
    EXPECT_EQ(p.valueR, 1000u);
}

class RefusedPlacement : public RoadWorld {
protected:
    RefusedPlacement() : RoadWorld("0x879D12E7:{\"A\"}=Float32:0:{95}\n0x4A2D49B9:{\"AA\"}=Uint32:0:{99}\n") {}
};

TEST_F(RefusedPlacement, TheRowKeepsItsDefaultsAndStreetsDragOnlyStraight) {
    EXPECT_EQ(nVX9NetworkTypes::ReloadRules(), 1u) << "the road's exemplar is refused";
    EXPECT_EQ(nVX9NetworkTypes::TypeInfo(0).params.valueAA, 1u);
    EXPECT_EQ(nVX9NetworkTypes::TypeInfo(3).params.flagI, 1);
    EXPECT_EQ(nVX9NetworkTypes::TypeInfo(2).straightPenWidth, 2);
    EXPECT_EQ(nVX9NetworkTypes::TypeInfo(0).evaluators.size(), 2u);
}

TEST(MixedTypeRules, SolutionsNeedFiveFieldsAndOverridesGoBothWays) {
    nVX9NetworkTypes::ClearAll();
    auto ini = VX9MakeIniFromText("[RoadRailIntersectionSolutions]\n"
                                  "a = 0x00020002, 0x02000200, 0x5100, 1, 0\n"
                                  "b = 0x00000002, 0x02000200, 0x5200, 0\n"
                                  "c = 0x00020002, 0x02000200, 0x5300, 2, 1\n"
                                  "[AllowedOverrides]\n"
                                  "x = Road, street\n"
                                  "y = Road, Nothing\n");
    nVX9NetworkTypes::ReadMixedTypeRules(*ini);
    const auto* roadRail = nVX9NetworkTypes::MixedTypeSolutions(1, 0);
    ASSERT_NE(roadRail, nullptr);
    ASSERT_EQ(roadRail->size(), 1u) << "four fields add nothing";
    const tVX9MixedTypeSolution& s = roadRail->at({0x00020002, 0x02000200});
    EXPECT_EQ(s.pieceId, 0x5300u) << "a later entry for the same words replaces the earlier";
    EXPECT_EQ(s.orientation, 0x82);
    EXPECT_EQ(nVX9NetworkTypes::TypeInfo(0).overrideMask, 1u << 3);
    EXPECT_EQ(nVX9NetworkTypes::TypeInfo(3).overrideMask, 1u << 0);
    nVX9NetworkTypes::ClearAll();
}

TEST(NetworkCost, EarthIsRoundedHalfToEvenAndTheSumSaturates) {
    const struct {
        float moved, perUnit;
        int64 cost;
    } cases[] = {
        {25, 0.1f, 2}, {35, 0.1f, 4}, {0, 0.1f, 0}, {10, 0, 0}, {3e7f, 0.5f, 15000000}, {1e20f, 1e10f, std::numeric_limits<int64>::max()},
        {5, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VX9NetworkEarthCost(c.moved, c.perUnit), c.cost) << c.moved << " x " << c.perUnit;
    EXPECT_EQ(VX9NetworkSaturatedCost(5000000000LL), 0xFFFFFFFFu) << "never wraps to a small price";
    EXPECT_EQ(VX9NetworkSaturatedCost(-4), 0u);
    EXPECT_EQ(VX9NetworkSaturatedCost(123), 123u);
    EXPECT_EQ(cVX9NetworkTool::GetFailureReasonString(0), "");
    EXPECT_EQ(cVX9NetworkTool::GetFailureReasonString(kVX9NetworkFailRules), "## Missing failure reason string ##");
}

class DragCells : public RoadWorld {};

TEST_F(DragCells, SegmentsSnapToStraightAndDiagonalPartsInsideTheCity) {
    Open(32);
    const struct {
        uint32 x1, z1, x2, z2;
        bool snap;
        int32 total, straight;
        uint32 straightDir;
        std::vector<uint32> cellsPerStep;
        cVX9NetworkTool::tPoint last;
    } cases[] = {
        {10, 10, 11, 20, true, 11, 11, 6, std::vector<uint32>(11, 1), {10, 20}},
        {0, 0, 7, 5, true, 7, 0, 4, {1, 2, 2, 2, 2, 2, 1}, {6, 5}},
        {0, 0, 5, 5, true, 6, 0, 6, {1, 2, 2, 2, 2, 2}, {5, 5}},
        {3, 3, 3, 3, true, 1, 1, 2, {1}, {3, 3}},
        {0, 0, 10, 3, false, 11, 7, 4, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1}, {10, 3}},
        {20, 5, 8, 5, true, 13, 13, 0, std::vector<uint32>(13, 1), {8, 5}},
        {28, 30, 45, 30, true, 4, 4, 4, std::vector<uint32>(4, 1), {31, 30}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(tool->DrawNetworkLine({c.x1, c.z1}, {c.x2, c.z2}, c.snap, 0));
        const auto& steps = tool->GetDraggedSteps();
        EXPECT_EQ(tool->GetTotalStepCount(), c.total) << c.x2 << "," << c.z2;
        EXPECT_EQ(tool->GetStraightStepCount(), c.straight) << c.x2 << "," << c.z2;
        EXPECT_EQ(tool->StraightDirection(), c.straightDir) << c.x2 << "," << c.z2;
        std::vector<uint32> per;
        for (const auto& s : steps)
            per.push_back(s.last - s.first + 1);
        EXPECT_EQ(per, c.cellsPerStep) << c.x2 << "," << c.z2;
        const auto& cells = tool->GetDraggedCells();
        ASSERT_FALSE(cells.empty());
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
                                [&](const auto& p) { return p.x == c.last.x && p.y == c.last.y; }))
            << c.x2 << "," << c.z2;
        for (const auto& p : cells)
            EXPECT_TRUE(p.x < 32 && p.y < 32) << "every dragged cell stays inside the city";
    }
    ASSERT_TRUE(tool->DrawNetworkLine({0, 0}, {5, 5}, true, 0));
    const auto& cells = tool->GetDraggedCells();
    EXPECT_EQ(cells[1].x, 0u) << "the first move of a diagonal goes along z";
    EXPECT_EQ(cells[1].y, 1u);
}

} // namespace
