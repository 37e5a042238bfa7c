#include "util/data/jn_huge_page_pool.h"

#include <sys/mman.h>

#include "util/base/memcheck.h"
#include "util/base/sanitizers.h"

#ifndef RUNNING_ON_VALGRIND
#define RUNNING_ON_VALGRIND 0
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Held for every call: the pool's work under it is a few instructions (a call to the system only
// when a chunk is mapped or the last object goes), so waiting spins.
class cJNHugePagePool::Hold {
public:
    explicit Hold(const cJNHugePagePool& pool) : mBusy(pool.mBusy) {
        while (mBusy.exchange(true, std::memory_order_acquire))
            while (mBusy.load(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
                _mm_pause();
#endif
            }
    }
    ~Hold() { mBusy.store(false, std::memory_order_release); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    std::atomic<bool>& mBusy;
};

bool JNHugePagePoolsInUse() noexcept {
#if defined(VELDRANE_ADDRESS_SANITIZER)
    return false;
#else
    static const bool inUse = !RUNNING_ON_VALGRIND;
    return inUse;
#endif
}

uint32 cJNHugePagePool::ChunkIndex(uintptr_t chunk) const noexcept {
    uint32 lo = 0, hi = mChunkCount;
    while (lo < hi) {
        const uint32 mid = (lo + hi) / 2;
        if (mChunks[mid] < chunk)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool cJNHugePagePool::AddChunk() noexcept {
    if (mChunkCount >= mMaxChunks)
        return false;
    // Mapped twice as large and cut down to a chunk on a 2 MiB boundary, so that one huge page can
    // back all of it.
    const std::size_t mapped = 2 * kChunkBytes;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return false;
    const auto at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t chunk = (at + kChunkBytes - 1) & ~uintptr_t(kChunkBytes - 1);
    if (chunk > at)
        munmap(raw, chunk - at);
    if (at + mapped > chunk + kChunkBytes)
        munmap(reinterpret_cast<void*>(chunk + kChunkBytes), at + mapped - (chunk + kChunkBytes));
    madvise(reinterpret_cast<void*>(chunk), kChunkBytes, MADV_HUGEPAGE);
    const uint32 index = ChunkIndex(chunk);
    for (uint32 i = mChunkCount; i > index; --i)
        mChunks[i] = mChunks[i - 1];
    mChunks[index] = chunk;
    ++mChunkCount;
    mNext = reinterpret_cast<char*>(chunk);
    mEnd = mNext + kChunkBytes;
    return true;
}

void* cJNHugePagePool::Allocate() noexcept {
    if (mSlotBytes == 0)
        return nullptr;
    Hold hold(*this);
    void* slot = mFree;
    if (slot) {
        mFree = *static_cast<void**>(slot);
    } else {
        if (static_cast<std::size_t>(mEnd - mNext) < mSlotBytes && !AddChunk())
            return nullptr;
        slot = mNext;
        mNext += mSlotBytes;
    }
    ++mLive;
    return slot;
}

bool cJNHugePagePool::Owns(const void* p) const noexcept {
    const uintptr_t chunk = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kChunkBytes - 1);
    Hold hold(*this);
    const uint32 index = ChunkIndex(chunk);
    return index < mChunkCount && mChunks[index] == chunk;
}

bool cJNHugePagePool::FreeIfOwned(void* p) noexcept {
    if (!p)
        return false;
    const uintptr_t chunk = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kChunkBytes - 1);
    Hold hold(*this);
    const uint32 index = ChunkIndex(chunk);
    if (index == mChunkCount || mChunks[index] != chunk)
        return false;
    if (--mLive == 0) {
        ReleaseAllButFirst();
        return true;
    }
    *static_cast<void**>(p) = mFree;
    mFree = p;
    return true;
}

void cJNHugePagePool::ReleaseAllButFirst() noexcept {
    for (uint32 i = 1; i < mChunkCount; ++i)
        munmap(reinterpret_cast<void*>(mChunks[i]), kChunkBytes);
    mChunkCount = 1;
    mFree = nullptr;
    mNext = reinterpret_cast<char*>(mChunks[0]);
    mEnd = mNext + kChunkBytes;
}

std::size_t cJNHugePagePool::Live() const noexcept {
    Hold hold(*this);
    return mLive;
}

uint32 cJNHugePagePool::Chunks() const noexcept {
    Hold hold(*this);
    return mChunkCount;
}
