#include <gtest/gtest.h>

#include <vector>

#include "networks/network_record.h"
#include "networks/tool/vx9_network_world_cache.h"

namespace {

TEST(NetworkWorldCache, CellsAreMadeOnDemandAndCombineTheirEdges) {
    cVX9NetworkWorldCache cache;
    const uint32 id = VX9PackNetworkCellId(3, 5);
    EXPECT_EQ(id, 0x00050003u);
    EXPECT_EQ(cache.GetCell(id), nullptr);
    EXPECT_EQ(cache.Size(), 0u) << "looking never inserts";
    cVX9NetworkCellInfo* cell = cache.CreateCell(id);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->x, 3u);
    EXPECT_EQ(cell->z, 5u);
    EXPECT_EQ(cell->solvedId, -1);
    EXPECT_EQ(cell->combinedEdgeFlags, 0u);
    for (uint32 w : cell->edgeFlags)
        EXPECT_EQ(w, 0u);
    EXPECT_EQ(cache.CreateCell(id), cell);
    EXPECT_EQ(cache.GetCell(id), cell);
    cell->edgeFlags[0] = 0x1;
    cell->edgeFlags[4] = 0x10;
    cell->edgeFlags[12] = 0x100;
    cell->RecomputeEdgesFromAllTypes();
    EXPECT_EQ(cell->combinedEdgeFlags, 0x111u);

    cell->solvedId = 4;
    cache.CreateCell(VX9PackNetworkCellId(1, 1))->solvedId = 9;
    cache.ResetSolvedCellIDs();
    EXPECT_EQ(cache.GetCell(id)->solvedId, -1);
    EXPECT_EQ(cache.GetCell(VX9PackNetworkCellId(1, 1))->solvedId, -1);
}

TEST(NetworkWorldCache, PopRestoresThePushedStateAsOftenAsAsked) {
    cVX9NetworkWorldCache cache;
    const uint32 id = VX9PackNetworkCellId(3, 5);
    cache.CreateCell(id)->heights[2] = 7.0f;
    cache.Push();
    cache.GetCell(id)->heights[2] = 9.0f;
    cache.CreateCell(VX9PackNetworkCellId(4, 5));
    cache.Pop();
    ASSERT_NE(cache.GetCell(id), nullptr);
    EXPECT_EQ(cache.GetCell(id)->heights[2], 7.0f);
    EXPECT_EQ(cache.GetCell(VX9PackNetworkCellId(4, 5)), nullptr);
    cache.GetCell(id)->heights[2] = 1.0f;
    cache.Pop();
    EXPECT_EQ(cache.GetCell(id)->heights[2], 7.0f) << "the save is kept";

    cache.Clear();
    cache.Pop();
    EXPECT_EQ(cache.Size(), 0u) << "nothing left to restore after Clear";

    std::vector<cVX9NetworkCellInfo> all(2);
    cache.CreateCell(1);
    cache.CreateCell(2);
    cache.CreateCell(3);
    cache.GetAllCells(all);
    EXPECT_EQ(all.size(), 5u) << "appended to what the vector held";
}

// Every copy of a record holds the piece itself: saved states and lists outlive the cell and the
// piece's other holders, and no copy gives back a reference it did not take.
TEST(NetworkWorldCache, RecordsHoldTheirPiecesOnTheirOwn) {
    auto piece = nettest::NewPiece();
    cIVX9NetworkOccupant* face = piece.get();
    const uint32 base = face->AddRef();
    face->Release();
    auto count = [&] {
        const uint32 n = face->AddRef();
        face->Release();
        return n - base;
    };
    std::vector<cVX9NetworkCellInfo> all;
    {
        cVX9NetworkWorldCache cache;
        cache.CreateCell(7)->occupant = face;
        EXPECT_EQ(count(), 1u);
        cache.Push();
        EXPECT_EQ(count(), 2u);
        cache.Pop();
        cache.Pop();
        EXPECT_EQ(count(), 2u) << "a restored record replaces the current one";
        cache.GetAllCells(all);
        EXPECT_EQ(count(), 3u);
        cache.GetCell(7)->occupant = nullptr; // the tool moves on from the cell
        cache.Pop();
        EXPECT_EQ(count(), 3u);
    }
    EXPECT_EQ(count(), 1u) << "the list's copy remains";
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].occupant.get(), face);
    all.clear();
    EXPECT_EQ(count(), 0u);
}

} // namespace
