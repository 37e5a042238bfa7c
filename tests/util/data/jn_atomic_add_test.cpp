#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "util/data/jn_atomic_add.h"

TEST(AtomicAdd, ReturnsTheNewValue) {
    std::atomic<uint32> counter{1};
    EXPECT_EQ(ThreadSafeIncrementReturn(counter, -1), 0u);
    EXPECT_EQ(ThreadSafeIncrementReturn(counter, -1), 0xFFFFFFFFu) << "wraps like a 32-bit add";
    EXPECT_EQ(ThreadSafeIncrementReturn(counter, 2), 1u);
    uint32 plain = 1;
    EXPECT_EQ(ThreadSafeIncrementReturn(plain, -1), 0u);
    EXPECT_EQ(plain, 0u);
}

TEST(AtomicAdd, ConcurrentAddsAreNotLost) {
    std::atomic<uint32> counter{0};
    uint32 plain = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                ThreadSafeIncrementReturn(counter, 1);
                ThreadSafeIncrementReturn(plain, 2);
                ThreadSafeIncrementReturn(plain, -1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter.load(), 60000u);
    EXPECT_EQ(plain, 60000u);
}
