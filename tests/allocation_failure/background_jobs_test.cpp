// Background jobs started with one allocation after another failing: every job runs exactly once
// (on a worker, or on the caller when it cannot be kept), each has a number no other job has, so that
// a wait for it reaches it alone, and waiting for them all returns.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "util/system/threads/jn_background_jobs.h"

using namespace allocfail;

namespace {

TEST(BackgroundJobsUnderFailingAllocations, EveryJobRunsOnce) {
    constexpr int kJobs = 40;
    std::vector<std::atomic<int>> runs(kJobs);
    // On the stack: a vector of the numbers would be one more allocation to fail.
    std::size_t numbers[kJobs] = {};
    bool distinct = true, done = true;
    const auto reset = [&] {
        for (auto& r : runs)
            r = 0;
        distinct = done = true;
    };
    const Tally tally = WalkAllocations(
        [&] {
            cJNBackgroundJobs jobs(3);
            for (int i = 0; i < kJobs; ++i)
                numbers[i] = jobs.Add([&runs, i] { runs[i].fetch_add(1); });
            jobs.WaitAll();
            for (int i = 0; i < kJobs; ++i) {
                done = done && jobs.Done(numbers[i]);
                for (int j = 0; j < i; ++j)
                    distinct = distinct && numbers[j] != numbers[i];
            }
            return true;
        },
        [&](Outcome outcome) {
            // Only making the jobs' object may throw, before any job is added; adding never fails.
            for (int i = 0; i < kJobs; ++i)
                EXPECT_EQ(runs[i].load(), outcome == Outcome::kThrew ? 0 : 1) << "job " << i;
            EXPECT_TRUE(distinct) << "two jobs were given one number";
            EXPECT_TRUE(done) << "a job that has run is not done";
            reset();
        },
        200,
        // A worker lets go of its turn (and of the jobs' state it shares) a moment after the last
        // job ends.
        [] { WaitForTheHeapToHoldStill(); });
    EXPECT_GT(tally.total, 0u);
    std::printf("jobs: %s\n", ::testing::PrintToString(tally).c_str());
}

} // namespace
