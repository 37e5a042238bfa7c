// Whether a ship may pass a cell of deep water, with the look for a power pole there failing one
// allocation after another: a pole still blocks the way, where a list of the cell's poles that
// could not be made let the ship through it.
#include <gtest/gtest.h>

#include "allocation_failure/allocation_walk.h"
#include "ground/auto_ref_count.h"
#include "networks/power_pole_stand_in.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/vx9_occupant.h"
#include "terrain/terrain_world.h"

using namespace allocfail;
using namespace terraintest;

namespace {

using Pole = poletest::StandInPole;

// Deep water over a city of 8 x 8 cells, its occupant manager started, and a pole in the cell (3, 3).
class WaterPolesUnderFailingAllocations : public TerrainWorld {
protected:
    void StartWithPole() {
        Start(8, 8);
        terrain->SetSeaLevel(20.0f);
        ASSERT_TRUE(water->Init());
        Flat(5.0f);
        manager->SetCitySize(8 * 16.0f, 8 * 16.0f);
        ASSERT_TRUE(manager->Init());
        QP::spOccupantManager = manager.get();
        ASSERT_TRUE(manager->InsertOccupant(pole.get(), 0));
    }

    cJNAutoRefCount<cVX9OccupantManager> manager{new cVX9OccupantManager};
    cJNAutoRefCount<Pole> pole{new Pole(3, 3)};
};

TEST_F(WaterPolesUnderFailingAllocations, APoleBlocksTheWayWithoutMemoryForAList) {
    ASSERT_NO_FATAL_FAILURE(StartWithPole());
    EXPECT_TRUE(water->IsNavigable(2, 2, 0, nullptr)) << "deep water without a pole";
    const Tally tally = WalkAllocations([&] { return !water->IsNavigable(3, 3, 0, nullptr); },
                                        [&](Outcome outcome) { EXPECT_EQ(outcome, Outcome::kSucceeded); });
    EXPECT_GE(tally.tried, 1u) << tally;
    manager->RemoveOccupant(pole.get(), false, 0);
    manager->Shutdown();
    QP::spOccupantManager = nullptr;
}

// With no memory left for the walk cell by cell either, the look for a pole fails as a whole: the
// cell is not taken for open water, where it let the ship through the pole. A cell with nothing
// on it lists nothing and needs no memory for that: it stays open. So does the water of a manager
// that was never started, which has nothing standing in it.
TEST_F(WaterPolesUnderFailingAllocations, ACellWhosePolesCannotBeLookedAtIsNotPassed) {
    ASSERT_NO_FATAL_FAILURE(StartWithPole());
    bool poleCell = true, openCell = false, failed = false;
    {
        const FailingAllocation none(1, true);
        poleCell = water->IsNavigable(3, 3, 0, nullptr);
        failed = none.Failed();
        openCell = water->IsNavigable(2, 2, 0, nullptr);
    }
    EXPECT_TRUE(failed) << "the walk made no allocation to fail";
    EXPECT_FALSE(poleCell);
    EXPECT_TRUE(openCell);
    manager->RemoveOccupant(pole.get(), false, 0);
    manager->Shutdown();
    EXPECT_TRUE(water->IsNavigable(3, 3, 0, nullptr)) << "a manager not started holds no pole";
    QP::spOccupantManager = nullptr;
}

} // namespace
