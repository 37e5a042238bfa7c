#include "persist/savegame/vx9_large_blocks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "os/memory_pages.h"

// Under Valgrind's memcheck, a block kept for later cannot be touched and a block handed out holds
// no bytes set, as the heap's blocks do: without this the spare blocks would hide a block used
// after it was let go, or bytes read before they were written. (Memcheck also leaves the part a
// moving mremap adds to a block unaddressable.) Outside memcheck the requests do nothing.
#include "util/base/memcheck.h"

namespace {

constexpr std::size_t kHugePageSize = std::size_t(2) << 20;
// Spare blocks this large are offered back to the system (see VX9FreeLargeBlock).
constexpr std::size_t kAdviseFreeSize = kHugePageSize;

std::size_t PageRounded(std::size_t bytes) {
    const std::size_t page = platform::PageSize();
    return (bytes + page - 1) / page * page;
}

struct cBlock {
    void* at;
    std::size_t bytes; // page-rounded
};

// Blocks let go, oldest first. Room for one more than are kept is there from the start, so that
// letting go of a block never needs memory.
struct cSpareBlocks {
    cSpareBlocks() { blocks.reserve(kVX9MaxSpareBlocks + 1); }
    std::mutex mutex;
    std::vector<cBlock> blocks;
    std::size_t bytes = 0;
};

// Never destroyed: an object of static storage made before the first block was asked for (a city
// or an occupant manager held at file scope, say) lets its blocks go only after the list would have
// been destroyed at exit.
cSpareBlocks& Spares() {
    static cSpareBlocks& spares = *new cSpareBlocks;
    return spares;
}

// A spare block for `rounded` bytes (its tail past them given back), or null.
void* TakeSpareBlock(std::size_t rounded) {
    cBlock taken{nullptr, 0};
    {
        cSpareBlocks& spares = Spares();
        std::lock_guard<std::mutex> lock(spares.mutex);
        // The smallest block that is large enough, unless it is more than a quarter larger; of
        // equal ones the last let go, the likeliest to be whole. (A block twice the size taken and
        // its tail given back, the next ask of that size, a table's next step, would find none.)
        auto best = spares.blocks.end();
        for (auto it = spares.blocks.begin(); it != spares.blocks.end(); ++it) {
            if (it->bytes >= rounded && it->bytes - rounded <= rounded / 4 &&
                (best == spares.blocks.end() || it->bytes <= best->bytes))
                best = it;
        }
        if (best == spares.blocks.end())
            return nullptr;
        taken = *best;
        spares.bytes -= best->bytes;
        spares.blocks.erase(best);
    }
    if (taken.bytes > rounded)
        platform::UnmapPages(static_cast<char*>(taken.at) + rounded, taken.bytes - rounded);
    return taken.at;
}

void AdviseHugePages(void* block, std::size_t rounded) {
    if (rounded >= kHugePageSize)
        platform::AdviseHugePages(block, rounded);
}

// A new mapping of `rounded` bytes (page-rounded), or nullptr. One of a huge page or more starts
// on a huge page's boundary, so that all of it, not just the huge pages that happen to lie within
// it, can be backed with them.
void* MapBlock(std::size_t rounded) {
    if (rounded < kHugePageSize)
        return platform::MapPages(rounded);
    const std::size_t mapped = rounded + kHugePageSize;
    void* raw = platform::MapPages(mapped);
    if (raw == nullptr)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (at + kHugePageSize - 1) & ~std::uintptr_t(kHugePageSize - 1);
    if (start > at)
        platform::UnmapPages(raw, start - at);
    if (at + mapped > start + rounded)
        platform::UnmapPages(reinterpret_cast<void*>(start + rounded), at + mapped - (start + rounded));
    void* block = reinterpret_cast<void*>(start);
    AdviseHugePages(block, rounded);
    return block;
}

} // namespace

void* VX9AllocateLargeBlock(std::size_t bytes) {
    const std::size_t rounded = PageRounded(bytes);
    if (void* spare = TakeSpareBlock(rounded)) {
        VALGRIND_MAKE_MEM_UNDEFINED(spare, rounded);
        return spare;
    }
    void* block = MapBlock(rounded);
    if (block == nullptr)
        throw std::bad_alloc();
    VALGRIND_MAKE_MEM_UNDEFINED(block, rounded);
    return block;
}

void* VX9GrowLargeBlock(void* block, std::size_t bytes, std::size_t newBytes, std::size_t keep) {
    const std::size_t rounded = PageRounded(bytes);
    const std::size_t newRounded = PageRounded(newBytes);
    if (newRounded <= rounded)
        return block;
    if (void* spare = TakeSpareBlock(newRounded)) {
        VALGRIND_MAKE_MEM_UNDEFINED(spare, newRounded);
        std::memcpy(spare, block, std::min(keep, bytes));
        VX9FreeLargeBlock(block, bytes);
        return spare;
    }
    // The pages move into a place of the new size (on a huge page's boundary when that large).
    void* target = MapBlock(newRounded);
    if (target == nullptr)
        throw std::bad_alloc();
    void* moved = platform::MovePages(block, rounded, newRounded, target);
    if (moved == nullptr) {
        platform::UnmapPages(target, newRounded);
        throw std::bad_alloc();
    }
    AdviseHugePages(moved, newRounded);
    const std::size_t kept = std::min(keep, bytes);
    VALGRIND_MAKE_MEM_UNDEFINED(static_cast<char*>(moved) + kept, newRounded - kept);
    return moved;
}

void VX9FreeLargeBlock(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
    const std::size_t rounded = PageRounded(bytes);
    if (rounded > kVX9MaxSpareBlockBytes) {
        platform::UnmapPages(block, rounded);
        return;
    }
    // Kept; the system may take back the memory of a large one without asking. (Telling it so costs
    // a call and a flush of the address translations: more than the few pages of a small block are
    // worth.)
    if (rounded >= kAdviseFreeSize)
        platform::AdviseFreePages(block, rounded);
    VALGRIND_MAKE_MEM_NOACCESS(block, rounded);
    std::array<cBlock, kVX9MaxSpareBlocks + 1> dropped;
    std::size_t droppedCount = 0;
    {
        cSpareBlocks& spares = Spares();
        std::lock_guard<std::mutex> lock(spares.mutex);
        spares.blocks.push_back(cBlock{block, rounded});
        spares.bytes += rounded;
        std::size_t oldest = 0;
        while (spares.blocks.size() - oldest > kVX9MaxSpareBlocks || spares.bytes > kVX9MaxSpareBlockBytes) {
            dropped[droppedCount++] = spares.blocks[oldest];
            spares.bytes -= spares.blocks[oldest].bytes;
            ++oldest;
        }
        spares.blocks.erase(spares.blocks.begin(), spares.blocks.begin() + std::ptrdiff_t(oldest));
    }
    for (std::size_t i = 0; i < droppedCount; ++i)
        platform::UnmapPages(dropped[i].at, dropped[i].bytes);
}

std::size_t VX9SpareLargeBlocks(std::size_t* bytes) {
    cSpareBlocks& spares = Spares();
    std::lock_guard<std::mutex> lock(spares.mutex);
    if (bytes)
        *bytes = spares.bytes;
    return spares.blocks.size();
}

void VX9FreeSpareLargeBlocks() noexcept {
    cSpareBlocks& spares = Spares();
    std::lock_guard<std::mutex> lock(spares.mutex);
    for (const cBlock& old : spares.blocks)
        platform::UnmapPages(old.at, old.bytes);
    spares.blocks.clear();
    spares.bytes = 0;
}
