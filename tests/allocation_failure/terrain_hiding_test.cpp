// Terrain hiding with its list of the occupants failing, one allocation after another: the cells
// the occupants cover are hidden still, where a list that could not be made left every cell shown
// (and wrote that to the terrain) as if nothing stood on them.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/vx9_occupant.h"
#include "render/shadows/vx9_terrain_hiding.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

using namespace allocfail;

namespace {

constexpr int32 kCells = 8;

class FlagTerrain final : public cILNDTerrain {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    int32 CellCountX() const override { return kCells; }
    int32 CellCountZ() const override { return kCells; }
    bool SetTerrainCellFlags(uint32 x, uint32 z, uint32 flags) override {
        const bool changed = flags != cells[z][x];
        cells[z][x] = flags;
        return changed;
    }
    uint32 GetTerrainCellFlags(uint32 x, uint32 z) const override { return cells[z][x]; }
    void RedisplayTerrain(bool, bool, const LNDRect&, uint32) override {}
    uint32 cells[kCells][kCells] = {};
};

// A subway connection over one cell: it hides both of the cell's triangles.
class Connection final : public cVX9Occupant {
public:
    Connection(int32 x, int32 z) : mX(x), mZ(z) { mType = kVX9OccupantTypeSubwayConnection; }
    void GetBoundingBox(float min[3], float max[3]) const override {
        min[0] = float(mX) * 16 + 1, min[1] = 0, min[2] = float(mZ) * 16 + 1;
        max[0] = float(mX + 1) * 16 - 1, max[1] = 10, max[2] = float(mZ + 1) * 16 - 1;
    }

private:
    int32 mX, mZ;
};

TEST(TerrainHidingUnderFailingAllocations, TheCoveredCellsAreHiddenWithoutMemoryForAList) {
    FlagTerrain terrain;
    cJNAutoRefCount<cVX9OccupantManager> manager(new cVX9OccupantManager);
    manager->SetCitySize(kCells * 16.0f, kCells * 16.0f);
    ASSERT_TRUE(manager->Init());
    QP::spTerrain = &terrain;
    QP::spOccupantManager = manager.get();
    std::vector<cJNAutoRefCount<Connection>> connections;
    for (int32 i = 0; i < kCells; ++i) {
        connections.emplace_back(new Connection(i, (i * 3) % kCells));
        ASSERT_TRUE(manager->InsertOccupant(connections.back().get(), 0));
    }
    const Tally tally = WalkAllocations(
        [&] {
            VX9DoTerrainHidingForCells(VX9Rect<int32>(0, 0, kCells - 1, kCells - 1), false, nullptr);
            return true;
        },
        [&](Outcome outcome) {
            EXPECT_NE(outcome, Outcome::kThrew);
            for (int32 z = 0; z < kCells; ++z)
                for (int32 x = 0; x < kCells; ++x) {
                    EXPECT_EQ(terrain.cells[z][x], z == (x * 3) % kCells ? 0x3u : 0u) << x << "," << z;
                    terrain.cells[z][x] = 0;
                }
        },
        200, [] {}, 0, 2); // the first is the rectangle's bits, before any occupant is asked for
    EXPECT_GE(tally.tried, uint64_t(kCells)) << tally;
    for (auto& c : connections)
        manager->RemoveOccupant(c.get(), false, 0);
    manager->Shutdown();
    QP::spTerrain = nullptr;
    QP::spOccupantManager = nullptr;
}

// The memory runs out once the rectangle's bits are made: neither the list of the occupants nor
// the walk cell by cell can be made, and the walk fails as a whole. The cells keep the flags they
// had (the connections' cells hidden), forced or not, where they were written as if nothing stood
// on them; a manager that was never started has nothing standing in it, and its city's cells are
// shown.
TEST(TerrainHidingUnderFailingAllocations, AWalkThatFailsLeavesTheCellsAsTheyWere) {
    FlagTerrain terrain;
    cJNAutoRefCount<cVX9OccupantManager> manager(new cVX9OccupantManager);
    manager->SetCitySize(kCells * 16.0f, kCells * 16.0f);
    ASSERT_TRUE(manager->Init());
    QP::spTerrain = &terrain;
    QP::spOccupantManager = manager.get();
    std::vector<cJNAutoRefCount<Connection>> connections;
    for (int32 i = 0; i < kCells; ++i) {
        connections.emplace_back(new Connection(i, (i * 3) % kCells));
        ASSERT_TRUE(manager->InsertOccupant(connections.back().get(), 0));
    }
    const auto hidden = [](int32 x, int32 z) { return z == (x * 3) % kCells ? 0x3u : 0u; };
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        VX9DoTerrainHidingForCells(VX9Rect<int32>(0, 0, kCells - 1, kCells - 1), false, nullptr);
        ASSERT_EQ(terrain.cells[3][1], 0x3u);
        bool threw = false, changed = true;
        try {
            const FailingAllocation none(2, true);
            changed =
                VX9DoTerrainHidingForCells(VX9Rect<int32>(0, 0, kCells - 1, kCells - 1), force, nullptr);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        EXPECT_FALSE(threw);
        EXPECT_FALSE(changed);
        for (int32 z = 0; z < kCells; ++z)
            for (int32 x = 0; x < kCells; ++x)
                EXPECT_EQ(terrain.cells[z][x], hidden(x, z)) << x << "," << z;
    }
    for (auto& c : connections)
        manager->RemoveOccupant(c.get(), false, 0);
    manager->Shutdown();

    // Not started: the walk answers false too, and the cells are shown.
    terrain.cells[1][2] = 0x3u | 0x40u;
    EXPECT_TRUE(VX9DoTerrainHidingForCells(VX9Rect<int32>(0, 0, kCells - 1, kCells - 1), false, nullptr));
    EXPECT_EQ(terrain.cells[1][2], 0x40u);
    QP::spTerrain = nullptr;
    QP::spOccupantManager = nullptr;
}

// Without memory for the rectangle's bits the cells keep their flags (those of a subway connection
// among them), where the failure used to be thrown out to the model maker's callers.
TEST(TerrainHidingUnderFailingAllocations, WithoutMemoryForTheBitsTheCellsKeepTheirFlags) {
    FlagTerrain terrain;
    for (int32 z = 0; z < kCells; ++z)
        for (int32 x = 0; x < kCells; ++x)
            terrain.cells[z][x] = x == z ? 0x3u : 0u;
    QP::spTerrain = &terrain;
    bool threw = false, changed = true;
    try {
        const FailingAllocation none(1, true);
        changed = VX9DoTerrainHidingForCells(VX9Rect<int32>(0, 0, kCells - 1, kCells - 1), true, nullptr);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    QP::spTerrain = nullptr;
    EXPECT_FALSE(threw);
    EXPECT_FALSE(changed);
    for (int32 z = 0; z < kCells; ++z)
        for (int32 x = 0; x < kCells; ++x)
            EXPECT_EQ(terrain.cells[z][x], x == z ? 0x3u : 0u) << x << "," << z;
}

} // namespace
