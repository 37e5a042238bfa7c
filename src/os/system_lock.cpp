#include "os/system_lock.h"

#include <atomic>

namespace {

// Alerts may be refused from other threads, but the counter is read by the frame loop on the main
// thread while a secondary thread's console alert returns: keep it atomic.
std::atomic<int> gLockCount{0};

} // namespace

namespace MacGlobals {

void LockSystem() {
    gLockCount.fetch_add(1);
}

void UnlockSystem() {
    int count = gLockCount.load();
    while (count > 0 && !gLockCount.compare_exchange_weak(count, count - 1)) {
    }
}

bool IsSystemLocked() {
    return gLockCount.load() > 0;
}

} // namespace MacGlobals
