#include "util/system/threads/jn_parallel_jobs.h"
#include "util/system/threads/jn_background_jobs.h"
#include "util/system/threads/jn_worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "ground/sanitizers.h"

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
    // Jobs that wait (a few seconds at most) until as many of them run at once as there can be:
    // three threads are asked for, and the process keeps a worker for each processor but one, so
    // on a machine of one or two processors fewer run together. Never more than that run.
    const uint32 together = std::min(3u, JNProcessorCount());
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
        while (most.load() < together && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        --inside;
    });
    EXPECT_EQ(most.load(), together);
    EXPECT_EQ(threads.size(), size_t(together));
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
    EXPECT_GE(JNProcessorCount(), 1u);
}

TEST(ParallelJobs, RunsInsideJobsFinishWhenEveryWorkerIsBusyAndWorkersAreKept) {
    // Every job of the outer run starts a run of its own: with the workers all taken by the outer
    // run, the inner runs do their jobs on their callers' threads instead of waiting for a worker.
    constexpr uint32 kOuter = 32, kInner = 50;
    std::unique_ptr<std::atomic<uint32>[]> runs(new std::atomic<uint32>[kOuter * kInner]);
    for (uint32 i = 0; i < kOuter * kInner; ++i)
        runs[i] = 0;
    JNRunJobs(kOuter, 0, [&](uint32 outer) {
        JNRunJobs(kInner, 0, [&](uint32 inner) { runs[outer * kInner + inner]++; });
    });
    for (uint32 i = 0; i < kOuter * kInner; ++i)
        ASSERT_EQ(runs[i].load(), 1u) << "job " << i;
    // The workers stay for the next run, never more than one per processor but the caller's.
    const uint32 workers = JNWorkerCount();
    EXPECT_LE(workers, JNProcessorCount() - 1);
    JNRunJobs(100, 0, [](uint32) {});
    EXPECT_LE(JNWorkerCount(), JNProcessorCount() - 1);
    EXPECT_GE(JNWorkerCount(), workers);
}

TEST(ParallelJobs, AChildMadeByForkRunsJobsOfItsOwn) {
#ifdef VELDRANE_THREAD_SANITIZER
    // The thread checker cannot follow a child that starts threads after a fork with threads.
    GTEST_SKIP() << "threads started after a fork";
#endif
    if (JNProcessorCount() < 2)
        GTEST_SKIP() << "one processor: no worker to fork with";
    // The parent's workers are started and waiting when it forks; the child has none of them, and
    // its jobs run all the same (on workers of its own, or on its own thread).
    JNRunJobs(16, 0, [](uint32) {});
    ASSERT_GT(JNWorkerCount(), 0u);
    // A worker still letting go of its task could hold an allocator lock, held in the child for good.
    JNWaitForIdleWorkers();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<uint32> runs{0};
        JNRunJobs(64, 0, [&](uint32) { runs++; });
        if (runs.load() != 64)
            _exit(1);
        // A job handed off starts on a worker while the child waits for it to start.
        std::atomic<bool> started{false};
        cJNBackgroundJobs jobs(1);
        const std::size_t job = jobs.Add([&] { started = true; });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!started.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        const bool onWorker = started.load();
        jobs.Wait(job);
        _exit(onWorker ? 0 : 2);
    }
    // A child stuck on its parent's threads is a failure, not a hang.
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child did not finish its jobs";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The wait for idle workers returns only once every task given has run to its end, the tasks given
// while it waits as well, and at once when no worker is at work.
TEST(ParallelJobs, TheWaitForIdleWorkersReturnsOnceEveryTaskHasEnded) {
    if (JNProcessorCount() < 2)
        GTEST_SKIP() << "one processor: no worker to wait for";
    JNWaitForIdleWorkers();
    std::atomic<uint32> ended{0};
    constexpr uint32 kTasks = 8;
    for (uint32 i = 0; i < kTasks; ++i) {
        ASSERT_TRUE(JNRunOnWorker([&ended, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The last tasks give one more each, which the wait waits for as well.
            if (i >= kTasks - 2)
                JNRunOnWorker([&ended] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ended++;
                });
            ended++;
        }));
    }
    JNWaitForIdleWorkers();
    EXPECT_EQ(ended.load(), kTasks + 2);
    JNWaitForIdleWorkers();
}

// A job that throws ends its thread's part of the run, not the thread: the run rethrows it once
// every thread has stopped, and the workers are there for the next run.
TEST(ParallelJobs, AJobThatThrowsFailsTheRunAndTheWorkersGoOn) {
    const std::thread::id caller = std::this_thread::get_id();
    for (const bool onCaller : {true, false}) {
        SCOPED_TRACE(onCaller ? "the caller's job throws" : "a worker's job throws");
        if (!onCaller && JNProcessorCount() < 2)
            GTEST_SKIP() << "one processor: no worker to run a job";
        std::atomic<bool> thrown{false};
        std::atomic<uint32> runs{0};
        const auto run = [&](uint32) {
            runs++;
            // The first job on a thread of the kind asked for throws; a worker may take none while
            // the caller takes them all, so every job waits a little for the workers to come.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if ((std::this_thread::get_id() == caller) == onCaller && !thrown.exchange(true))
                throw std::runtime_error("job");
        };
        bool told = false;
        for (int attempt = 0; attempt < 20 && !thrown; ++attempt) {
            try {
                JNRunJobs(200, 4, run);
            } catch (const std::runtime_error&) {
                told = true;
            }
        }
        EXPECT_TRUE(thrown.load()) << "no job ran on such a thread";
        EXPECT_EQ(told, thrown.load()) << "the failure was not told";
        std::atomic<uint32> after{0};
        JNRunJobs(100, 4, [&](uint32) { after++; });
        EXPECT_EQ(after.load(), 100u);
    }
}
