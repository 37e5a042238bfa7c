#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "util/system/threads/jn_critical_section.h"

TEST(CriticalSection, RecursiveCountingAndTryLockAcrossThreads) {
    cJNCriticalSection cs;
    EXPECT_EQ(cs.Lock(), 1u);
    EXPECT_EQ(cs.Lock(), 2u);
    EXPECT_EQ(cs.IsLocked(), 2u);
    EXPECT_EQ(cs.TryLock(), 3u) << "the holder may take it again without waiting";
    uint32 other = 99;
    uint32 strayUnlock = 99;
    std::thread([&] {
        other = cs.TryLock();
        strayUnlock = cs.Unlock();
    }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(strayUnlock, 0u) << "an Unlock by a thread that does not hold the lock is refused";
    EXPECT_EQ(cs.IsLocked(), 3u) << "and leaves the count alone";
    EXPECT_EQ(cs.Unlock(), 2u);
    EXPECT_EQ(cs.Unlock(), 1u);
    EXPECT_EQ(cs.Unlock(), 0u);
    std::thread([&] {
        other = cs.TryLock();
        cs.Unlock();
    }).join();
    EXPECT_EQ(other, 1u) << "free again once released as often as taken";
}

TEST(CriticalSection, GuardGivesMutualExclusion) {
    cJNCriticalSection cs;
    int counter = 0;
    std::atomic<bool> overlap{false};
    std::atomic<int> inside{0};
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            cJNLock lock(cs);
            if (inside.fetch_add(1) != 0)
                overlap = true;
            ++counter;
            inside.fetch_sub(1);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, 4000);
    EXPECT_EQ(cs.IsLocked(), 0u);
}

// Four threads that hold the lock across a yield, so that the others find it taken and sleep on it:
// every sleeper is woken (a lost wake-up would hang the test) and no two hold it at once.
TEST(CriticalSection, SleepersAreWokenAndExcludedUnderContention) {
    cJNCriticalSection cs;
    long counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                cJNLock lock(cs);
                if (inside.fetch_add(1) != 0)
                    overlap = true;
                if (i % 64 == 0)
                    std::this_thread::yield();
                ++counter;
                inside.fetch_sub(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, 20000);
    EXPECT_EQ(cs.IsLocked(), 0u);
    EXPECT_EQ(cs.TryLock(), 1u) << "free once every thread is done";
    cs.Unlock();
}
