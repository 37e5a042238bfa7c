#include "util/system/threads/jn_critical_section.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace {

// A token that tells the calling thread from every other live thread: the address of a byte of its
// own. Cheaper to get than pthread_self, and never 0.
uintptr_t ThreadToken() {
    static thread_local char token;
    return reinterpret_cast<uintptr_t>(&token);
}

} // namespace

// A plain (non-recursive) mutex with the holder and the depth kept beside it: taking the lock again
// on the holding thread, and every release but the last, touch only these fields, and the first take
// and the last release are the mutex's own fast paths.
struct cJNCriticalSection::Impl {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    // Written only by the holder, so plain loads and stores suffice (no locked read-modify-write on
    // every entry); atomic because IsLocked and the owner check read them without the lock. A
    // thread reads its own token here only when it wrote it itself.
    std::atomic<uint32> count{0};
    std::atomic<uintptr_t> owner{0};
};

cJNCriticalSection::cJNCriticalSection() : mImpl(new Impl) {}

cJNCriticalSection::~cJNCriticalSection() {
    pthread_mutex_destroy(&mImpl->mutex);
    delete mImpl;
}

uint32 cJNCriticalSection::Release() {
    delete this;
    return 0;
}

uint32 cJNCriticalSection::Entered() {
    mImpl->owner.store(ThreadToken(), std::memory_order_relaxed);
    mImpl->count.store(1, std::memory_order_relaxed);
    return 1;
}

uint32 cJNCriticalSection::Lock() {
    if (mImpl->owner.load(std::memory_order_relaxed) == ThreadToken()) {
        const uint32 count = mImpl->count.load(std::memory_order_relaxed) + 1;
        mImpl->count.store(count, std::memory_order_relaxed);
        return count;
    }
    if (pthread_mutex_lock(&mImpl->mutex) != 0)
        return 0;
    return Entered();
}

uint32 cJNCriticalSection::TryLock() {
    if (mImpl->owner.load(std::memory_order_relaxed) == ThreadToken()) {
        const uint32 count = mImpl->count.load(std::memory_order_relaxed) + 1;
        mImpl->count.store(count, std::memory_order_relaxed);
        return count;
    }
    if (pthread_mutex_trylock(&mImpl->mutex) != 0)
        return 0;
    return Entered();
}

uint32 cJNCriticalSection::Unlock() {
    // Only the holder may change the count: a stray Unlock from another thread is refused
    // before it touches anything.
    if (mImpl->owner.load(std::memory_order_relaxed) != ThreadToken())
        return 0;
    const uint32 remaining = mImpl->count.load(std::memory_order_relaxed) - 1;
    mImpl->count.store(remaining, std::memory_order_relaxed);
    if (remaining != 0)
        return remaining;
    mImpl->owner.store(0, std::memory_order_relaxed);
    if (pthread_mutex_unlock(&mImpl->mutex) != 0) {
        // The platform refused: restore what we changed.
        mImpl->owner.store(ThreadToken(), std::memory_order_relaxed);
        mImpl->count.store(1, std::memory_order_relaxed);
        return 0;
    }
    return 0;
}

uint32 cJNCriticalSection::IsLocked() {
    return mImpl->count.load(std::memory_order_relaxed);
}

bool cJNCriticalSection::GetCriticalSectionHandle(void* out) {
    *static_cast<pthread_mutex_t**>(out) = &mImpl->mutex;
    return true;
}
