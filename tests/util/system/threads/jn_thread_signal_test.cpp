#include "util/system/threads/jn_thread_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST(ThreadSignal, TimedWaitRunsItsFullTimeWithoutASignal) {
    cJNThreadSignal signal(0);
    for (const uint32 ms : {0u, 30u, 1100u}) {
        const auto start = Clock::now();
        EXPECT_EQ(signal.TimedWait(ms), 1 + ETIMEDOUT);
        const auto took = MsSince(start);
        EXPECT_GE(took, ms) << "a wait of " << ms << " ms must not end early";
        EXPECT_LT(took, ms + 5000) << "a wait must not hang far past its time";
    }
}

TEST(ThreadSignal, SignalWithoutAWaiterIsLost) {
    cJNThreadSignal signal(0);
    EXPECT_TRUE(signal.Signal());
    EXPECT_TRUE(signal.Broadcast());
    EXPECT_TRUE(signal.Unsignal());
    EXPECT_EQ(signal.TimedWait(20), 1 + ETIMEDOUT) << "nothing was stored for a later wait";
}

TEST(ThreadSignal, SignalWakesOneWaiterAndBroadcastWakesAll) {
    cJNThreadSignal signal(0);
    std::atomic<int> waiting{0};
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            ++waiting;
            if (signal.TimedWait(kJNWaitForever) == 1)
                ++woken;
        });
    }
    while (waiting < 3)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let them block

    EXPECT_TRUE(signal.Signal());
    const auto start = Clock::now();
    while (woken < 1 && MsSince(start) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(woken.load(), 1) << "one Signal wakes exactly one waiter; the others stay blocked";

    EXPECT_TRUE(signal.Broadcast());
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(woken.load(), 3);
}

// A wake-up belongs to the threads that were waiting when it was sent: a wait that begins right
// after it, before the woken thread is back, must not take it over and leave that thread waiting.
TEST(ThreadSignal, AWaitBegunAfterTheSignalDoesNotTakeItsWakeUp) {
    for (const bool broadcast : {false, true}) {
        SCOPED_TRACE(broadcast ? "Broadcast" : "Signal");
        cJNThreadSignal signal(0);
        std::atomic<bool> returned{false};
        int32 result = 0;
        std::thread waiter([&] {
            result = signal.TimedWait(10000);
            returned = true;
        });
        // Until the waiter is back (a signal sent before it blocked is lost), signal and at once
        // wait on this thread: that later wait must always run out.
        const auto start = Clock::now();
        while (!returned && MsSince(start) < 5000) {
            EXPECT_TRUE(broadcast ? signal.Broadcast() : signal.Signal());
            EXPECT_EQ(signal.TimedWait(0), 1 + ETIMEDOUT) << "this wait began after the wake-up";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        waiter.join();
        EXPECT_EQ(result, 1) << "the waiting thread was woken, not left to time out";
    }
}

TEST(ThreadSignal, ATimedWaiterIsWokenBeforeItsTimeRunsOut) {
    cJNThreadSignal signal(0);
    std::atomic<bool> waiting{false};
    int32 result = 0;
    std::thread waiter([&] {
        waiting = true;
        result = signal.TimedWait(10000);
    });
    while (!waiting)
        std::this_thread::yield();
    const auto start = Clock::now();
    // Keep signalling until the waiter is back: a signal sent before it blocked is lost.
    std::atomic<bool> done{false};
    std::thread signaller([&] {
        while (!done) {
            signal.Signal();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    waiter.join();
    done = true;
    signaller.join();
    EXPECT_EQ(result, 1);
    EXPECT_LT(MsSince(start), 5000);
}

} // namespace
