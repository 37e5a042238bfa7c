#include "util/system/threads/jn_background_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

TEST(BackgroundJobs, EveryJobRunsOnceAndWaitReturnsAfterIt) {
    for (uint32 helpers : {1u, 3u, 16u}) {
        SCOPED_TRACE(testing::Message() << helpers << " helpers");
        constexpr std::size_t kJobs = 300;
        std::unique_ptr<std::atomic<uint32>[]> runs(new std::atomic<uint32>[kJobs]);
        for (std::size_t i = 0; i < kJobs; ++i)
            runs[i] = 0;
        {
            cJNBackgroundJobs jobs(helpers);
            for (std::size_t i = 0; i < kJobs; ++i)
                EXPECT_EQ(jobs.Add([&runs, i] { runs[i]++; }), i);
            // Waited for out of order: each has run once by the time Wait returns.
            for (std::size_t i = kJobs; i-- > 0;) {
                jobs.Wait(i);
                ASSERT_EQ(runs[i].load(), 1u) << "job " << i;
            }
            jobs.Wait(kJobs + 5); // never given: returns at once
        }
        for (std::size_t i = 0; i < kJobs; ++i)
            ASSERT_EQ(runs[i].load(), 1u) << "job " << i;
    }
}

TEST(BackgroundJobs, JobsAddedByJobsAreWaitedForAndTheDestructorFinishesThem) {
    std::atomic<uint32> runs{0};
    {
        cJNBackgroundJobs jobs(2);
        // Each job adds the next, ten deep.
        std::function<void(uint32)> chain = [&](uint32 depth) {
            runs++;
            if (depth < 10)
                jobs.Add([&chain, depth] { chain(depth + 1); });
        };
        jobs.Add([&chain] { chain(1); });
        jobs.WaitAll();
        EXPECT_EQ(runs.load(), 10u);
        for (int i = 0; i < 50; ++i)
            jobs.Add([&runs] {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                runs++;
            });
    }
    EXPECT_EQ(runs.load(), 60u);
}

TEST(BackgroundJobs, WorkersRunJobsWhileTheCallerGoesOn) {
    // The job starts on a worker while the caller has not waited for it yet, and finishes only once
    // the caller lets it.
    std::atomic<bool> started{false};
    std::atomic<bool> go{false};
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    cJNBackgroundJobs jobs(1);
    const std::size_t job = jobs.Add([&] {
        ranOn = std::this_thread::get_id();
        started = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!go.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        ran = go.load();
    });
    EXPECT_EQ(jobs.Helpers(), 1u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!started.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE(started.load());
    go = true;
    jobs.Wait(job);
    EXPECT_TRUE(ran.load());
    EXPECT_NE(ranOn, std::this_thread::get_id());
}
