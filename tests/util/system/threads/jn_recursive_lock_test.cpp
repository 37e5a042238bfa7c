// The recursive lock: taken again on the holding thread it is held until the last release,
// another thread cannot take it meanwhile, and threads that wait for it (spinning or asleep) each
// get it in turn, none left asleep once it is free.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "util/system/threads/jn_recursive_lock.h"

namespace {

bool TakenElsewhere(cJNRecursiveLock& lock) {
    bool taken = false;
    std::thread other([&] {
        taken = lock.try_lock();
        if (taken)
            lock.unlock();
    });
    other.join();
    return taken;
}

TEST(RecursiveLock, IsHeldUntilTheHoldersLastRelease) {
    cJNRecursiveLock lock;
    ASSERT_TRUE(TakenElsewhere(lock));
    lock.lock();
    lock.lock();
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(TakenElsewhere(lock));
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(TakenElsewhere(lock)) << "one level is still held";
    lock.unlock();
    EXPECT_TRUE(TakenElsewhere(lock));
    // Free again, the holder takes it afresh.
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(TakenElsewhere(lock));
    lock.unlock();
}

TEST(RecursiveLock, WaitersAsleepAreWokenWhenItIsGivenBack) {
    cJNRecursiveLock lock;
    constexpr int kWaiters = 3;
    std::atomic<int> started{0}, through{0};
    lock.lock();
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            ++started;
            std::lock_guard<cJNRecursiveLock> held(lock);
            ++through;
        });
    while (started.load() < kWaiters)
        std::this_thread::yield();
    // Long enough for the waiters to go to sleep on the lock; nothing depends on how long.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(through.load(), 0);
    lock.unlock();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(through.load(), kWaiters);
    EXPECT_TRUE(TakenElsewhere(lock));
}

TEST(RecursiveLock, KeepsThreadsOutOfEachOthersWork) {
    cJNRecursiveLock lock;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    long counter = 0; // changed only under the lock
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<cJNRecursiveLock> outer(lock);
                const long seen = counter;
                {
                    std::lock_guard<cJNRecursiveLock> inner(lock);
                    counter = seen + 1;
                }
                if (i % 1000 == 0)
                    std::this_thread::yield(); // others come to wait meanwhile
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
}

} // namespace
