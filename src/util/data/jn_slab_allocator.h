// Slab allocators: pieces of one to a few granules carved out of blocks of 32 granules, each
// block tracked by a 32-bit occupancy mask (bit i set: granule i in use).
//
// Blocks with free granules and full blocks are kept in two maps ordered by block address; a
// cursor remembers the block that served last, where the next search starts. Subclasses say where
// whole blocks come from. The allocators take no lock: the owner holds one around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "ground/types.h"

template <uint32 GranuleShift, uint32 MaxPieceShift> class cJNSlabAllocator {
public:
    static constexpr uint32 kGranuleSize = 1u << GranuleShift;
    static constexpr uint32 kBlockGranules = 32;
    static constexpr uint32 kBlockSize = kGranuleSize * kBlockGranules;
    static constexpr uint32 kMaxPieceSize = 1u << MaxPieceShift;
    static_assert(MaxPieceShift >= GranuleShift && kMaxPieceSize <= kBlockSize);

    // A whole block: its first granule, and what its source needs to release it.
    struct Block {
        uintptr_t address = 0;
        void* raw = nullptr;
    };

    cJNSlabAllocator() = default;
    cJNSlabAllocator(const cJNSlabAllocator&) = delete;
    cJNSlabAllocator& operator=(const cJNSlabAllocator&) = delete;
    // Subclasses run Clear in their own destructors, while FreeBlock still reaches them.
    virtual ~cJNSlabAllocator() = default;

    // A piece of whole granules for `size` bytes (1 to kMaxPieceSize), aligned to a granule;
    // null for other sizes or when no block can be had.
    void* Alloc(uint32 size);
    // Gives a piece back; `size` is the size it was asked with. False, changing nothing, for a
    // pointer or size that does not name a piece in use. A block left empty is released.
    bool Free(void* p, uint32 size);
    // Releases every block still held through FreeBlock.
    void Clear();

    uint32 BlockCount() const { return static_cast<uint32>(mPartial.size() + mFull.size()); }
    uint32 FullBlockCount() const { return static_cast<uint32>(mFull.size()); }

protected:
    // Fills `block` with a new block of kBlockSize bytes aligned to kGranuleSize; false when none.
    virtual bool AllocBlock(Block& block) = 0;
    virtual void FreeBlock(Block& block, void* raw) = 0;

private:
    struct Entry {
        uint32 mask;
        void* raw;
    };
    using BlockMap = std::map<uintptr_t, Entry>;

    static uint32 Granules(uint32 size) { return (size + kGranuleSize - 1) >> GranuleShift; }
    static uint32 RunMask(uint32 n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }
    // The first granule of a free run of n in `mask`, or 32.
    static uint32 FindRun(uint32 mask, uint32 n) {
        const uint32 run = RunMask(n);
        for (uint32 i = 0; i + n <= kBlockGranules; ++i) {
            if (((mask >> i) & run) == 0)
                return i;
        }
        return kBlockGranules;
    }
    static bool Contains(const BlockMap& map, uintptr_t address, typename BlockMap::const_iterator& found) {
        auto it = map.upper_bound(address);
        if (it == map.begin())
            return false;
        --it;
        if (address - it->first >= kBlockSize)
            return false;
        found = it;
        return true;
    }
    void* Take(typename BlockMap::iterator it, uint32 first, uint32 n);

    BlockMap mPartial;
    BlockMap mFull;
    uintptr_t mCursor = 0;
};

template <uint32 G, uint32 M>
void* cJNSlabAllocator<G, M>::Take(typename BlockMap::iterator it, uint32 first, uint32 n) {
    const uintptr_t address = it->first;
    it->second.mask |= RunMask(n) << first;
    if (it->second.mask == 0xFFFFFFFFu) {
        mFull.emplace(address, it->second);
        mPartial.erase(it);
    }
    mCursor = address;
    return reinterpret_cast<void*>(address + uintptr_t(first) * kGranuleSize);
}

template <uint32 G, uint32 M> void* cJNSlabAllocator<G, M>::Alloc(uint32 size) {
    if (size == 0 || size > kMaxPieceSize)
        return nullptr;
    const uint32 n = Granules(size);
    // From the cursor to the end, then from the start up to the cursor.
    const auto start = mPartial.lower_bound(mCursor);
    for (auto it = start; it != mPartial.end(); ++it) {
        const uint32 first = FindRun(it->second.mask, n);
        if (first < kBlockGranules)
            return Take(it, first, n);
    }
    for (auto it = mPartial.begin(); it != start; ++it) {
        const uint32 first = FindRun(it->second.mask, n);
        if (first < kBlockGranules)
            return Take(it, first, n);
    }
    Block block;
    if (!AllocBlock(block) || block.address == 0)
        return nullptr;
    auto inserted = mPartial.emplace(block.address, Entry{0, block.raw});
    if (!inserted.second) {
        // A source that hands out a block it already gave is broken; keep the one we track.
        FreeBlock(block, block.raw);
        return nullptr;
    }
    return Take(inserted.first, 0, n);
}

template <uint32 G, uint32 M> bool cJNSlabAllocator<G, M>::Free(void* p, uint32 size) {
    if (p == nullptr || size == 0 || size > kMaxPieceSize)
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    typename BlockMap::const_iterator found;
    bool wasFull = false;
    if (!Contains(mPartial, address, found)) {
        if (!Contains(mFull, address, found))
            return false;
        wasFull = true;
    }
    const uintptr_t offset = address - found->first;
    if (offset % kGranuleSize != 0)
        return false;
    const uint32 first = static_cast<uint32>(offset >> G);
    const uint32 n = Granules(size);
    if (first + n > kBlockGranules)
        return false;
    const uint32 bits = RunMask(n) << first;
    if ((found->second.mask & bits) != bits)
        return false;

    const uintptr_t base = found->first;
    Entry entry = found->second;
    entry.mask &= ~bits;
    if (wasFull)
        mFull.erase(base);
    else
        mPartial.erase(base);
    if (entry.mask == 0) {
        Block block{base, entry.raw};
        FreeBlock(block, entry.raw);
    } else {
        mPartial.emplace(base, entry);
    }
    return true;
}

template <uint32 G, uint32 M> void cJNSlabAllocator<G, M>::Clear() {
    for (BlockMap* map : {&mPartial, &mFull}) {
        for (auto& [address, entry] : *map) {
            Block block{address, entry.raw};
            FreeBlock(block, entry.raw);
        }
        map->clear();
    }
    mCursor = 0;
}

// 16 KiB granules in 512 KiB blocks from the heap, each aligned to 64 KiB (the largest piece).
class cJNSlabAllocatorLarge : public cJNSlabAllocator<14, 16> {
public:
    // The heap request behind one block: the block plus room to align it.
    static constexpr std::size_t kHeapRequest = 0x90003;

    ~cJNSlabAllocatorLarge() override;

protected:
    bool AllocBlock(Block& block) override;
    void FreeBlock(Block& block, void* raw) override;
};

// 512-byte granules in 16 KiB blocks, each one granule of the large allocator it is bound to.
// Destroy it before that large allocator.
class cJNSlabAllocatorSmall : public cJNSlabAllocator<9, 14> {
public:
    explicit cJNSlabAllocatorSmall(cJNSlabAllocatorLarge& large) : mLarge(large) {}
    ~cJNSlabAllocatorSmall() override;

protected:
    bool AllocBlock(Block& block) override;
    void FreeBlock(Block& block, void* raw) override;

private:
    cJNSlabAllocatorLarge& mLarge;
};
