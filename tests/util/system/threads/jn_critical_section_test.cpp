#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
