#include "util/system/threads/jn_critical_section.h"

#include <pthread.h>

#include <atomic>

struct cJNCriticalSection::Impl {
    pthread_mutex_t mutex;
    // Written only by the holder, so plain loads and stores suffice (no locked read-modify-write on
    // every entry); atomic because IsLocked and the owner check read them without the lock.
    std::atomic<uint32> count{0};
    // The holder's identity, so that an Unlock by another thread cannot corrupt the count.
    std::atomic<pthread_t> owner{};
    std::atomic<bool> owned{false};
};

cJNCriticalSection::cJNCriticalSection() : mImpl(new Impl) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mImpl->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

cJNCriticalSection::~cJNCriticalSection() {
    pthread_mutex_destroy(&mImpl->mutex);
    delete mImpl;
}

uint32 cJNCriticalSection::Release() {
    delete this;
    return 0;
}

uint32 cJNCriticalSection::Entered() {
    mImpl->owner.store(pthread_self(), std::memory_order_relaxed);
    mImpl->owned.store(true, std::memory_order_relaxed);
    const uint32 count = mImpl->count.load(std::memory_order_relaxed) + 1;
    mImpl->count.store(count, std::memory_order_relaxed);
    return count;
}

uint32 cJNCriticalSection::Lock() {
    if (pthread_mutex_lock(&mImpl->mutex) != 0)
        return 0;
    return Entered();
}

uint32 cJNCriticalSection::TryLock() {
    if (pthread_mutex_trylock(&mImpl->mutex) != 0)
        return 0;
    return Entered();
}

uint32 cJNCriticalSection::Unlock() {
    // Only the holder may change the count: a stray Unlock from another thread is refused
    // before it touches anything.
    if (!mImpl->owned.load(std::memory_order_relaxed) ||
        !pthread_equal(mImpl->owner.load(std::memory_order_relaxed), pthread_self()))
        return 0;
    const uint32 remaining = mImpl->count.load(std::memory_order_relaxed) - 1;
    mImpl->count.store(remaining, std::memory_order_relaxed);
    if (remaining == 0)
        mImpl->owned.store(false, std::memory_order_relaxed);
    if (pthread_mutex_unlock(&mImpl->mutex) != 0) {
        // The platform refused: restore what we changed.
        mImpl->count.store(remaining + 1, std::memory_order_relaxed);
        mImpl->owned.store(true, std::memory_order_relaxed);
        return 0;
    }
    return remaining;
}

uint32 cJNCriticalSection::IsLocked() {
    return mImpl->count.load(std::memory_order_relaxed);
}

bool cJNCriticalSection::GetCriticalSectionHandle(void* out) {
    *static_cast<pthread_mutex_t**>(out) = &mImpl->mutex;
    return true;
}
