#include "os/clock.h"

#include <cerrno>
#include <ctime>

#include <atomic>
#include <chrono>

namespace platform {
namespace {

uint64 SteadyNanoseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

} // namespace

namespace detail {
std::atomic<MonotonicClockFunction> gMonotonicClock{&SteadyNanoseconds};
} // namespace detail

uint64 MonotonicMicroseconds() {
    return MonotonicNanoseconds() / 1000u;
}

uint64 MonotonicMilliseconds() {
    return MonotonicNanoseconds() / 1000000u;
}

void SetMonotonicClock(MonotonicClockFunction clock) {
    detail::gMonotonicClock.store(clock ? clock : &SteadyNanoseconds, std::memory_order_release);
}

uint64 ProcessorClockFrequencyHz() {
    return 1000000000u;
}

namespace {
std::atomic<SleepObserverFunction> gSleepObserver{nullptr};
} // namespace

void SetSleepObserver(SleepObserverFunction observer) {
    gSleepObserver.store(observer);
}

SleepObserverFunction detail::CurrentSleepObserver() {
    return gSleepObserver.load();
}

} // namespace platform

uint64 rdtsc() {
    // Cycles per nanosecond is exactly 1, so the nanosecond count is the cycle count.
    return platform::MonotonicNanoseconds() * (platform::ProcessorClockFrequencyHz() / 1000000000u);
}

namespace MacTools {

void Sleep(uint32 ms) {
    if (auto observer = platform::gSleepObserver.load())
        observer(ms);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000u);
    deadline.tv_nsec += static_cast<long>(ms % 1000u) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    // An absolute deadline: a wait cut short by a signal resumes for the time that is left only.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace MacTools
