// A saved city's regional record rewritten (a neighbour's file updated by a save) with one allocation
// after another failing: the file stays the whole city, and a rewrite cut short leaves no descriptor
// open and no file beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <string>
#include <thread>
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

// The memory runs out part way through the rewrite and stays out until it is over, so that the
// clean-up after the failure can allocate nothing either: the file is the whole city, nothing is left
// beside it and nothing the rewrite made stays alive.
TEST_F(RegionalRecordUnderFailingAllocations, ARewriteWithNoMemoryLeftLeavesTheCityAsItWas) {
    const cJNString path = PathOf("City - Neighbour.vx9");
    ASSERT_TRUE(SaveRoots(path, {Make(1, 1, 7), Make(2, 2, 9)}));
    cJNAutoRefCount<cRegionalCity> city(new cRegionalCity);
    city->serial = 41;
    ASSERT_TRUE(VX9WriteRegionalCity(path, city));
    const std::vector<std::string> files = folder.Files();
    uint64_t total = 0;
    {
        const CountedAllocations counted;
        ASSERT_TRUE(VX9WriteRegionalCity(path, city));
        total = counted.Count();
    }
    for (const uint64_t n : allocfail::Spread(total, 60)) {
        SCOPED_TRACE(testing::Message()
                     << "every allocation from allocation " << n << " (of " << total << ") on fails");
        WaitForTheHeapToHoldStill();
        const int64_t live = LiveBlocks();
        try {
            const FailingAllocation failing(n, true);
            VX9WriteRegionalCity(path, city);
        } catch (const std::bad_alloc&) {
        }
        // As the shared walk does: up to two seconds for a worker on a busy machine to let go of
        // what it still holds (a block left alive for good stays above).
        WaitForTheHeapToHoldStill();
        int64_t now = LiveBlocks();
        for (int i = 0; i < 100 && LiveBlocksCounted() && now > live; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            WaitForTheHeapToHoldStill();
            now = LiveBlocks();
        }
        if (LiveBlocksCounted())
            EXPECT_LE(now, live) << "heap blocks left alive";
        EXPECT_EQ(files, folder.Files()) << "a file left beside the city";
        // Failed, the file is the old one, or the new one when only the folder's sync after the
        // rename failed: either way the whole city.
        const LoadResult loaded = LoadRoots(path, true);
        EXPECT_TRUE(loaded.ok() && loaded.nodes.size() == 2) << "the city no longer loads whole";
        if (HasFailure())
            return;
    }
}

} // namespace
