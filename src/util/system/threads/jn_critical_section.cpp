#include "util/system/threads/jn_critical_section.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELDRANE_TSAN_LOCKS 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VELDRANE_TSAN_LOCKS 1
#endif
#ifdef VELDRANE_TSAN_LOCKS
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// A token that tells the calling thread from every other live thread: the address of a byte of its
// own. Cheaper to get than pthread_self, and never 0.
uintptr_t ThreadToken() {
    static thread_local char token;
    return reinterpret_cast<uintptr_t>(&token);
}

// The lock word's states.
constexpr uint32 kFree = 0;
constexpr uint32 kHeld = 1;
constexpr uint32 kHeldWithWaiters = 2; // held, and a thread may sleep on the word

void FutexWait(std::atomic<uint32>& word, uint32 expected) {
    syscall(SYS_futex, reinterpret_cast<uint32*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

// A lock word the system's futex puts waiters to sleep on, with the holder and the depth kept
// beside it: taking the lock again on the holding thread, and every release but the last, touch
// only these fields; the first take is one compare-and-swap and the last release one exchange, both
// inline. (The platform mutex did the same behind two calls into the C library, with more loads
// and stores around its atomic instructions, which a cached resource fetch, a few nanoseconds of
// work between two misses, felt.) The word is 0 (free), 1 (held) or 2 (held, and another thread
// may be waiting): a thread that finds it taken marks it 2 and sleeps while it stays 2; the release
// that finds 2 wakes one sleeper, which marks it 2 again as it takes it, so that no wake-up is lost
// while others still wait.
struct cJNCriticalSection::Impl {
    std::atomic<uint32> word{kFree};
    // Written only by the holder, so plain loads and stores suffice (no locked read-modify-write on
    // every entry); atomic because IsLocked and the owner check read them without the lock. A
    // thread reads its own token here only when it wrote it itself.
    std::atomic<uint32> count{0};
    std::atomic<uintptr_t> owner{0};

    bool TryTake() {
        uint32 expected = kFree;
        return word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed);
    }

    [[gnu::noinline]] void TakeWaiting() {
        uint32 seen = word.exchange(kHeldWithWaiters, std::memory_order_acquire);
        while (seen != kFree) {
            FutexWait(word, kHeldWithWaiters);
            seen = word.exchange(kHeldWithWaiters, std::memory_order_acquire);
        }
    }

    void Give() {
        if (word.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            FutexWakeOne(word);
    }
};

cJNCriticalSection::cJNCriticalSection() : mImpl(new Impl) {
#ifdef VELDRANE_TSAN_LOCKS
    __tsan_mutex_create(&mImpl->word, 0);
#endif
}

cJNCriticalSection::~cJNCriticalSection() {
#ifdef VELDRANE_TSAN_LOCKS
    __tsan_mutex_destroy(&mImpl->word, 0);
#endif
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
#ifdef VELDRANE_TSAN_LOCKS
    __tsan_mutex_pre_lock(&mImpl->word, 0);
#endif
    if (!mImpl->TryTake())
        mImpl->TakeWaiting();
#ifdef VELDRANE_TSAN_LOCKS
    __tsan_mutex_post_lock(&mImpl->word, 0, 0);
#endif
    return Entered();
}

uint32 cJNCriticalSection::TryLock() {
    if (mImpl->owner.load(std::memory_order_relaxed) == ThreadToken()) {
        const uint32 count = mImpl->count.load(std::memory_order_relaxed) + 1;
        mImpl->count.store(count, std::memory_order_relaxed);
        return count;
    }
#ifdef VELDRANE_TSAN_LOCKS
    __tsan_mutex_pre_lock(&mImpl->word, __tsan_mutex_try_lock);
#endif
    const bool taken = mImpl->TryTake();
#ifdef VELDRANE_TSAN_LOCKS
    __tsan_mutex_post_lock(
        &mImpl->word, taken ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed,
        0);
#endif
    return taken ? Entered() : 0;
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
#ifdef VELDRANE_TSAN_LOCKS
    __tsan_mutex_pre_unlock(&mImpl->word, 0);
#endif
    mImpl->Give();
#ifdef VELDRANE_TSAN_LOCKS
    __tsan_mutex_post_unlock(&mImpl->word, 0);
#endif
    return 0;
}

uint32 cJNCriticalSection::IsLocked() {
    return mImpl->count.load(std::memory_order_relaxed);
}

bool cJNCriticalSection::GetCriticalSectionHandle(void* out) {
    *static_cast<std::atomic<uint32>**>(out) = &mImpl->word;
    return true;
}
