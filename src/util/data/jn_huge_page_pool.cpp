#include "util/data/jn_huge_page_pool.h"

#include <algorithm>
#include <bit>

#include "ground/sanitizers.h"
#include "os/memory_pages.h"
#include "util/base/memcheck.h"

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
        if (mChunks[mid].address < chunk)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

namespace {

std::size_t BitmapBytes(uint32 words) {
    const std::size_t page = 4096;
    return (std::size_t(words) * sizeof(uint64) + page - 1) & ~(page - 1);
}

} // namespace

bool cJNHugePagePool::AddChunk() noexcept {
    if (mChunkCount >= mMaxChunks)
        return false;
    // The slots' bitmap and, after it, the summary of which of its words have a free slot.
    const uint32 words = BitmapWords() + SummaryWords();
    void* bits =
        platform::MapPages(BitmapBytes(words));
    if (bits == nullptr)
        return false;
    // Mapped twice as large and cut down to a chunk on a 2 MiB boundary, so that one huge page can
    // back all of it.
    const std::size_t mapped = 2 * kChunkBytes;
    void* raw = platform::MapPages(mapped);
    if (raw == nullptr) {
        platform::UnmapPages(bits, BitmapBytes(words));
        return false;
    }
    const auto at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t address = (at + kChunkBytes - 1) & ~uintptr_t(kChunkBytes - 1);
    if (address > at)
        platform::UnmapPages(raw, address - at);
    if (at + mapped > address + kChunkBytes)
        platform::UnmapPages(reinterpret_cast<void*>(address + kChunkBytes),
                             at + mapped - (address + kChunkBytes));
    platform::AdviseHugePages(reinterpret_cast<void*>(address), kChunkBytes);
    cChunk chunk;
    chunk.address = address;
    chunk.freeBits = static_cast<uint64*>(bits);
    chunk.freeWords = chunk.freeBits + BitmapWords();
    chunk.freeSlots = mSlotsPerChunk;
    // Every slot free, every word with a free slot; the bits past the last slot or word stay clear.
    const auto lowBits = [](uint32 count) { return count >= 64 ? ~uint64(0) : (uint64(1) << count) - 1; };
    for (uint32 w = 0; w < BitmapWords(); ++w)
        chunk.freeBits[w] = lowBits(mSlotsPerChunk - 64 * w);
    for (uint32 s = 0; s < SummaryWords(); ++s)
        chunk.freeWords[s] = lowBits(BitmapWords() - 64 * s);
    const uint32 index = ChunkIndex(address);
    for (uint32 i = mChunkCount; i > index; --i)
        mChunks[i] = mChunks[i - 1];
    mChunks[index] = chunk;
    ++mChunkCount;
    // Every other chunk is full (a chunk is added only then): the new one is the lowest with room.
    mLowChunk = index;
    return true;
}

void cJNHugePagePool::ReleaseChunk(const cChunk& chunk) noexcept {
    platform::UnmapPages(reinterpret_cast<void*>(chunk.address), kChunkBytes);
    platform::UnmapPages(chunk.freeBits, BitmapBytes(BitmapWords() + SummaryWords()));
}

void* cJNHugePagePool::Allocate() noexcept {
    if (mSlotBytes == 0)
        return nullptr;
    Hold hold(*this);
    while (mLowChunk < mChunkCount && mChunks[mLowChunk].freeSlots == 0)
        ++mLowChunk;
    if (mLowChunk == mChunkCount && !AddChunk())
        return nullptr;
    cChunk& chunk = mChunks[mLowChunk];
    // A free slot is there (freeSlots says so), in a word at or after the first that may hold one:
    // the summary finds that word in a few reads however full the words before it are.
    uint32 s = chunk.firstWord / 64;
    uint64 words = chunk.freeWords[s] & (~uint64(0) << (chunk.firstWord % 64));
    while (words == 0)
        words = chunk.freeWords[++s];
    const uint32 w = 64 * s + static_cast<uint32>(std::countr_zero(words));
    const uint64 bits = chunk.freeBits[w];
    chunk.freeBits[w] = bits & (bits - 1);
    if (chunk.freeBits[w] == 0)
        chunk.freeWords[s] &= ~(uint64(1) << (w % 64));
    chunk.firstWord = w;
    --chunk.freeSlots;
    ++mLive;
    const uint32 slot = 64 * w + static_cast<uint32>(std::countr_zero(bits));
    return reinterpret_cast<void*>(chunk.address + uintptr_t(slot) * mSlotBytes);
}

bool cJNHugePagePool::Owns(const void* p) const noexcept {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kChunkBytes - 1);
    Hold hold(*this);
    const uint32 index = ChunkIndex(address);
    return index < mChunkCount && mChunks[index].address == address;
}

bool cJNHugePagePool::FreeIfOwned(void* p) noexcept {
    if (!p)
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kChunkBytes - 1);
    Hold hold(*this);
    const uint32 index = ChunkIndex(address);
    if (index == mChunkCount || mChunks[index].address != address)
        return false;
    cChunk& chunk = mChunks[index];
    const uint32 slot = static_cast<uint32>(reinterpret_cast<uintptr_t>(p) - address) / mSlotBytes;
    // The pool's all the same: past the chunk's last slot, or a slot free already (let go twice),
    // there is nothing to let go of, and the counts stay true.
    if (slot >= mSlotsPerChunk)
        return true;
    const uint32 w = slot / 64;
    const uint64 bit = uint64(1) << (slot % 64);
    if (chunk.freeBits[w] & bit)
        return true;
    if (chunk.freeBits[w] == 0)
        chunk.freeWords[w / 64] |= uint64(1) << (w % 64);
    chunk.freeBits[w] |= bit;
    ++chunk.freeSlots;
    chunk.firstWord = std::min(chunk.firstWord, w);
    mLowChunk = std::min(mLowChunk, index);
    if (--mLive == 0)
        ReleaseAllButFirst();
    return true;
}

void cJNHugePagePool::ReleaseAllButFirst() noexcept {
    // Every slot is free: the lowest chunk stays, its bitmap as it is (all set).
    for (uint32 i = 1; i < mChunkCount; ++i)
        ReleaseChunk(mChunks[i]);
    mChunkCount = 1;
    mChunks[0].firstWord = 0;
    mLowChunk = 0;
}

std::size_t cJNHugePagePool::Live() const noexcept {
    Hold hold(*this);
    return mLive;
}

uint32 cJNHugePagePool::Chunks() const noexcept {
    Hold hold(*this);
    return mChunkCount;
}
