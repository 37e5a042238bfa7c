#include "util/system/threads/jn_background_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "util/system/threads/jn_parallel_jobs.h"

namespace {

// Yields until `flag` is set or ten seconds pass; true when it was set.
bool SpinUntilSet(const std::atomic<bool>& flag) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    return flag.load();
}

} // namespace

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
            // Waited for out of order, both ways: each has run once by the time the wait returns.
            for (std::size_t i = kJobs; i-- > 0;) {
                if (i % 2)
                    jobs.Wait(i);
                else
                    jobs.WaitWorking(i);
                ASSERT_EQ(runs[i].load(), 1u) << "job " << i;
            }
            jobs.Wait(kJobs + 5); // never given: returns at once
            jobs.WaitWorking(kJobs + 5);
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
    // A worker takes the job while the caller goes on: with one processor there is none (every job
    // runs on the thread that waits for it).
    if (JNProcessorCount() < 2)
        GTEST_SKIP() << "one processor: no worker to hand a job to";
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
        ran = SpinUntilSet(go);
    });
    EXPECT_EQ(jobs.Helpers(), 1u);
    ASSERT_TRUE(SpinUntilSet(started));
    go = true;
    jobs.Wait(job);
    EXPECT_TRUE(ran.load());
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(BackgroundJobs, WaitWorkingRunsTheJobsNobodyTookWhileAWorkerHasTheOneWaitedFor) {
    if (JNProcessorCount() < 2)
        GTEST_SKIP() << "one processor: no worker to hand a job to";
    // Job 0 holds the only worker until job 1 has run: only a caller that takes job 1 on itself
    // while it waits lets job 0 finish in time (a plain wait would sit until job 0 gives up).
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    std::atomic<bool> finishedReleased{false};
    std::thread::id firstOn, secondOn;
    std::atomic<uint32> thirdRuns{0};
    cJNBackgroundJobs jobs(1);
    const std::size_t first = jobs.Add([&] {
        firstOn = std::this_thread::get_id();
        started = true;
        finishedReleased = SpinUntilSet(released);
    });
    jobs.Add([&] {
        secondOn = std::this_thread::get_id();
        released = true;
    });
    jobs.Add([&] { thirdRuns++; });
    ASSERT_TRUE(SpinUntilSet(started));
    jobs.WaitWorking(first);
    EXPECT_TRUE(finishedReleased.load());
    EXPECT_NE(firstOn, std::this_thread::get_id());
    EXPECT_EQ(secondOn, std::this_thread::get_id());
    jobs.WaitAll();
    EXPECT_EQ(thirdRuns.load(), 1u);
}

TEST(BackgroundJobs, RunningAndDoneSayHowFarAJobIs) {
    if (JNProcessorCount() < 2)
        GTEST_SKIP() << "one processor: no worker to hand a job to";
    // The only worker holds job 0 until released; job 1 waits behind it.
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    cJNBackgroundJobs jobs(1);
    const std::size_t first = jobs.Add([&] {
        started = true;
        SpinUntilSet(released);
    });
    const std::size_t second = jobs.Add([] {});
    ASSERT_TRUE(SpinUntilSet(started));
    EXPECT_TRUE(jobs.Running(first));
    EXPECT_FALSE(jobs.Done(first)) << "under way";
    EXPECT_FALSE(jobs.Running(second)) << "nobody took it yet";
    EXPECT_FALSE(jobs.Done(second)) << "nobody took it yet";
    EXPECT_FALSE(jobs.Running(second + 1)) << "never given";
    EXPECT_FALSE(jobs.Done(second + 1)) << "never given";
    released = true;
    jobs.Wait(first);
    EXPECT_FALSE(jobs.Running(first)) << "done";
    EXPECT_TRUE(jobs.Done(first));
    jobs.WaitAll();
    EXPECT_FALSE(jobs.Running(second));
    EXPECT_TRUE(jobs.Done(second));
}

// A job that throws (runs out of memory, say) is done: its waiter is told, whether a worker ran it
// or the waiter did, and the thread that ran it goes on with the jobs after it.
TEST(BackgroundJobs, AJobThatThrowsIsDoneAndItsWaiterIsTold) {
    if (JNProcessorCount() < 2)
        GTEST_SKIP() << "one processor: no worker to hand a job to";
    for (const bool onWorker : {true, false}) {
        SCOPED_TRACE(onWorker ? "a worker runs it" : "its waiter runs it");
        std::atomic<bool> started{false};
        std::atomic<bool> released{false};
        std::atomic<uint32> later{0};
        cJNBackgroundJobs jobs(1);
        // The only worker takes job 0 first: it throws there, or holds the worker while the waiter
        // runs the job that throws.
        const std::size_t first = jobs.Add([&] {
            started = true;
            if (onWorker)
                throw std::runtime_error("job 0");
            SpinUntilSet(released);
        });
        ASSERT_TRUE(SpinUntilSet(started));
        const std::size_t failing = onWorker ? first : jobs.Add([] { throw std::runtime_error("job 1"); });
        const std::size_t after = jobs.Add([&] { later++; });
        EXPECT_THROW(jobs.Wait(failing), std::runtime_error);
        EXPECT_TRUE(jobs.Done(failing));
        released = true;
        jobs.Wait(first);
        jobs.WaitWorking(after);
        EXPECT_EQ(later.load(), 1u);
        EXPECT_NO_THROW(jobs.WaitAll()) << "told once, to its waiter";
        // The worker is there for the next jobs.
        std::atomic<bool> ran{false};
        jobs.Wait(jobs.Add([&] { ran = true; }));
        EXPECT_TRUE(ran.load());
    }
}

// A failure nobody waited for goes to the next WaitAll, once; one the destructor finds is dropped.
TEST(BackgroundJobs, AFailureNobodyWaitedForGoesToWaitAllOnce) {
    std::atomic<uint32> runs{0};
    {
        cJNBackgroundJobs jobs(2);
        for (int i = 0; i < 20; ++i)
            jobs.Add([&runs, i] {
                runs++;
                if (i == 7 || i == 12)
                    throw std::runtime_error("job " + std::to_string(i));
            });
        try {
            jobs.WaitAll();
            ADD_FAILURE() << "WaitAll told nothing";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "job 7") << "the first job that threw";
        }
        EXPECT_EQ(runs.load(), 20u);
        EXPECT_THROW(jobs.WaitAll(), std::runtime_error) << "the next failure";
        EXPECT_NO_THROW(jobs.WaitAll());
        jobs.Add([] { throw std::runtime_error("left to the destructor"); });
    }
    EXPECT_EQ(runs.load(), 20u);
}
