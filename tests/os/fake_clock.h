// A monotonic clock that tests move by hand.
#pragma once

#include <atomic>

#include "os/clock.h"

class FakeMonotonicClock {
public:
    FakeMonotonicClock() {
        sNowNs = 1000000000000ull; // an arbitrary origin far from 0
        sReads = 0;
        platform::SetMonotonicClock(&Now);
    }
    ~FakeMonotonicClock() { platform::SetMonotonicClock(nullptr); }
    FakeMonotonicClock(const FakeMonotonicClock&) = delete;
    FakeMonotonicClock& operator=(const FakeMonotonicClock&) = delete;

    void AdvanceMs(uint64 ms) { sNowNs += ms * 1000000ull; }
    void AdvanceNs(uint64 ns) { sNowNs += ns; }
    // How many times the clock was read since it was installed.
    uint64 Reads() const { return sReads.load(); }

private:
    static uint64 Now() {
        sReads.fetch_add(1, std::memory_order_relaxed);
        return sNowNs.load();
    }
    static inline std::atomic<uint64> sNowNs{0};
    static inline std::atomic<uint64> sReads{0};
};
