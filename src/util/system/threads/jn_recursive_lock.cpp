#include "util/system/threads/jn_recursive_lock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

void cJNRecursiveLock::TakeWaiting() noexcept {
    uint32 seen = mWord.exchange(kHeldWithWaiters, std::memory_order_acquire);
    while (seen != kFree) {
        syscall(SYS_futex, reinterpret_cast<uint32*>(&mWord), FUTEX_WAIT_PRIVATE, kHeldWithWaiters, nullptr,
                nullptr, 0);
        seen = mWord.exchange(kHeldWithWaiters, std::memory_order_acquire);
    }
}

void cJNRecursiveLock::WakeOne() noexcept {
    syscall(SYS_futex, reinterpret_cast<uint32*>(&mWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
