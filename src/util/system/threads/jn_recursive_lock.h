// cJNRecursiveLock: the system's recursive lock, with std::recursive_mutex's lock, try_lock and
// unlock, kept inline for the locks that are taken by the thousand a frame and nearly always free
// (the occupant manager's, behind every move; the critical section's, behind every cached resource
// fetch). The first take is one compare-and-swap and the last release one exchange; taking it again
// on the holding thread, and every release but the last, touch only the holder and the depth. The
// platform mutex did the same behind two calls into the C library, with their checks of the mutex's
// kind and the thread's id, which work of a few tens of nanoseconds between two locks felt.
//
// The word is 0 (free), 1 (held) or 2 (held, and another thread may be waiting): a thread that finds
// it taken marks it 2 and sleeps on the system's futex while it stays 2; the release that finds 2
// wakes one sleeper, which marks it 2 again as it takes it, so that no wake-up is lost while others
// still wait.
#pragma once

#include <atomic>
#include <cstdint>

#include "ground/types.h"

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

class cJNRecursiveLock {
public:
    cJNRecursiveLock() noexcept {
#ifdef VELDRANE_TSAN_LOCKS
        __tsan_mutex_create(&mWord, 0);
#endif
    }
    ~cJNRecursiveLock() {
#ifdef VELDRANE_TSAN_LOCKS
        __tsan_mutex_destroy(&mWord, 0);
#endif
    }
    cJNRecursiveLock(const cJNRecursiveLock&) = delete;
    cJNRecursiveLock& operator=(const cJNRecursiveLock&) = delete;

    // Waits until the calling thread holds the lock.
    void lock() noexcept {
        if (HeldHere()) {
            mDepth.store(mDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return;
        }
#ifdef VELDRANE_TSAN_LOCKS
        __tsan_mutex_pre_lock(&mWord, 0);
#endif
        if (!TryTake())
            TakeWaiting();
#ifdef VELDRANE_TSAN_LOCKS
        __tsan_mutex_post_lock(&mWord, 0, 0);
#endif
        Entered();
    }

    // Takes the lock without waiting; false when another thread holds it.
    bool try_lock() noexcept {
        if (HeldHere()) {
            mDepth.store(mDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return true;
        }
#ifdef VELDRANE_TSAN_LOCKS
        __tsan_mutex_pre_lock(&mWord, __tsan_mutex_try_lock);
#endif
        const bool taken = TryTake();
#ifdef VELDRANE_TSAN_LOCKS
        __tsan_mutex_post_lock(
            &mWord, taken ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
#endif
        if (taken)
            Entered();
        return taken;
    }

    // Releases one level. Only the holding thread may call it (as for std::recursive_mutex): a
    // caller that cannot be sure asks HeldHere first.
    void unlock() noexcept {
        const uint32 depth = mDepth.load(std::memory_order_relaxed) - 1;
        mDepth.store(depth, std::memory_order_relaxed);
        if (depth != 0)
            return;
        mOwner.store(0, std::memory_order_relaxed);
#ifdef VELDRANE_TSAN_LOCKS
        __tsan_mutex_pre_unlock(&mWord, 0);
#endif
        if (mWord.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            WakeOne();
#ifdef VELDRANE_TSAN_LOCKS
        __tsan_mutex_post_unlock(&mWord, 0);
#endif
    }

    // True when the calling thread holds the lock.
    bool HeldHere() const noexcept {
        return mOwner.load(std::memory_order_relaxed) == ThreadToken();
    }
    // The holder's depth, read without the lock: only a hint for any other thread.
    uint32 Depth() const noexcept {
        return mDepth.load(std::memory_order_relaxed);
    }
    // The futex word itself, for those who hand it on (no platform mutex lies behind it).
    std::atomic<uint32>* Word() noexcept {
        return &mWord;
    }

private:
    static constexpr uint32 kFree = 0;
    static constexpr uint32 kHeld = 1;
    static constexpr uint32 kHeldWithWaiters = 2;

    // A token that tells the calling thread from every other live thread: the address of a byte of
    // its own, cheaper to get than pthread_self, and never 0.
    static uintptr_t ThreadToken() noexcept {
        static thread_local char token;
        return reinterpret_cast<uintptr_t>(&token);
    }
    bool TryTake() noexcept {
        uint32 expected = kFree;
        return mWord.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }
    void Entered() noexcept {
        mOwner.store(ThreadToken(), std::memory_order_relaxed);
        mDepth.store(1, std::memory_order_relaxed);
    }
    // Sleeps until the lock is free and takes it, marked as one that others may wait for.
    [[gnu::noinline]] void TakeWaiting() noexcept;
    [[gnu::noinline]] void WakeOne() noexcept;

    std::atomic<uint32> mWord{kFree};
    // Written only by the holder, so plain loads and stores suffice (no locked read-modify-write on
    // every entry); atomic because the owner check and Depth read them without the lock. A thread
    // reads its own token here only when it wrote it itself.
    std::atomic<uintptr_t> mOwner{0};
    std::atomic<uint32> mDepth{0};
};
