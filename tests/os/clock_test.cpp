#include "os/clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "os/fake_clock.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t ElapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

TEST(PlatformClock, SleepReachesItsDeadline) {
    for (const uint32 ms : {0u, 1u, 30u, 1050u}) {
        const auto start = Clock::now();
        MacTools::Sleep(ms);
        const auto took = ElapsedMs(start);
        EXPECT_GE(took, ms) << "Sleep(" << ms << ")";
        EXPECT_LT(took, ms + 5000) << "Sleep(" << ms << ") must not hang far past its deadline";
    }
}

std::atomic<int> gSignals{0};
void CountSignal(int) {
    ++gSignals;
}

TEST(PlatformClock, SignalsDoNotShortenASleep) {
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = &CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: the sleep itself must resume
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);

    gSignals = 0;
    const pthread_t sleeper = pthread_self();
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        while (!done) {
            pthread_kill(sleeper, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto start = Clock::now();
    MacTools::Sleep(150);
    const auto took = ElapsedMs(start);
    done = true;
    interrupter.join();
    sigaction(SIGUSR1, &old, nullptr);

    // On a loaded machine the interrupter may get few turns; the point is that however many
    // signals arrive, the sleep still runs to its deadline.
    EXPECT_GT(gSignals.load(), 0) << "the sleep was interrupted";
    EXPECT_GE(took, 150);
}

TEST(PlatformClock, ReadersFollowTheInstalledClockAndCyclesAreNanoseconds) {
    EXPECT_EQ(platform::ProcessorClockFrequencyHz(), 1000000000u);
    const uint64 a = rdtsc();
    MacTools::Sleep(2);
    const uint64 b = rdtsc();
    EXPECT_GE(b - a, 2000000u) << "2 ms are at least 2,000,000 cycles";

    {
        FakeMonotonicClock fake;
        const uint64 ms = platform::MonotonicMilliseconds();
        const uint64 cycles = rdtsc();
        fake.AdvanceMs(1500);
        EXPECT_EQ(platform::MonotonicMilliseconds() - ms, 1500u);
        EXPECT_EQ(platform::MonotonicMicroseconds() % 1000u, 0u);
        EXPECT_EQ(rdtsc() - cycles, 1500000000u);
    }
    const uint64 real = platform::MonotonicNanoseconds();
    EXPECT_GE(real, b) << "the real clock is back once the fake is gone";
}

} // namespace
