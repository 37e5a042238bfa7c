// A saved city's regional record rewritten (a neighbour's file updated by a save) with one allocation
// after another failing: the file stays the whole city, and a rewrite cut short leaves no descriptor
// open and no file beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "open_handles.h"
#include "persist/savegame/savegame_fixture.h"
#include "persist/savegame/vx9_regional_city_record.h"

using namespace allocfail;
using namespace savetest;

namespace {

class RegionalRecordUnderFailingAllocations : public SaveGameTest {};

TEST_F(RegionalRecordUnderFailingAllocations, ARewriteCutShortLeavesTheCityAndNothingBeside) {
    const cJNString path = PathOf("City - Neighbour.vx9");
    ASSERT_TRUE(SaveRoots(path, {Make(1, 1, 7), Make(2, 2, 9)}));
    cJNAutoRefCount<cRegionalCity> city(new cRegionalCity);
    city->serial = 41;
    ASSERT_TRUE(VX9WriteRegionalCity(path, city));
    const std::vector<std::string> files = folder.Files();
    const OpenHandles before = OpenHandles::Now();

    const Tally tally = WalkAllocations([&] { return VX9WriteRegionalCity(path, city); },
                                        [&](Outcome) {
                                            EXPECT_EQ(before.descriptors, OpenHandles::Now().descriptors);
                                            EXPECT_EQ(files, folder.Files()) << "a file left beside the city";
                                            const LoadResult loaded = LoadRoots(path, true);
                                            EXPECT_TRUE(loaded.ok() && loaded.nodes.size() == 2)
                                                << "the city no longer loads whole";
                                        });
    EXPECT_GT(tally.tried, 0u) << tally;
}

} // namespace
