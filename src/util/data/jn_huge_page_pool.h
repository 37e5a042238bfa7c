// cJNHugePagePool: objects of one size in 2 MiB chunks of memory of the pool's own, each chunk
// offered to the system to be backed with one huge page.
//
// A city holds its props, flora and model instances by the hundred thousand and reaches them at
// random places. Spread over the heap's 4 KiB pages, a million of them span tens of thousands of
// pages, so in a large city nearly every such reach also misses the address translation caches,
// and the walk through the page tables that follows misses the memory caches in turn. Packed into
// huge pages they lie within those caches' reach; and a slot of more than a line starts on a line
// when that costs little room, so that an object touches no more lines than it must.
//
// Each chunk has a bitmap of its free slots (a bit a slot, in a page or more of its own, with a bit
// a word of it after it telling which words have a free slot, so that finding one takes a few reads
// however full the chunk), and a slot given out is always the lowest free one of the lowest chunk
// that has one. Objects made one after another therefore lie one after another in memory however
// long the pool has been in use and in whatever order objects were let go: with a free list they
// would come in the order they were let go, and a city loaded while one object of the class lived
// on would take a miss of the caches for each object it made, and again for each reach of one
// later. When the last object goes, every chunk but the lowest goes back to the system, so that a
// city closed leaves no memory behind while a program that makes and lets go of one object again
// and again maps nothing each time. A pool holds at most kMaxChunks chunks (1 GiB), or fewer when
// made so; past them (or when the system has no memory) Allocate answers null and the caller falls
// back to the heap.
//
// Constant-initialised and never destroyed in any way that matters (its chunks are not given back
// at exit), so objects of static storage may be made and let go at any time. Every call takes the
// pool's own lock: objects may be made and let go on several threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ground/types.h"

class cJNHugePagePool {
public:
    static constexpr std::size_t kChunkBytes = std::size_t(2) << 20;
    static constexpr uint32 kMaxChunks = 512;
    // Objects larger than this are not pooled (SlotBytes() is then 0).
    static constexpr std::size_t kMaxObjectBytes = 4096;

    // The slot of an object of `bytes`: 16-byte steps, or whole lines for an object of more than a
    // line when the rounding adds at most a quarter of it. 0 for objects too large to pool.
    static constexpr uint32 SlotBytesFor(std::size_t bytes) {
        if (bytes > kMaxObjectBytes)
            return 0;
        if (bytes == 0)
            bytes = 1;
        const std::size_t bySixteen = (bytes + 15) & ~std::size_t(15);
        const std::size_t byLine = (bytes + 63) & ~std::size_t(63);
        return static_cast<uint32>(bytes > 64 && (byLine - bytes) * 4 <= bytes ? byLine : bySixteen);
    }

    // At most `maxChunks` chunks (kMaxChunks at most).
    constexpr explicit cJNHugePagePool(std::size_t objectBytes, uint32 maxChunks = kMaxChunks) noexcept
        : mSlotBytes(SlotBytesFor(objectBytes)),
          mSlotsPerChunk(mSlotBytes != 0 ? static_cast<uint32>(kChunkBytes / mSlotBytes) : 0),
          mMaxChunks(maxChunks < kMaxChunks ? maxChunks : kMaxChunks) {}
    cJNHugePagePool(const cJNHugePagePool&) = delete;
    cJNHugePagePool& operator=(const cJNHugePagePool&) = delete;

    uint32 SlotBytes() const { return mSlotBytes; }
    // A slot of SlotBytes(), 16-byte aligned (64 when the slot is whole lines), its contents
    // unspecified; null when the pool is full, the system has no memory or the pool pools nothing.
    void* Allocate() noexcept;
    // Lets go of `p` when it is a slot of this pool (true); anything else is left alone (false). An
    // address in one of the pool's chunks that is no slot given out (one let go already, or past the
    // chunk's last slot) changes nothing, and is the pool's (true).
    bool FreeIfOwned(void* p) noexcept;
    bool Owns(const void* p) const noexcept;

    // Slots given out and not let go, and chunks held.
    std::size_t Live() const noexcept;
    uint32 Chunks() const noexcept;

private:
    class Hold;
    struct cChunk {
        uintptr_t address = 0;
        uint64* freeBits = nullptr; // bit i of word w: slot 64w + i is free
        uint64* freeWords = nullptr; // bit j of word s: word 64s + j of freeBits has a free slot
        uint32 freeSlots = 0;
        uint32 firstWord = 0; // no free slot lies in a word before it
    };
    // Where `chunk` is, or would go, in the sorted list of chunks.
    uint32 ChunkIndex(uintptr_t chunk) const noexcept;
    uint32 BitmapWords() const noexcept { return (mSlotsPerChunk + 63) / 64; }
    uint32 SummaryWords() const noexcept { return (BitmapWords() + 63) / 64; }
    bool AddChunk() noexcept;
    void ReleaseChunk(const cChunk& chunk) noexcept;
    void ReleaseAllButFirst() noexcept;

    mutable std::atomic<bool> mBusy{false};
    uint32 mSlotBytes;
    uint32 mSlotsPerChunk;
    uint32 mMaxChunks;
    uint32 mChunkCount = 0;
    uint32 mLowChunk = 0; // every chunk before it is full
    std::size_t mLive = 0;
    cChunk mChunks[kMaxChunks] = {}; // by address, ascending
};

// Whether the classes' allocators pool their objects: not under the address sanitizer or Valgrind,
// whose checks of freed memory and leaks know only the heap's blocks.
bool JNHugePagePoolsInUse() noexcept;
