// The atomic 32-bit add behind reference counts that may change on any thread.
#pragma once

#include <atomic>

#include "ground/types.h"

// Adds `delta` to the counter atomically and returns the new value (wrapping modulo 2^32).
inline uint32 ThreadSafeIncrementReturn(std::atomic<uint32>& counter, int32 delta) {
    const uint32 d = static_cast<uint32>(delta);
    return counter.fetch_add(d, std::memory_order_acq_rel) + d;
}

// The same for a counter kept as a plain field. Every access to such a counter that may race with
// another thread must go through this function (or another atomic access).
inline uint32 ThreadSafeIncrementReturn(uint32& counter, int32 delta) {
    const uint32 d = static_cast<uint32>(delta);
    return std::atomic_ref<uint32>(counter).fetch_add(d, std::memory_order_acq_rel) + d;
}

// Gives up one reference of a count whose owner is destroyed when a release finds it below 2 (also
// at 0, a count never raised). Returns the count left, or 0 when the caller must destroy the owner.
// Lock-free: a Release never waits for a lock the releasing thread may already be ordered after.
inline uint32 ThreadSafeReleaseReference(std::atomic<uint32>& counter) {
    uint32 count = counter.load(std::memory_order_acquire);
    do {
        if (count < 2)
            return 0;
    } while (!counter.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                            std::memory_order_acquire));
    return count - 1;
}
