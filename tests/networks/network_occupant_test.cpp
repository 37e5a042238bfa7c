#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ground/auto_ref_count.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "networks/network_messages.h"
#include "networks/network_record.h"
#include "networks/pieces/vx9_edge_connection_store.h"
#include "networks/pieces/network_piece_classes.h"
#include "networks/pieces/vx9_network_occupant.h"

namespace {

using nettest::NewPiece;

constexpr uint32 kRoad = uint32(eVX9NetworkType::Road);
constexpr uint32 kRail = uint32(eVX9NetworkType::Rail);
constexpr uint32 kHighway = uint32(eVX9NetworkType::Highway);
constexpr uint32 kPipe = uint32(eVX9NetworkType::Pipe);
constexpr uint32 kAvenue = uint32(eVX9NetworkType::Avenue);

TEST(NetworkEdgeMasks, ActiveUngroupedAndGroupedEdgesOfAWord) {
    const struct {
        uint32 word, active, noGroup, grouped;
    } cases[] = {
        {0x00000000, 0b0000, 0b0000, 0b0000},
        {0x00020002, 0b0101, 0b0101, 0b0000}, // straight from west to east
        {0x04000000, 0b1000, 0b0000, 0b1000}, // only the group bit on edge 3
        {0x01030000, 0b1100, 0b1100, 0b0000}, // diagonals on edges 2 and 3
        {0xF8F8F8F8, 0b0000, 0b0000, 0b0000}, // minor types alone connect nothing
        {0x07070707, 0b1111, 0b1111, 0b1111},
        {0x00000406, 0b0011, 0b0001, 0b0011},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.word);
        EXPECT_EQ(VX9ActiveEdges(c.word), c.active);
        EXPECT_EQ(VX9ActiveEdgesNoGroup(c.word), c.noGroup);
        EXPECT_EQ(VX9GroupedEdges(c.word), c.grouped);
    }
}

TEST(NetworkEdgeStore, UpdatesKeepThePrimaryTypeAndOneEntryPerOtherType) {
    cVX9EdgeConnectionStore store;
    const struct {
        uint32 type, word;
        uint8 primary;
        uint32 entries;
        uint32 combined;
    } steps[] = {
        {kRoad, 0x00020002, kRoad, 0, 0x00020002},
        {kRail, 0x02000200, kRoad, 1, 0x02020202},  // a second type gets an entry
        {kPipe, 0x00000002, kRoad, 2, 0x02020202},
        {kRail, 0x00000100, kRoad, 2, 0x00020102},  // an entry's word replaced
        {kRail, 0, kRoad, 1, 0x00020002},           // and removed (the last entry moves up)
        {kHighway, 0, kRoad, 1, 0x00020002},        // removing an absent type changes nothing
        {kRoad, 0, kRoad, 1, 0x00000002},           // the primary word may be 0; the type stays
        {kRail, 0x00020000, kRail, 1, 0x00020002},  // a type set over a 0 primary word takes its place
        {kPipe, 0, kRail, 0, 0x00020000},
    };
    for (const auto& s : steps) {
        store.SetEdgeTypeConfig(s.type, s.word);
        SCOPED_TRACE(::testing::Message() << "type " << s.type << " word " << std::hex << s.word);
        EXPECT_EQ(store.GetPrimaryType(), s.primary);
        EXPECT_EQ(store.GetEntryCount(), s.entries);
        EXPECT_EQ(store.GetEdgeTypeConfig(), s.combined);
        EXPECT_EQ(store.GetEdgeTypeConfig(s.type), s.word);
    }
    EXPECT_EQ(store.GetEdgeTypeConfig(kAvenue), 0u) << "a type not present";

    cVX9EdgeConnectionStore raised;
    raised.SetEdgeTypeConfig(kRoad, 0x2);
    raised.SetEdgeTypeConfig(kHighway, 0x200);
    raised.SetEdgeTypeConfig(uint32(eVX9NetworkType::Monorail), 0x20000);
    EXPECT_EQ(raised.GetRaisedEdgeTypeConfig(), 0x20200u);

    cVX9EdgeConnectionStore copy = raised; // deep: changing the copy leaves the original
    copy.SetEdgeTypeConfig(kHighway, 0x100);
    EXPECT_EQ(raised.GetEdgeTypeConfig(kHighway), 0x200u);
    EXPECT_FALSE(copy == raised);
    copy = raised;
    EXPECT_TRUE(copy == raised);
}

TEST(NetworkOccupant, ANewPieceCarriesNothing) {
    auto piece = NewPiece();
    EXPECT_EQ(piece->GetType(), 0xC772BF98u);
    EXPECT_EQ(piece->GetKWCLSID(), 0xC9C05C6Eu);
    EXPECT_EQ(piece->GetNetworkFlag(), 0x06000000u);
    for (uint32 t = 0; t < kVX9NetworkTypeCount; ++t)
        EXPECT_FALSE(piece->IsOfType(t)) << t;
    EXPECT_EQ(piece->GetActiveEdges(), 0u);
    EXPECT_EQ(piece->GetOneWayDirections(), 0u);
    uint32 x = 1, z = 1;
    EXPECT_FALSE(piece->GetComplexPieceOrigin(x, z));
    EXPECT_FALSE(piece->CheckForRetrofit());
    float ceiling = 0;
    EXPECT_FALSE(piece->GetPassageCeiling(ceiling));
    uint32 a = 0, b = 0;
    EXPECT_FALSE(piece->GetConnectionNodeEdgeTypes(a, b));
    EXPECT_TRUE(piece->HasProperty(kVX9PropertyAlwaysOnNetworkPiece));
    EXPECT_FALSE(piece->HasProperty(kVX9PropertyOneWayDirections)) << "reads never create a property";

    for (uint32 iid : {kIVX9NetworkOccupantIID, kIVX9NetworkPieceAltIID}) {
        void* out = nullptr;
        ASSERT_TRUE(piece->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIVX9NetworkOccupant*>(piece.get()));
        piece->Release();
    }
}

TEST(NetworkOccupant, PropertiesAreKeptOnlyWhileSet) {
    auto piece = NewPiece();
    auto other = NewPiece();
    EXPECT_FALSE(piece->IsPartOfTheSameStructure(*other)) << "neither has an origin";
    piece->SetComplexPieceOrigin(5, 7);
    uint32 word = 0;
    ASSERT_TRUE(piece->GetProperty(kVX9PropertyComplexPieceOrigin, word));
    EXPECT_EQ(word, 5u | (7u << 16));
    uint32 x = 0, z = 0;
    ASSERT_TRUE(piece->GetComplexPieceOrigin(x, z));
    EXPECT_EQ(x, 5u);
    EXPECT_EQ(z, 7u);
    EXPECT_FALSE(piece->IsPartOfTheSameStructure(*other));
    other->SetComplexPieceOrigin(5, 7);
    EXPECT_TRUE(piece->IsPartOfTheSameStructure(*other));
    other->SetComplexPieceOrigin(5, 8);
    EXPECT_FALSE(piece->IsPartOfTheSameStructure(*other));

    piece->SetOneWayDirections(0);
    EXPECT_FALSE(piece->HasProperty(kVX9PropertyOneWayDirections)) << "0 adds nothing";
    piece->SetOneWayDirections(0x24);
    EXPECT_EQ(piece->GetOneWayDirections(), 0x24u);
    piece->SetOneWayDirections(0);
    EXPECT_TRUE(piece->HasProperty(kVX9PropertyOneWayDirections)) << "an existing value becomes 0";
    EXPECT_EQ(piece->GetOneWayDirections(), 0u);

    piece->SetConnectionNodeEdgeTypes(0x11, 0x22);
    uint32 a = 0, b = 0;
    ASSERT_TRUE(piece->GetConnectionNodeEdgeTypes(a, b));
    EXPECT_EQ(a, 0x11u);
    EXPECT_EQ(b, 0x22u);
    piece->SetPassageCeiling(12.5f);
    float h = 0;
    ASSERT_TRUE(piece->GetPassageCeiling(h));
    EXPECT_EQ(h, 12.5f);

    piece->SetNetworkFlag(kVX9NetworkPiecePathTableFilled);
    piece->SetConnectionPathIDOverride(0x1234);
    EXPECT_EQ(piece->GetConnectionPathIDOverride(), 0x1234u);
    EXPECT_EQ(piece->GetPathIDOverride(), 0x1234u);
    EXPECT_FALSE(piece->HasAnyNetworkFlag(kVX9NetworkPiecePathTableFilled)) << "paths dropped";
    piece->SetConnectionPathIDOverride(0);
    EXPECT_FALSE(piece->HasProperty(kVX9PropertyConnectionPathIdOverride));
    EXPECT_EQ(piece->GetPathIDOverride(), 0u);

    piece->SetRetrofitFlag(true);
    EXPECT_TRUE(piece->CheckForRetrofit());
    piece->SetRetrofitFlag(false);
    EXPECT_FALSE(piece->CheckForRetrofit());
}

TEST(NetworkOccupant, EdgeTypesPerNetworkAndTheirConnections) {
    auto piece = NewPiece();
    piece->SetNetworkFlag(VX9FlagForNetworkType(kRoad) | VX9FlagForNetworkType(kRail));
    piece->SetEdgeTypesFlag(kRoad, 0x00020002);
    piece->SetEdgeType(kRail, 1, 0x02);
    piece->SetEdgeType(kRail, 3, 0x06);
    EXPECT_EQ(piece->GetEdgeTypesFlag(kRail), 0x06000200u);
    piece->SetEdgeType(kRail, 5, 0xFF); // edges 4-7 change nothing
    piece->SetEdgeType(kRail, 9, 0x00); // taken modulo 8: edge 1
    EXPECT_EQ(piece->GetEdgeTypesFlag(kRail), 0x06000000u);
    EXPECT_EQ(piece->GetActiveEdges(), 0b1101u);
    EXPECT_EQ(piece->GetActiveEdgesForType(kRail), 0b1000u);
    EXPECT_EQ(piece->GetActiveEdgesForTypeNoGroup(kRail), 0b1000u);
    EXPECT_EQ(piece->GetGroupedEdges(), 0b1000u);
    EXPECT_TRUE(piece->ConnectsToNeighbor(0, kRoad));
    EXPECT_FALSE(piece->ConnectsToNeighbor(1, kRoad));
    EXPECT_TRUE(piece->ConnectsToNeighbor(3, kRail));
    piece->SetEdgeTypesFlag(kPipe, 0x2);
    EXPECT_FALSE(piece->ConnectsToNeighbor(0, kPipe)) << "a type the flags do not carry";
    EXPECT_FALSE(piece->ConnectsToNeighbor(7, kRoad));

    // What other components read through the piece's face.
    piece->SetQuadDraw(0x4B00, 0x82);
    cIVX9NetworkOccupant* face = piece.get();
    EXPECT_EQ(face->PieceId(), 0x4B00u);
    EXPECT_EQ(face->GetRotationAndFlip(), 0x82u);
    EXPECT_EQ(face->GetEdgeTypesFlag(kRail), 0x06000000u);
    EXPECT_TRUE(face->ConnectsToNeighbor(3, kRail));
    EXPECT_EQ(face->AsOccupant(), static_cast<cIVX9Occupant*>(piece.get()));
    EXPECT_FALSE(face->IsPlaced());
    EXPECT_FALSE(face->IsManagedGlobally());
}

TEST(NetworkOccupant, FlagChangesAnnounceUsabilityLightsAndLooks) {
    nettest::MessageWorld world;
    auto piece = NewPiece();
    cIKWUnknown* face = static_cast<cIVX9NetworkOccupant*>(piece.get());

    piece->SetUsable(true); // not placed: silent
    EXPECT_TRUE(piece->IsUsable());
    EXPECT_TRUE(world.Deliver().empty());
    piece->SetUsable(false);
    auto seen = world.Deliver();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, kVX9MsgNetworkPieceUsable);
    EXPECT_EQ(seen[0].object, face);
    EXPECT_EQ(seen[0].d1, 0u);

    piece->SetFlag(0x1); // placed
    world.Deliver();
    piece->SetUsable(true);
    piece->SetUsable(true); // already usable: nothing more
    seen = world.Deliver();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].d1, 1u);

    piece->SetVariation(0);
    piece->SetUnderTexture(0);
    EXPECT_TRUE(world.Deliver().empty()) << "unchanged values post nothing";
    piece->SetVariation(2);
    piece->SetUnderTexture(0x55);
    seen = world.Deliver();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& m : seen) {
        EXPECT_EQ(m.type, kVX9MsgOccupantAppearance);
        EXPECT_EQ(m.void1, static_cast<cIVX9Occupant*>(piece.get()));
        EXPECT_EQ(m.d2, 1u);
        EXPECT_EQ(m.d3, 0xC772BF98u);
    }

    piece->SetNetworkFlag(kVX9NetworkPieceTranslucent);
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_EQ(piece->GetCorner(i).a, 128u);
    piece->ClearNetworkFlag(kVX9NetworkPieceTranslucent);
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_EQ(piece->GetCorner(i).a, 255u);
    world.Deliver();

    piece->SetLit(true); // a plain piece cannot be lit
    EXPECT_FALSE(piece->IsLit());
    EXPECT_TRUE(world.Deliver().empty());
}

TEST(NetworkOccupant, GeometryFollowsTheCorners) {
    auto piece = NewPiece();
    const float corners[4][3] = {{32, 1, 48}, {32, 2, 64}, {48, 5, 64}, {48, 3, 48}};
    ASSERT_TRUE(piece->Init(corners));
    float p[3];
    piece->GetPosition(p);
    EXPECT_EQ(p[0], 40.0f);
    EXPECT_EQ(p[1], 5.0f);
    EXPECT_EQ(p[2], 56.0f);
    float min[3], max[3];
    piece->GetBoundingBox(min, max);
    EXPECT_EQ(min[0], 32.0f);
    EXPECT_EQ(min[1], 1.0f);
    EXPECT_EQ(max[1], 5.0f);
    EXPECT_EQ(max[2], 64.0f);
    uint32 x = 0, z = 0;
    piece->GetOccupiedCell(x, z);
    EXPECT_EQ(x, 2u);
    EXPECT_EQ(z, 3u);
    const float heights[4] = {7, 8, 9, 10};
    piece->SetVertexHeights(heights);
    EXPECT_EQ(piece->GetVertexHeight(2), 9.0f);

    // A corner off the map still names a cell, never an undefined conversion.
    const float off[4][3] = {{-1e30f, 0, std::numeric_limits<float>::infinity()}, {}, {}, {}};
    auto far = NewPiece();
    ASSERT_TRUE(far->Init(off));
    far->GetOccupiedCell(x, z);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(z, 0u);
    ASSERT_TRUE(far->Shutdown());
    ASSERT_TRUE(piece->Shutdown());
}

TEST(NetworkOccupant, OnlyAvenueCrossingsAreIntersections) {
    auto piece = NewPiece();
    piece->SetQuadDraw(0x04005200, 0);
    EXPECT_FALSE(piece->IsIntersection()) << "not an avenue piece";
    piece->SetNetworkFlag(VX9FlagForNetworkType(kAvenue));
    EXPECT_TRUE(piece->IsIntersection());
    piece->SetQuadDraw(0x04005201, 0);
    EXPECT_FALSE(piece->IsIntersection());
}

} // namespace

namespace {

TEST(NetworkPieceClasses, PiecesAreMadeByTheirClassIds) {
    nettest::MessageWorld world; // the framework behind the object model
    JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
    ASSERT_TRUE(VX9RegisterNetworkPieceClasses());
    for (uint32 clsid : {0xC9C05C6Eu, 0x49C1A034u}) {
        cJNAutoRefCount<cIVX9NetworkOccupant> face;
        ASSERT_TRUE(KWCOM()->GetClassObject(clsid, kIVX9NetworkOccupantIID, face.AsPPVoidParam())) << std::hex << clsid;
        ASSERT_TRUE(face);
        EXPECT_EQ(static_cast<cVX9NetworkOccupant*>(face.get())->GetKWCLSID(), clsid);
    }
}

} // namespace
