// cVX9OccupantManagerLock: the occupant manager's lock, recursive (a filter or callback the manager
// asks under it may call the manager again on the same thread), with std::recursive_mutex's lock,
// try_lock and unlock.
//
// The game files and moves occupants by the thousand a frame while the model loader's worker asks
// the manager now and then, so the lock is nearly always free when taken, and a move in a small city
// costs a few tens of nanoseconds: the platform mutex's two calls into the C library, with their
// checks of the mutex's kind and the thread's id, were a tenth of that. Here the first take is one
// compare-and-swap and the last release one exchange, both inline; taking it again on the holding
// thread touches only the holder and the depth. The word is 0 (free), 1 (held) or 2 (held, and
// another thread may be waiting): a thread that finds it taken marks it 2 and sleeps on the futex
// while it stays 2; the release that finds 2 wakes one sleeper, which marks it 2 again as it takes
// it, so that no wake-up is lost while others still wait.
#pragma once

#include <atomic>
#include <cstdint>

#include "util/base/types.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VX9_OCCUPANT_LOCK_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VX9_OCCUPANT_LOCK_TSAN 1
#endif
#ifdef VX9_OCCUPANT_LOCK_TSAN
#include <sanitizer/tsan_interface.h>
#endif

class cVX9OccupantManagerLock {
public:
    cVX9OccupantManagerLock() noexcept {
#ifdef VX9_OCCUPANT_LOCK_TSAN
        __tsan_mutex_create(&mWord, 0);
#endif
    }
    ~cVX9OccupantManagerLock() {
#ifdef VX9_OCCUPANT_LOCK_TSAN
        __tsan_mutex_destroy(&mWord, 0);
#endif
    }
    cVX9OccupantManagerLock(const cVX9OccupantManagerLock&) = delete;
    cVX9OccupantManagerLock& operator=(const cVX9OccupantManagerLock&) = delete;

    void lock() noexcept {
        const uintptr_t me = ThreadToken();
        if (mOwner.load(std::memory_order_relaxed) == me) {
            mDepth.store(mDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return;
        }
#ifdef VX9_OCCUPANT_LOCK_TSAN
        __tsan_mutex_pre_lock(&mWord, 0);
#endif
        if (!TryTake())
            TakeWaiting();
#ifdef VX9_OCCUPANT_LOCK_TSAN
        __tsan_mutex_post_lock(&mWord, 0, 0);
#endif
        Entered(me);
    }

    bool try_lock() noexcept {
        const uintptr_t me = ThreadToken();
        if (mOwner.load(std::memory_order_relaxed) == me) {
            mDepth.store(mDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return true;
        }
#ifdef VX9_OCCUPANT_LOCK_TSAN
        __tsan_mutex_pre_lock(&mWord, __tsan_mutex_try_lock);
#endif
        const bool taken = TryTake();
#ifdef VX9_OCCUPANT_LOCK_TSAN
        __tsan_mutex_post_lock(
            &mWord, taken ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
#endif
        if (taken)
            Entered(me);
        return taken;
    }

    // Only the holding thread may call it (as for std::recursive_mutex).
    void unlock() noexcept {
        const uint32 depth = mDepth.load(std::memory_order_relaxed) - 1;
        mDepth.store(depth, std::memory_order_relaxed);
        if (depth != 0)
            return;
        mOwner.store(0, std::memory_order_relaxed);
#ifdef VX9_OCCUPANT_LOCK_TSAN
        __tsan_mutex_pre_unlock(&mWord, 0);
#endif
        if (mWord.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            WakeOne();
#ifdef VX9_OCCUPANT_LOCK_TSAN
        __tsan_mutex_post_unlock(&mWord, 0);
#endif
    }

private:
    static constexpr uint32 kFree = 0;
    static constexpr uint32 kHeld = 1;
    static constexpr uint32 kHeldWithWaiters = 2;

    // A token that tells the calling thread from every other live thread: the address of a byte of
    // its own, never 0.
    static uintptr_t ThreadToken() noexcept {
        static thread_local char token;
        return reinterpret_cast<uintptr_t>(&token);
    }
    bool TryTake() noexcept {
        uint32 expected = kFree;
        return mWord.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }
    void Entered(uintptr_t me) noexcept {
        mOwner.store(me, std::memory_order_relaxed);
        mDepth.store(1, std::memory_order_relaxed);
    }
    // Sleeps until the lock is free and takes it, marked as one that others may wait for.
    [[gnu::noinline]] void TakeWaiting() noexcept;
    [[gnu::noinline]] void WakeOne() noexcept;

    std::atomic<uint32> mWord{kFree};
    // Written only by the holder; atomic because the owner check reads them without the lock. A
    // thread reads its own token here only when it wrote it itself.
    std::atomic<uintptr_t> mOwner{0};
    std::atomic<uint32> mDepth{0};
};
