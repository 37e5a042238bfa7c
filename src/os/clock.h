// The monotonic clocks of the system and the platform sleep.
//
// Every "up-time", "microsecond" and "processor cycle" clock reads one monotonic clock; one processor
// cycle is one nanosecond of it. Tests may replace the clock that the readers below return (the
// sleep always waits on the real clock).
#pragma once

#include <atomic>

#include "ground/types.h"

namespace platform {

// Nanoseconds of a monotonic clock with an arbitrary origin.
using MonotonicClockFunction = uint64 (*)();

namespace detail {
// The installed clock; read inline, so that loops that check a deadline often pay one call only.
extern std::atomic<MonotonicClockFunction> gMonotonicClock;
} // namespace detail

// The current monotonic time, from the installed clock.
inline uint64 MonotonicNanoseconds() {
    return detail::gMonotonicClock.load(std::memory_order_acquire)();
}
uint64 MonotonicMicroseconds();
uint64 MonotonicMilliseconds();

// Installs a replacement clock (tests); nullptr restores the real one. Safe from any thread.
void SetMonotonicClock(MonotonicClockFunction clock);

// Observes every platform sleep before it happens (tests that check how long callers ask to
// sleep); nullptr removes it. Safe from any thread.
using SleepObserverFunction = void (*)(uint32 ms);
void SetSleepObserver(SleepObserverFunction observer);

namespace detail {
// The installed sleep observer (null: none), for the platform's other waits.
SleepObserverFunction CurrentSleepObserver();
} // namespace detail

// The processor clock rate that cycle counts are measured in: one cycle per nanosecond.
uint64 ProcessorClockFrequencyHz();

} // namespace platform

// The processor-cycle count: nanoseconds of the monotonic clock × the processor clock rate in
// cycles per nanosecond (1 here).
uint64 rdtsc();

namespace MacTools {

// Blocks the calling thread until `ms` milliseconds after the moment of the call, on the real
// monotonic clock; signals do not shorten the wait.
void Sleep(uint32 ms);

} // namespace MacTools
