// The atomic 32-bit add behind reference counts that may change on any thread.
#pragma once

#include <atomic>

#include "util/base/types.h"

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
