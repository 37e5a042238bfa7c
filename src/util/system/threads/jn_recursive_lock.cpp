#include "util/system/threads/jn_recursive_lock.h"

#include "os/futex.h"

void cJNRecursiveLock::TakeWaiting() noexcept {
    uint32 seen = mWord.exchange(kHeldWithWaiters, std::memory_order_acquire);
    while (seen != kFree) {
        platform::FutexWait(reinterpret_cast<uint32*>(&mWord), kHeldWithWaiters);
        seen = mWord.exchange(kHeldWithWaiters, std::memory_order_acquire);
    }
}

void cJNRecursiveLock::WakeOne() noexcept {
    platform::FutexWakeOne(reinterpret_cast<uint32*>(&mWord));
}
