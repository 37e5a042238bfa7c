#include "util/system/threads/jn_parallel_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

TEST(ParallelJobs, EveryJobRunsOnceWhateverTheThreadCount) {
    for (uint32 count : {0u, 1u, 2u, 7u, 500u}) {
        for (uint32 threads : {0u, 1u, 3u, 64u}) {
            SCOPED_TRACE(testing::Message() << count << " jobs on " << threads << " threads");
            std::unique_ptr<std::atomic<uint32>[]> runs(new std::atomic<uint32>[count + 1]);
            for (uint32 i = 0; i <= count; ++i)
                runs[i] = 0;
            JNRunJobs(count, threads, [&](uint32 job) { runs[std::min(job, count)]++; });
            for (uint32 i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1u) << "job " << i;
            EXPECT_EQ(runs[count].load(), 0u) << "no job past the count";
        }
    }
}

TEST(ParallelJobs, JobsShareTheThreadsAskedForAndTheCallersIsOne) {
    // Jobs that wait (a few seconds at most) for three of them to run at once: with three threads
    // they do, and never more than three run.
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<uint32> inside{0};
    std::atomic<uint32> most{0};
    JNRunJobs(3, 3, [&](uint32) {
        const uint32 now = ++inside;
        for (uint32 seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (most.load() < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        --inside;
    });
    EXPECT_EQ(most.load(), 3u);
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
    EXPECT_GE(JNProcessorCount(), 1u);
}
