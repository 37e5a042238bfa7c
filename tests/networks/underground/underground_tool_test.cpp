// The underground tool with a test pipe tool: corners at the depth line and never above it, flat
// pieces, how far existing pieces join the solution, reuse of pieces, and the heights solved again
// after the terrain moved.
#include <gtest/gtest.h>

#include <cmath>

#include "networks/pieces/vx9_underground_occupant.h"
#include "networks/tool/road_world.h"
#include "networks/underground/vx9_underground_network_tool.h"

using namespace roadtest;

namespace {

constexpr uint32 kPipe = 4;

class TestPipeTool final : public cVX9UndergroundNetworkTool {
public:
    TestPipeTool() : cVX9UndergroundNetworkTool(kPipe) {}
    uint32 NetworkKWIID() const override { return kVX9UndergroundPipeKind; }
    cVX9UndergroundOccupant* CreateNetworkOccupant(const cVX9NetworkCellInfo& c, uint32) override {
        ++made;
        auto* piece = new cVX9UndergroundOccupant(kVX9UndergroundPipeKind, kPipe);
        piece->AddRef();
        const float x = 16.0f * float(c.x), z = 16.0f * float(c.z);
        const float corners[4][3] = {{x, c.heights[0], z}, {x, c.heights[1], z + 16}, {x + 16, c.heights[2], z + 16},
                                     {x + 16, c.heights[3], z}};
        piece->SetNetworkFlag(1u << kPipe);
        piece->Init(corners);
        piece->SetCell(int32(c.x), int32(c.z));
        return piece;
    }
    void RebuildGeometry(cVX9UndergroundOccupant& piece, bool reused) override {
        ++rebuilt;
        reusedRebuilds += reused;
        cVX9UndergroundNetworkTool::RebuildGeometry(piece, reused);
    }
    uint32 made = 0, rebuilt = 0, reusedRebuilds = 0;
};

// Pipes at depth 8 (new corners may sink 16 more), 3 deep with 10 over their crossings.
class Underground : public RoadWorld {
protected:
    Underground() {
        StoreExemplar(Key(kVX9ExemplarType, kVX9PlacementExemplarGroup, 0x095117DB),
                      DefaultPlacement() + "0xA96E5641:{\"Depth\"}=Float32:0:{8}\n");
    }
    void OpenPipes(int32 cells = 32) {
        Open(cells);
        pipes = new TestPipeTool;
        pipes->AddRef();
        ASSERT_TRUE(pipes->Init());
    }
    ~Underground() override {
        if (pipes) {
            pipes->Shutdown();
            pipes->Release();
        }
    }
    // A drag from a to b of piece `pieceId`, solved and (when `build`) built.
    bool Lay(uint32 x1, uint32 z1, uint32 x2, uint32 z2, uint32 pieceId, bool build = true) {
        pipes->Reset();
        if (!pipes->DrawNetworkLine({x1, z1}, {x2, z2}, false, kPipe))
            return false;
        pipes->PrepareDragRecords(kPipe);
        std::vector<cVX9NetworkTool::tSolvedCell> solved;
        for (const auto& p : pipes->GetDraggedCells())
            solved.push_back({pieceId, 0, VX9PackNetworkCellId(p.x, p.y)});
        pipes->SetSolvedCells(solved);
        // As a drag tries its heights: a wider region each time.
        bool solvedHeights = false;
        for (int32 radius = 0; radius <= 3 && !solvedHeights; ++radius)
            solvedHeights = pipes->SmoothenUnderground(radius);
        if (!solvedHeights)
            return false;
        if (build) {
            pipes->SetPlacing(true);
            pipes->InsertUndergroundPieces();
            pipes->SetPlacing(false);
        }
        return true;
    }
    cJNAutoRefCount<cVX9UndergroundOccupant> PipeAt(uint32 x, uint32 z) {
        return cVX9UndergroundNetworkTool::FindUndergroundOccupant(x, z, kVX9UndergroundPipeKind);
    }
    std::vector<cVX9NetworkOccupant*> AllPipes(uint32 x1, uint32 x2, uint32 z) {
        std::vector<cVX9NetworkOccupant*> out;
        for (uint32 x = x1; x <= x2; ++x)
            if (auto p = PipeAt(x, z)) {
                p->AddRef();
                out.push_back(p.get());
            }
        return out;
    }
    TestPipeTool* pipes = nullptr;
};

TEST_F(Underground, ReadsItsDepthAndStartsNewCornersOnTheDepthLine) {
    OpenPipes();
    EXPECT_FLOAT_EQ(pipes->DepthBelowTerrain(), 8.0f);
    EXPECT_FLOAT_EQ(pipes->PieceDepth(), 3.0f) << "the exemplar has none: the starting value stays";
    EXPECT_FLOAT_EQ(pipes->GetNetworkHeightForTerrainHeight(100.0f), 92.0f);
    for (int32 z = 0; z <= 32; ++z)
        for (int32 x = 0; x <= 32; ++x)
            Terrain()->SetAltitude(Vertex(x, z), 100.0f + 2.0f * float(x));
    ASSERT_TRUE(Lay(4, 6, 9, 6, 0x200, false));
    const cVX9NetworkCellInfo* c = pipes->UndergroundCell(VX9PackNetworkCellId(5, 6));
    ASSERT_NE(c, nullptr);
    for (int k = 0; k < 4; ++k) {
        const float line = Terrain()->GetAltitude(int32(c->vertexIndices[k])) - 8.0f;
        EXPECT_FLOAT_EQ(c->heights[k], line) << k;
        EXPECT_FLOAT_EQ(c->ranges[k][1], line) << "never above the depth line";
        EXPECT_FLOAT_EQ(c->ranges[k][0], line - 16.0f) << "it may sink by the new-cell tolerance";
        EXPECT_LE(pipes->GetUndergroundVertexHt(int32(c->vertexIndices[k])), line + 1e-4f);
    }
}

TEST_F(Underground, FlatPiecesTieTheirCornersFreePiecesKeepThem) {
    const struct {
        uint32 piece;
        bool flat;
    } cases[] = {{0x200, false}, {0x100, true}};
    for (const auto& c : cases) {
        OpenPipes();
        for (int32 z = 0; z <= 32; ++z)
            for (int32 x = 0; x <= 32; ++x)
                Terrain()->SetAltitude(Vertex(x, z), 100.0f + 1.5f * float(x));
        ASSERT_TRUE(Lay(4, 6, 9, 6, c.piece)) << std::hex << c.piece;
        auto p = PipeAt(6, 6);
        ASSERT_TRUE(p) << std::hex << c.piece;
        float h[4];
        p->GetVertexHeights(h);
        if (c.flat) {
            EXPECT_NEAR(h[0], h[1], 1e-3f);
            EXPECT_NEAR(h[1], h[2], 1e-3f);
            EXPECT_NEAR(h[2], h[3], 1e-3f);
            EXPECT_LE(h[0], 100.0f + 1.5f * 6 - 8.0f + 1e-3f) << "at or below the lowest depth line";
        } else {
            EXPECT_NEAR(h[3] - h[0], 1.5f, 1e-3f) << "each corner on its own depth line";
        }
        pipes->Shutdown();
        pipes->Release();
        pipes = nullptr;
        city->Shutdown();
        city = nullptr;
    }
}

TEST_F(Underground, ExistingPiecesAreReusedAndOnlyMovedPiecesRebuilt) {
    OpenPipes();
    ASSERT_TRUE(Lay(4, 6, 9, 6, 0x200));
    EXPECT_EQ(pipes->made, 6u);
    auto first = PipeAt(6, 6);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsUsable());
    EXPECT_EQ(first->GetEdgeTypesFlag(kPipe), 0x00020002u);
    ASSERT_TRUE(Lay(4, 6, 9, 6, 0x200));
    EXPECT_EQ(pipes->made, 6u) << "the second pass makes nothing new";
    EXPECT_EQ(PipeAt(6, 6).get(), first.get());
    EXPECT_EQ(pipes->reusedRebuilds, 6u);
    pipes->rebuilt = 0;
    EXPECT_EQ(pipes->StartPlacing(), 0u) << "no corner moved by more than 0.001";
    EXPECT_EQ(pipes->rebuilt, 0u);
}

TEST_F(Underground, ExistingPiecesJoinFourStepsAlongAStraightRunAndOnAroundBends) {
    OpenPipes();
    ASSERT_TRUE(Lay(2, 6, 14, 6, 0x200)); // a straight pipe, 13 cells
    ASSERT_TRUE(Lay(2, 10, 2, 10, 0x200, false));
    // A new cell beside the pipe's west end, joined to it.
    pipes->Reset();
    ASSERT_TRUE(pipes->DrawNetworkLine({1, 6}, {2, 6}, false, kPipe));
    pipes->PrepareDragRecords(kPipe);
    pipes->SetSolvedCells({{0x200, 0, VX9PackNetworkCellId(1, 6)}});
    pipes->PropagateSolvedCellsForSmoothing();
    std::vector<uint32> reached;
    for (const auto& s : pipes->GetSolvedCells())
        reached.push_back(s.cell & 0xFFFF);
    // 2 (the drag's other cell) is one step away, 5 four; the straight 6 is joined from the straight
    // 5 but spreads no further.
    EXPECT_EQ(reached, (std::vector<uint32>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Underground, AfterTheGroundMovesPiecesFollowItOrGoWhenTheyCannotStayBelowIt) {
    OpenPipes();
    ASSERT_TRUE(Lay(0, 6, 17, 6, 0x200)); // longer than the region a change reaches
    ASSERT_TRUE(Lay(20, 6, 21, 6, 0x200));
    ASSERT_TRUE(Lay(26, 6, 27, 6, 0x200));
    // Nothing moved: nothing is solved or removed.
    std::vector<cVX9NetworkOccupant*> list = AllPipes(0, 31, 6);
    ASSERT_EQ(list.size(), 22u);
    EXPECT_EQ(pipes->UpdateUndergroundOccupantTerrainHeights(list, kPipe), 0u);
    EXPECT_TRUE(list.empty());
    // A dip over the long pipe: it sinks to stay on its depth line.
    for (int32 z = 6; z <= 7; ++z)
        Terrain()->SetAltitude(Vertex(8, z), 94.0f);
    list = AllPipes(0, 31, 6);
    EXPECT_EQ(pipes->UpdateUndergroundOccupantTerrainHeights(list, kPipe), 0u);
    float h[4], t[4];
    PipeAt(8, 6)->GetVertexHeights(h);
    EXPECT_LE(h[0], 86.0f + 1e-3f) << "below the new depth line";
    PipeAt(8, 6)->GetTerrainHeights(t);
    EXPECT_FLOAT_EQ(t[0], 94.0f) << "it keeps the ground it now lies under";
    // A pit too deep for the long pipe to follow within its slopes: no solution. The pieces of the
    // changed cells stay only when 13 or more (piece depth 3, crossing height 10) under the ground.
    float c26[4];
    PipeAt(26, 6)->GetVertexHeights(c26);
    for (int32 z = 6; z <= 7; ++z) {
        Terrain()->SetAltitude(Vertex(8, z), 4.0f);
        Terrain()->SetAltitude(Vertex(20, z), 92.0f + 3.0f + 10.0f - 1.0f); // 12 over the pipe
        // Every corner of cell 26 13 over the pipe; cell 27's far corners stay 8 over it.
        Terrain()->SetAltitude(Vertex(26, z), std::max(c26[0], c26[1]) + 13.0f);
        Terrain()->SetAltitude(Vertex(27, z), std::max(c26[2], c26[3]) + 13.0f);
    }
    list = AllPipes(0, 31, 6);
    const uint32 removed = pipes->UpdateUndergroundOccupantTerrainHeights(list, kPipe);
    EXPECT_FALSE(PipeAt(8, 6)) << "far above the pit's floor";
    EXPECT_FALSE(PipeAt(7, 6));
    EXPECT_FALSE(PipeAt(20, 6)) << "12 under the ground is too shallow";
    EXPECT_TRUE(PipeAt(26, 6)) << "13 under it stays";
    EXPECT_FALSE(PipeAt(27, 6)) << "a corner only 8 under the ground";
    EXPECT_TRUE(PipeAt(21, 6)) << "its ground did not move";
    EXPECT_TRUE(PipeAt(0, 6)) << "the long pipe's far end is not in a changed cell";
    EXPECT_EQ(removed, 4u);
    EXPECT_TRUE(list.empty());
}

} // namespace
