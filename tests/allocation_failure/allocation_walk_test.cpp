// The walk's own count of the blocks a run leaves alive: what a failure leaves is caught however many
// times the run is made again, and blocks a store of the machine's leaves in every run, failure or
// not, are not taken for the failure's.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <list>
#include <new>
#include <vector>

#include "allocation_failure/allocation_walk.h"

using namespace allocfail;

namespace {

// Blocks kept to the program's end: alive, and reachable.
std::list<int> gKept;
int gRuns = 0;

// Keeps a block whenever an allocation of its own fails.
bool KeepsABlockWhenItFails() {
    try {
        std::vector<int> a(4), b(4);
        return true;
    } catch (const std::bad_alloc&) {
        gKept.push_back(1);
        return false;
    }
}

// From its fourth run on keeps a block in every run, whatever fails: a store that goes on growing.
bool KeepsABlockEveryRunFromTheFourth() {
    try {
        if (++gRuns >= 4)
            gKept.push_back(gRuns);
        std::vector<int> a(4), b(4);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Only its first allocation fails: a failure the walk sees does not stop it here (the expected
// failure is caught on its way), and one run shows what the check does.
void WalkKeepingABlockWhenItFails() {
    WalkAllocations(
        KeepsABlockWhenItFails, [](Outcome) {}, 200, [] {}, 1);
}

TEST(AllocationWalk, BlocksAFailureLeavesAreCaughtThoughTheRunIsMadeAgain) {
    if (!LiveBlocksCounted())
        GTEST_SKIP() << "no count of the heap's blocks in this build";
    EXPECT_NONFATAL_FAILURE(WalkKeepingABlockWhenItFails(), "heap blocks left alive");
}

TEST(AllocationWalk, BlocksEveryRunLeavesAreNotTakenForTheFailures) {
    if (!LiveBlocksCounted())
        GTEST_SKIP() << "no count of the heap's blocks in this build";
    gRuns = 0;
    // Its second allocation fails: the store has grown before.
    const Tally tally = WalkAllocations(
        KeepsABlockEveryRunFromTheFourth, [](Outcome) {}, 200, [] {}, 0, 2);
    EXPECT_EQ(tally.leftByEveryAllocation, 0) << "the run that counts the allocations is the third";
    EXPECT_EQ(tally.leftByTheMachine, 1u);
}

} // namespace
