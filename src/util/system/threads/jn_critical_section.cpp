#include "util/system/threads/jn_critical_section.h"

#include "util/system/threads/jn_recursive_lock.h"

// The system's recursive lock (one compare-and-swap to take, one exchange to give back, inline),
// behind the interface the framework's objects share.
struct cJNCriticalSection::Impl {
    cJNRecursiveLock lock;
};

cJNCriticalSection::cJNCriticalSection() : mImpl(new Impl) {}

cJNCriticalSection::~cJNCriticalSection() {
    delete mImpl;
}

uint32 cJNCriticalSection::Release() {
    delete this;
    return 0;
}

uint32 cJNCriticalSection::Lock() {
    mImpl->lock.lock();
    return mImpl->lock.Depth();
}

uint32 cJNCriticalSection::TryLock() {
    return mImpl->lock.try_lock() ? mImpl->lock.Depth() : 0;
}

uint32 cJNCriticalSection::Unlock() {
    // Only the holder may change the count: a stray Unlock from another thread is refused
    // before it touches anything.
    if (!mImpl->lock.HeldHere())
        return 0;
    const uint32 remaining = mImpl->lock.Depth() - 1;
    mImpl->lock.unlock();
    return remaining;
}

uint32 cJNCriticalSection::IsLocked() {
    return mImpl->lock.Depth();
}

bool cJNCriticalSection::GetCriticalSectionHandle(void* out) {
    *static_cast<std::atomic<uint32>**>(out) = mImpl->lock.Word();
    return true;
}
