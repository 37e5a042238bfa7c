#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "networks/network_messages.h"
#include "networks/network_record.h"
#include "networks/pieces/vx9_underground_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"

namespace {

using nettest::ReadBytes;
using nettest::Written;
using tUnderground = cVX9UndergroundOccupant;

constexpr uint32 kPipeType = 4;

cJNAutoRefCount<tUnderground> PipeAt(int32 x, int32 z, uint32 edges = 0) {
    cJNAutoRefCount<tUnderground> piece(new tUnderground);
    const float fx = float(x) * 16, fz = float(z) * 16;
    const float corners[4][3] = {{fx, -8, fz}, {fx, -8, fz + 16}, {fx + 16, -8, fz + 16}, {fx + 16, -8, fz}};
    EXPECT_TRUE(piece->Init(corners));
    piece->SetCell(x, z);
    piece->SetNetworkFlag(VX9FlagForNetworkType(kPipeType));
    piece->SetEdgeTypesFlag(kPipeType, edges);
    return piece;
}

TEST(NetworkUnderground, PositionSortValueAndWhatMarksTheGeometryChanged) {
    auto piece = PipeAt(2, 3);
    const float terrain[4] = {20, 18, 25, 30};
    piece->SetTerrainHeights(terrain);
    float p[3];
    piece->GetPosition(p);
    EXPECT_EQ(p[1], 18.0f) << "the lowest terrain height";
    EXPECT_EQ(p[0], 40.0f);

    piece->MarkDrawn();
    piece->SetNetworkFlag(kVX9NetworkPieceTranslucent);
    EXPECT_FALSE(piece->IsGeometryChanged());
    piece->SetNetworkFlag(0x10000);
    EXPECT_TRUE(piece->IsGeometryChanged());

    piece->SetQuadDraw(0x700, 0);
    EXPECT_EQ(piece->GetSortValue(), 0x700u);
    piece->ClearNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle);
    EXPECT_EQ(piece->GetSortValue(), 0x4A10AFC2u);

    void* face = nullptr;
    ASSERT_TRUE(piece->QueryInterface(kIVX9UndergroundNetworkOccupantIID, &face));
    EXPECT_EQ(face, static_cast<cIVX9UndergroundNetworkOccupant*>(piece.get()));
    piece->Release();
    EXPECT_FALSE(piece->QueryInterface(kVX9UndergroundSubwayKind, &face)) << "another kind";
    ASSERT_TRUE(piece->Shutdown());
}

TEST(NetworkUnderground, SavedAndReadBackWithItsTrenchAndANewMeshToMake) {
    auto piece = PipeAt(2, 3, 0x00020002);
    const float terrain[4] = {1, 2, 3, 4};
    piece->SetTerrainHeights(terrain);
    tUnderground::tVertexList walls[4] = {{{1, 2, 3}, {4, 5, 6}}, {}, {{7, 8, 9}}, {}};
    piece->SetTrench(3, walls, {{0, -8, 0}});
    piece->SetFloorHeight(-7.5f);
    const std::vector<uint8> bytes = Written(*piece);
    cJNAutoRefCount<tUnderground> back(new tUnderground);
    ASSERT_TRUE(ReadBytes(*back, bytes)) << back->GetReadError();
    EXPECT_EQ(back->GetWallCount(), 3u);
    EXPECT_EQ(back->GetWall(0).size(), 2u);
    EXPECT_EQ(back->GetWall(2)[0].z, 9.0f);
    EXPECT_EQ(back->GetFloor().size(), 1u);
    EXPECT_EQ(back->GetFloorHeight(), -7.5f);
    float t[4];
    back->GetTerrainHeights(t);
    EXPECT_EQ(t[3], 4.0f);
    int32 x = 0, z = 0;
    back->GetCell(x, z);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(z, 3);
    EXPECT_TRUE(back->NeedsModelRebuild());
    EXPECT_EQ(back->GetEdgeTypesFlag(kPipeType), 0x00020002u);
    EXPECT_EQ(Written(*back), bytes);
    ASSERT_TRUE(piece->Shutdown());
}

TEST(NetworkUnderground, DamagedRecordsAreRefusedByName) {
    auto piece = PipeAt(2, 3);
    const std::vector<uint8> good = Written(*piece);
    // The underground fields of a piece without a trench: draw attributes (6), wall count (4), six
    // empty lists (24), matrix (64), cell (8), quad split (3), terrain (16), floor, kind, reserved.
    const size_t tail = 6 + 4 + 24 + 64 + 8 + 3 + 16 + 12;
    ASSERT_GT(good.size(), tail);
    const size_t at = good.size() - tail;
    auto set32 = [](std::vector<uint8>& b, size_t i, uint32 v) {
        for (int k = 0; k < 4; ++k)
            b[i + k] = uint8(v >> (8 * k));
    };
    const struct {
        const char* what;
        size_t offset; // from the underground fields
        uint32 value;
        const char* error;
    } cases[] = {
        {"five walls", 6, 5, "more than 4"},
        {"a wall list past the end", 10, 0x10000000, "beyond the bytes left"},
        {"NaN in the matrix", 6 + 4 + 6 * 4, 0x7FC00000, "not finite"},
        {"another kind", tail - 8, kVX9UndergroundSubwayKind, "kind id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8> bytes = good;
        set32(bytes, at + c.offset, c.value);
        cJNAutoRefCount<tUnderground> back(new tUnderground);
        EXPECT_FALSE(ReadBytes(*back, bytes));
        EXPECT_NE(back->GetReadError().find(c.error), std::string::npos) << back->GetReadError();
        EXPECT_FALSE(back->NeedsModelRebuild());
    }
    std::vector<uint8> v2 = good;
    v2[0] = 2;
    cJNAutoRefCount<tUnderground> back(new tUnderground);
    EXPECT_FALSE(ReadBytes(*back, v2));
    EXPECT_NE(back->GetReadError().find("version 2"), std::string::npos);
    ASSERT_TRUE(piece->Shutdown());
}

// A chain of pipes in the occupant manager: a change on one marks every piece it connects to
// through unmarked pieces, and a second change before a draw marks nothing new.
TEST(NetworkUnderground, AChangeSpreadsAlongTheConnectedChain) {
    cJNAutoRefCount<cVX9OccupantManager> manager(new cVX9OccupantManager);
    ASSERT_TRUE(manager->SetCitySize(1024, 1024));
    ASSERT_TRUE(manager->Init());
    QP::spOccupantManager = manager.get();
    // West to east along z = 4: 0 - 1 - 2, then a gap at 3 and 4 unconnected.
    std::vector<cJNAutoRefCount<tUnderground>> chain;
    chain.push_back(PipeAt(0, 4, 0x00020000));
    chain.push_back(PipeAt(1, 4, 0x00020002));
    chain.push_back(PipeAt(2, 4, 0x00000002));
    chain.push_back(PipeAt(4, 4, 0x00000002));
    for (auto& p : chain) {
        ASSERT_TRUE(manager->InsertOccupant(p.get(), 0));
        p->MarkDrawn();
    }
    chain[0]->ModelStateChanged(true);
    EXPECT_TRUE(chain[1]->IsGeometryChanged());
    EXPECT_TRUE(chain[2]->NeedsModelRebuild());
    EXPECT_FALSE(chain[3]->IsGeometryChanged());
    chain[1]->MarkDrawn();
    chain[0]->ModelStateChanged(true);
    EXPECT_FALSE(chain[1]->IsGeometryChanged()) << "the first piece was already marked";
    chain[1]->ModelStateChanged(false);
    EXPECT_TRUE(chain[1]->IsGeometryChanged());

    for (auto& p : chain)
        manager->RemoveOccupant(p.get(), true, 0);
    QP::spOccupantManager = nullptr;
    manager->Shutdown();
}

TEST(NetworkUnderground, EnteringAndLeavingTheCityIsAnnounced) {
    nettest::MessageWorld world;
    auto piece = PipeAt(1, 1);
    world.Deliver();
    piece->PostOccupantMessage(kVX9MsgOccupantInserted, 7);
    piece->PostOccupantMessage(kVX9MsgOccupantRemoved, 8);
    piece->PostOccupantMessage(0x99EF1145, 9);
    std::vector<nettest::Delivered> seen;
    for (const auto& m : world.Deliver())
        if (m.type == kVX9MsgUndergroundPieceInserted || m.type == kVX9MsgUndergroundPieceRemoved)
            seen.push_back(m);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, kVX9MsgUndergroundPieceInserted);
    EXPECT_EQ(seen[0].void1, static_cast<cIVX9Occupant*>(piece.get()));
    EXPECT_EQ(seen[0].d3, 0xC772BF98u);
    EXPECT_EQ(seen[1].type, kVX9MsgUndergroundPieceRemoved);
    ASSERT_TRUE(piece->Shutdown());
}

} // namespace
