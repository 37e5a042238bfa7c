// Roads dragged on the city's terrain: previewed with their cost, built as pieces that carry their
// edges and heights, joined by later drags, refused with the reason, saved and loaded.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/messages/jn_message2_standard.h"

#include "networks/tool/road_world.h"

using namespace roadtest;

namespace {

class RoadBuild : public RoadWorld {};

TEST_F(RoadBuild, AStraightDragIsPreviewedPricedAndBuilt) {
    Open();
    Pass(false, 4, 6, 11, 6);
    EXPECT_EQ(tool->GetFailureCode(), 0u);
    EXPECT_EQ(tool->GetValidStepCount(), 8);
    EXPECT_EQ(tool->GetCostOfSolution(), 80u) << "eight cells at 10, no earth moved";
    ASSERT_EQ(tool->GetPreview()->Size(), 8u);
    const tVX9PreviewSelection* end = tool->GetPreview()->Find(4, 6);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->textured);
    EXPECT_EQ(end->texture, kEnd);
    EXPECT_EQ((std::vector<uint8>(end->rgba, end->rgba + 4)), (std::vector<uint8>{0x66, 0x4D, 0x00, 0xFF}));
    EXPECT_TRUE(Pieces().empty()) << "a preview builds nothing";

    Pass(true, 4, 6, 11, 6);
    const std::vector<Built> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 8u);
    EXPECT_EQ(pieces.front().piece, kEnd);
    EXPECT_EQ(pieces.back().piece, kEnd);
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].piece, kStraight) << i;
        EXPECT_EQ(pieces[i].edges, 0x00020002u) << "west and east";
        for (float h : pieces[i].heights)
            EXPECT_FLOAT_EQ(h, 100.0f);
    }
}

} // namespace

namespace {

// A round hill of `rise` over flat ground at 100, centred on vertex (cx, cz).
void Hill(cILNDTerrain* t, int32 cells, float cx, float cz, float rise, float radius) {
    for (int32 z = 0; z <= cells; ++z)
        for (int32 x = 0; x <= cells; ++x) {
            const float d = std::sqrt((x - cx) * (x - cx) + (z - cz) * (z - cz));
            t->SetAltitude(x + z * (cells + 1), 100.0f + rise * std::max(0.0f, 1.0f - d / radius));
        }
}

TEST_F(RoadBuild, ARoadOverAHillKeepsItsCrossSectionsLevelItsSlopesInLimitsAndTheGroundUnderIt) {
    Open(32);
    Hill(Terrain(), 32, 12, 10.5f, 30, 7);
    Drag(3, 10, 21, 10, false);
    ASSERT_EQ(tool->GetFailureCode(), 0u) << tool->GetFailureReasonString();
    const uint32 shown = tool->GetCostOfSolution();
    EXPECT_GE(shown, 190u);
    Pass(true, 3, 10, 21, 10);
    EXPECT_EQ(tool->GetCostOfLastBuild(), int64(shown)) << "built as shown";
    const std::vector<Built> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 19u);
    const float slope = 16.0f * std::tan(25.0f * 3.14159265f / 180.0f);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Built& b = pieces[i];
        EXPECT_FLOAT_EQ(b.heights[0], b.heights[1]) << b.x << ": the west cross section is level";
        EXPECT_FLOAT_EQ(b.heights[2], b.heights[3]) << b.x;
        EXPECT_LE(std::fabs(b.heights[3] - b.heights[0]), slope + 0.01f) << b.x;
        for (int k = 0; k < 4; ++k) {
            const int32 vx = int32(b.x) + (k >= 2 ? 1 : 0), vz = int32(b.z) + (k == 1 || k == 2 ? 1 : 0);
            EXPECT_NEAR(Terrain()->GetAltitude(Vertex(vx, vz)), b.heights[k], 0.002f) << "the ground meets the piece";
        }
    }
    EXPECT_GT(pieces[9].heights[0], 120.0f) << "the road climbs the hill";
}

TEST_F(RoadBuild, DragsThatCannotBeBuiltSayWhyAndBuildNothing) {
    const struct {
        const char* name;
        uint32 type;
        void (*shape)(RoadBuild&);
        uint32 code;
    } cases[] = {
        {"a cliff too high for the corners to reach", 0,
         [](RoadBuild& w) {
             for (int32 z = 0; z <= 32; ++z)
                 for (int32 x = 8; x <= 32; ++x)
                     w.Terrain()->SetAltitude(w.Vertex(x, z), 190.0f);
         },
         kVX9NetworkFailHeights},
        {"an immovable piece of another network in the way", 0,
         [](RoadBuild& w) {
             cJNAutoRefCount<cVX9NetworkOccupant> rail(new cVX9NetworkOccupant);
             rail->SetNetworkFlag(0x2 | kVX9NetworkPieceImmovable);
             const float c[4][3] = {{128, 100, 96}, {128, 100, 112}, {144, 100, 112}, {144, 100, 96}};
             rail->Init(c);
             ASSERT_TRUE(w.Occupants()->InsertOccupant(rail->AsOccupant(), 0));
         },
         kVX9NetworkFailReserved},
        {"a network without rules", 3, [](RoadBuild&) {}, kVX9NetworkFailRules},
        {"a start in the water", 0, [](RoadBuild& w) { w.Flood(4, 6); }, kVX9NetworkFailStart},
        {"water on the fourth step", 0, [](RoadBuild& w) { w.Flood(7, 6); }, kVX9NetworkFailStart},
    };
    for (const auto& c : cases) {
        Open(32);
        c.shape(*this);
        cVX9NetworkTool* t = manager->GetNetworkTool(c.type, false);
        ASSERT_TRUE(t->Init());
        Pass(false, 4, 6, 11, 6, t, c.type);
        EXPECT_EQ(t->GetFailureCode(), c.code) << c.name;
        EXPECT_EQ(t->GetValidStepCount(), 0) << c.name;
        EXPECT_NE(t->GetFailureReasonString(), "") << c.name;
        Pass(true, 4, 6, 11, 6, t, c.type);
        size_t roads = 0;
        for (const Built& b : Pieces())
            roads += b.piece != 0;
        EXPECT_EQ(roads, 0u) << c.name;
        t->Shutdown();
        city->Shutdown();
        city = nullptr;
    }
}

TEST_F(RoadBuild, NewDragsJoinTheRoadsAlreadyThere) {
    Open(32);
    Drag(4, 6, 11, 6, true);
    ASSERT_EQ(Pieces().size(), 8u);
    Drag(8, 2, 8, 6, false);
    ASSERT_EQ(tool->GetFailureCode(), 0u);
    const tVX9PreviewSelection* joint = tool->GetPreview()->Find(8, 6);
    ASSERT_NE(joint, nullptr) << "the joint is previewed with its new piece";
    EXPECT_EQ(joint->texture, kTee);
    Pass(true, 8, 2, 8, 6);
    std::vector<Built> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 12u) << "four new cells, the joint replaced";
    EXPECT_EQ(PieceAt(pieces, 8, 6)->piece, kTee);
    EXPECT_EQ(PieceAt(pieces, 8, 6)->edges, 0x00020202u) << "west, north and east";
    EXPECT_EQ(PieceAt(pieces, 8, 2)->piece, kEnd);
    EXPECT_EQ(PieceAt(pieces, 8, 4)->piece, kStraight);

    Drag(8, 10, 8, 6, true);
    pieces = Pieces();
    EXPECT_EQ(PieceAt(pieces, 8, 6)->piece, kCross);
    EXPECT_EQ(PieceAt(pieces, 8, 7)->piece, kStraight);
}

TEST_F(RoadBuild, ADiagonalDragIsAStaircaseOfCurves) {
    Open(32);
    Drag(2, 2, 6, 6, true);
    ASSERT_EQ(tool->GetFailureCode(), 0u);
    const std::vector<Built> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 9u) << "one start cell, then two cells a step";
    EXPECT_EQ(PieceAt(pieces, 2, 2)->piece, kEnd);
    EXPECT_EQ(PieceAt(pieces, 6, 6)->piece, kEnd);
    for (const Built& b : pieces)
        if (!((b.x == 2 && b.z == 2) || (b.x == 6 && b.z == 6)))
            EXPECT_EQ(b.piece, kCurve) << b.x << "," << b.z;
}

TEST_F(RoadBuild, ARoadIsSavedAndLoadedWithItsPiecesHeightsAndGround) {
    std::vector<Built> before;
    std::vector<float> ground;
    {
        Open(32);
        Hill(Terrain(), 32, 12, 10.5f, 24, 6);
        Drag(3, 10, 21, 10, true);
        ASSERT_EQ(tool->GetFailureCode(), 0u);
        before = Pieces();
        ASSERT_EQ(before.size(), 19u);
        for (int32 v = 0; v < 33 * 33; ++v)
            ground.push_back(Terrain()->GetAltitude(v));
    }
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    const std::vector<Built> after = Pieces();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].piece, before[i].piece);
        EXPECT_EQ(after[i].turn, before[i].turn);
        EXPECT_EQ(after[i].edges, before[i].edges);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(after[i].heights[k], before[i].heights[k]);
    }
    for (int32 v = 0; v < 33 * 33; ++v)
        ASSERT_EQ(Terrain()->GetAltitude(v), ground[size_t(v)]) << v;
    Drag(12, 4, 12, 10, true);
    EXPECT_EQ(tool->GetFailureCode(), 0u) << tool->GetFailureReasonString();
    EXPECT_EQ(PieceAt(Pieces(), 12, 10)->piece, kTee) << "a new drag joins the loaded road";
}

} // namespace

namespace {

struct ViewSettings {
    int32 zoom, rotation;
};

TEST_F(RoadBuild, APieceByIdIsTurnedTwiceAndTheViewZoomPicksThePreviewTexture) {
    Open(32);
    Terrain()->SetAltitude(Vertex(3, 4), 104.0f);
    ASSERT_TRUE(tool->PlaceNetworkOccupantById(3, 3, kStraight, true, 0));
    const std::vector<Built> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].turn, 2);
    EXPECT_EQ(pieces[0].heights[1], 104.0f) << "at the ground's heights";
    EXPECT_FALSE(tool->PlaceNetworkOccupantById(32, 3, kStraight, true, 0));

    ViewSettings before{0, 0}, after{3, 1};
    cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
    m->SetType(cVX9NetworkTool::kMsgViewChanged);
    m->SetVoid1(&before);
    m->SetVoid2(&after);
    server->MessageSend(m.get());
    EXPECT_EQ(tool->GetViewZoom(), 3);
    Pass(false, 10, 10, 14, 10);
    EXPECT_EQ(tool->GetPreview()->Find(10, 10)->texture, kEnd + 3);
    cJNAutoRefCount<cJNMessage2Standard> other(new cJNMessage2Standard);
    other->SetType(0x12345678);
    other->SetVoid2(&before);
    server->MessageSend(other.get());
    EXPECT_EQ(tool->GetViewZoom(), 3) << "other messages leave it alone";
}

} // namespace
