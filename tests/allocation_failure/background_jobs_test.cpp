// Background jobs started with one allocation after another failing: every job runs exactly once
// (on a worker, or on the caller when it cannot be kept), each has a number no other job has, so that
// a wait for it reaches it alone, and waiting for them all returns.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "util/system/threads/jn_background_jobs.h"
#include "util/system/threads/jn_helper_crew.h"
#include "util/system/threads/jn_parallel_jobs.h"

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

// Helpers started for a call (the parallel encoder's, say) with an allocation failing: fewer of them
// are started, and the start never throws, so the caller never leaves while helpers already started
// use its frame. Every helper counted runs the work once the caller waits for them.
TEST(BackgroundJobsUnderFailingAllocations, HelpersThatCannotBeStartedAreLeftOut) {
    // A process that may use one processor has no workers, and no helper is ever started there.
    if (JNProcessorCount() <= 1)
        GTEST_SKIP() << "no worker to start helpers on: the process may use one processor";
    std::atomic<uint32> runs{0};
    uint32 given = 0;
    const std::function<void()> work = [&runs] { runs.fetch_add(1); };
    std::shared_ptr<cJNHelperCrew> crew = std::make_shared<cJNHelperCrew>();
    const Tally tally = WalkAllocations(
        [&] {
            given = JNStartHelpers(crew, 3, work);
            crew->CloseAndWait();
            return given == 3;
        },
        [&](Outcome outcome) {
            EXPECT_NE(outcome, Outcome::kThrew) << "std::bad_alloc left the start of the helpers";
            EXPECT_LE(runs.load(), given);
            runs = 0;
            crew = std::make_shared<cJNHelperCrew>();
        },
        200, [] { WaitForTheHeapToHoldStill(); });
    EXPECT_EQ(tally.threw, 0u);
    std::printf("helpers: %s\n", ::testing::PrintToString(tally).c_str());
    EXPECT_GT(tally.total, 0u);
}

} // namespace
