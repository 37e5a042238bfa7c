#include "util/data/jn_slab_allocator.h"

#include <cstdlib>

static_assert(cJNSlabAllocatorLarge::kHeapRequest >=
              cJNSlabAllocatorLarge::kBlockSize + cJNSlabAllocatorLarge::kMaxPieceSize - 1);
static_assert(cJNSlabAllocatorSmall::kBlockSize == cJNSlabAllocatorLarge::kGranuleSize);

cJNSlabAllocatorLarge::~cJNSlabAllocatorLarge() {
    Clear();
}

bool cJNSlabAllocatorLarge::AllocBlock(Block& block) {
    void* raw = std::malloc(kHeapRequest);
    if (raw == nullptr)
        return false;
    const uintptr_t align = kMaxPieceSize;
    block.raw = raw;
    block.address = (reinterpret_cast<uintptr_t>(raw) + align - 1) & ~(align - 1);
    return true;
}

void cJNSlabAllocatorLarge::FreeBlock(Block&, void* raw) {
    std::free(raw);
}

cJNSlabAllocatorSmall::~cJNSlabAllocatorSmall() {
    Clear();
}

bool cJNSlabAllocatorSmall::AllocBlock(Block& block) {
    void* piece = mLarge.Alloc(kBlockSize);
    if (piece == nullptr)
        return false;
    block.raw = piece;
    block.address = reinterpret_cast<uintptr_t>(piece);
    return true;
}

void cJNSlabAllocatorSmall::FreeBlock(Block&, void* raw) {
    mLarge.Free(raw, kBlockSize);
}
