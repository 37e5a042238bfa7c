// What the road tool makes of a solved cell when it builds: a piece id with an exemplar becomes a
// prebuilt piece drawn by its model (with a support model where the type has them), a lot's
// connection piece in the cell is kept and changed in place, and an immovable piece stays.
#include <gtest/gtest.h>

#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "networks/tool/road_world.h"

using namespace roadtest;

namespace {

constexpr uint32 kRoadExemplarGroup = 0x2821ED93;
constexpr uint32 kSupportNear = 0x5A0, kSupportFar = 0x5A1;

class RoadInsertion : public RoadWorld {
protected:
    RoadInsertion()
        : RoadWorld(DefaultPlacement() + "0xE974EAA7:{\"AF\"}=Uint32:2:{0x000005A0,0x000005A1}\n") {
        // The straight road has a model of its own.
        StoreExemplar(Key(kVX9ExemplarType, kRoadExemplarGroup, kStraight),
                      "0x00000020:{\"Exemplar Name\"}=String:0:{\"raised straight\"}\n");
    }

    // The network piece in the cell (no reference), or null.
    cVX9NetworkOccupant* PieceIn(uint32 x, uint32 z) {
        cVX9NetworkOccupant* found = nullptr;
        tVX9OccupantList list;
        const int32 at[2] = {int32(x), int32(z)};
        Occupants()->GetOccupantsByStandardCityCells(list, at, at, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
        for (cIVX9Occupant* o : list) {
            cJNAutoRefCount<cIVX9NetworkOccupant> face;
            if (o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
                found = dynamic_cast<cVX9NetworkOccupant*>(face.get());
        }
        Occupants()->ReleaseOccupantList(list);
        return found;
    }
};

TEST_F(RoadInsertion, PiecesWithAnExemplarAreBuiltAsModelsOnSupportsAtEveryOtherCell) {
    Open();
    Drag(4, 6, 11, 6, false);
    EXPECT_TRUE(Pieces().empty()) << "a preview builds nothing";
    Pass(true, 4, 6, 11, 6);
    ASSERT_EQ(tool->GetFailureCode(), 0u) << tool->GetFailureReasonString();
    for (uint32 x = 4; x <= 11; ++x) {
        SCOPED_TRACE(x);
        cVX9NetworkOccupant* piece = PieceIn(x, 6);
        ASSERT_NE(piece, nullptr);
        auto* modelled = dynamic_cast<cVX9NetworkOccupantWithPreBuiltModel*>(piece);
        if (x == 4 || x == 11) {
            EXPECT_EQ(modelled, nullptr) << "the ends have no exemplar";
            EXPECT_TRUE(piece->HasNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle));
            continue;
        }
        ASSERT_NE(modelled, nullptr);
        ASSERT_NE(modelled->GetDefaultExemplar(), nullptr);
        EXPECT_EQ(modelled->PieceId(), kStraight);
        EXPECT_FALSE(modelled->HasAnyNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle))
            << "the model stands for the quad";
        EXPECT_TRUE(modelled->HasNetworkFlag(kVX9NetworkPieceHiddenGround));
        EXPECT_FALSE(modelled->IsImmovable()) << "a solved cell's piece can be built over again";
        EXPECT_EQ(modelled->GetEdgeTypesFlag(0), 0x00020002u);
        // A straight along x stands on a pillar at odd x, the first of the zoom list at zoom 0.
        EXPECT_EQ(modelled->GetSupportModelId(), x % 2 == 1 ? kSupportNear : 0u);
        if (x % 2 == 1) {
            EXPECT_EQ(modelled->GetSupportAngle(), 0.0f);
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(modelled->GetSupportOffset()[i], 0.0f) << "under the middle, on flat ground";
        }
    }
    // Built over again, the modelled pieces are replaced like any other.
    Drag(4, 6, 11, 6, true);
    EXPECT_EQ(tool->GetFailureCode(), 0u) << tool->GetFailureReasonString();
    EXPECT_EQ(Pieces().size(), 8u);
}

TEST_F(RoadInsertion, SupportModelsStandOnTheSlope) {
    Open();
    // A rising straight along x: the pillar stands on the piece's surface, sunk by its steepness.
    for (int32 x = 0; x <= 32; ++x)
        for (int32 z = 0; z <= 32; ++z)
            Terrain()->SetAltitude(Vertex(x, z), 100.0f + 2.0f * float(x));
    Drag(4, 6, 9, 6, true);
    ASSERT_EQ(tool->GetFailureCode(), 0u) << tool->GetFailureReasonString();
    auto* modelled = dynamic_cast<cVX9NetworkOccupantWithPreBuiltModel*>(PieceIn(5, 6));
    ASSERT_NE(modelled, nullptr);
    ASSERT_EQ(modelled->GetSupportModelId(), kSupportNear);
    float position[3], ground = 0;
    modelled->GetPosition(position);
    ASSERT_TRUE(modelled->GetAltitude(position[0], position[2], ground));
    // Normals (-s, 1, 0) with s = 2/16: sunk 0.65 x 0.125 below the surface under its middle.
    EXPECT_NEAR(modelled->GetSupportOffset()[1], (ground - position[1]) - 0.65f * 0.125f, 1e-4f);
}

TEST_F(RoadInsertion, ALotsConnectionPieceIsKeptAndChangedInPlace) {
    Open();
    // A lot's connection piece at (10, 6), open to the north (the lot), and a road dragged to it from
    // the west. Its lot takes a road from the west (usable once joined), or wants one from the east
    // as well (joined but not usable yet), or takes none (the drag cannot join it).
    const float corners[4][3] = {{160, 100, 96}, {160, 100, 112}, {176, 100, 112}, {176, 100, 96}};
    const struct {
        uint32 most;
        bool joins, usable;
    } lots[] = {{0x00000202, true, true}, {0x00020202, true, false}, {0x00000200, false, false}};
    for (const auto& lot : lots) {
        SCOPED_TRACE(lot.most);
        cJNAutoRefCount<cVX9NetworkOccupant> node(new cVX9NetworkOccupant);
        ASSERT_TRUE(node->Init(corners));
        node->SetNetworkFlag(VX9FlagForNetworkType(0) | kVX9NetworkPieceConnectionNode);
        node->SetEdgeTypesFlag(0, 0x00000200);
        node->SetQuadDraw(kEnd, 1);
        node->SetConnectionNodeEdgeTypes(0x00000200, lot.most);
        ASSERT_TRUE(Occupants()->InsertOccupant(node.get(), 0));
        Drag(6, 6, 10, 6, true);
        EXPECT_EQ(PieceIn(10, 6), node.get()) << "the same piece";
        if (!lot.joins) {
            EXPECT_EQ(tool->GetFailureCode(), uint32(kVX9NetworkFailRules));
            EXPECT_EQ(node->GetEdgeTypesFlag(0), 0x00000200u);
            EXPECT_EQ(node->PieceId(), kEnd);
        } else {
            ASSERT_EQ(tool->GetFailureCode(), 0u) << tool->GetFailureReasonString();
            EXPECT_EQ(node->GetEdgeTypesFlag(0), 0x00000202u) << "the road joins it from the west";
            EXPECT_EQ(node->PieceId(), kCurve) << "the piece the cell was solved to";
            EXPECT_TRUE(node->HasNetworkFlag(kVX9NetworkPieceHiddenGround));
            EXPECT_FALSE(node->HasAnyNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle));
            EXPECT_EQ(node->IsUsable(), lot.usable);
            EXPECT_EQ(node->GetPathIDOverride(), 0u) << "no model: no path of its own";
        }
        Occupants()->RemoveOccupant(node.get(), true, 0);
        for (uint32 x = 6; x < 10; ++x)
            if (cVX9NetworkOccupant* p = PieceIn(x, 6))
                Occupants()->RemoveOccupant(p, true, 0);
    }
}

} // namespace
