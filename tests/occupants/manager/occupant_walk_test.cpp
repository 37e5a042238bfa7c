// The walk over the occupants of standard city cells: what it meets, and the references of its list
// given back when the caller's function throws part way through.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "occupants/manager/manager_fixture.h"
#include "occupants/manager/occupant_walk.h"

using namespace mgrtest;

namespace {

class OccupantWalk : public ManagerWorld {};

TEST_F(OccupantWalk, MeetsTheCellsOccupantsAndGivesBackTheListWhenTheCallerThrows) {
    // Two props and a building in standard cells (1, 1) to (2, 1); a prop outside them.
    const auto a = Make(20, 20, 28, 28), b = Make(36, 20, 44, 28), outside = Make(100, 100, 108, 108);
    const auto building = Make(18, 18, 30, 30, kVX9OccupantTypeBuilding);
    for (BoxOccupant* o : {a.get(), b.get(), outside.get(), building.get()})
        ASSERT_TRUE(manager->InsertOccupant(o, 0));
    const int32 lo[2] = {1, 1}, hi[2] = {2, 1};
    std::vector<cIVX9Occupant*> met;
    const auto meet = [&](cIVX9Occupant* o) { met.push_back(o); };
    EXPECT_TRUE(VX9ForEachOccupantByStandardCityCells(*manager, lo, hi, kVX9OccupantTypeProp, meet));
    std::sort(met.begin(), met.end());
    std::vector<cIVX9Occupant*> props = {a.get(), b.get()};
    std::sort(props.begin(), props.end());
    EXPECT_EQ(met, props);
    met.clear();
    EXPECT_TRUE(VX9ForEachOccupantByStandardCityCells(*manager, lo, hi,
                                                      static_cast<cIVX9OccupantFilter*>(nullptr), meet));
    EXPECT_EQ(met.size(), 3u);

    const uint32 before = Refs(a.get());
    const auto fail = [](cIVX9Occupant*) { throw std::runtime_error("stop"); };
    EXPECT_THROW(VX9ForEachOccupantByStandardCityCells(*manager, lo, hi, kVX9OccupantTypeProp, fail),
                 std::runtime_error);
    EXPECT_THROW(VX9ForEachOccupantByStandardCityCells(*manager, lo, hi,
                                                       static_cast<cIVX9OccupantFilter*>(nullptr), fail),
                 std::runtime_error);
    EXPECT_EQ(Refs(a.get()), before) << "a reference of the list was kept";
    EXPECT_EQ(Refs(b.get()), before);

    for (BoxOccupant* o : {a.get(), b.get(), outside.get(), building.get()})
        manager->RemoveOccupant(o, false, 0);
    manager->Shutdown();
    met.clear();
    EXPECT_FALSE(VX9ForEachOccupantByStandardCityCells(*manager, lo, hi, kVX9OccupantTypeProp, meet))
        << "a manager not started walks nothing";
    EXPECT_TRUE(met.empty());
}

} // namespace
