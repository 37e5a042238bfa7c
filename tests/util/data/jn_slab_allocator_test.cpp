#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/data/jn_slab_allocator.h"

namespace {

// 512-byte granules over heap blocks, counting what goes through the block operations.
class CountingSlab : public cJNSlabAllocator<9, 11> {
public:
    ~CountingSlab() override { Clear(); }
    int blocksTaken = 0;
    int blocksReturned = 0;

protected:
    bool AllocBlock(Block& block) override {
        void* p = std::aligned_alloc(kGranuleSize, kBlockSize);
        if (p == nullptr)
            return false;
        ++blocksTaken;
        block.raw = p;
        block.address = reinterpret_cast<uintptr_t>(p);
        return true;
    }
    void FreeBlock(Block&, void* raw) override {
        ++blocksReturned;
        std::free(raw);
    }
};

} // namespace

TEST(SlabAllocator, PiecesFillBlocksAndComeBack) {
    CountingSlab slab;
    EXPECT_EQ(slab.Alloc(0), nullptr);
    EXPECT_EQ(slab.Alloc(2049), nullptr) << "larger than the largest piece";

    std::vector<void*> pieces;
    for (int i = 0; i < 32; ++i) {
        void* p = slab.Alloc(300);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 512, 0u);
        std::memset(p, i, 512);
        pieces.push_back(p);
    }
    EXPECT_EQ(slab.BlockCount(), 1u);
    EXPECT_EQ(slab.FullBlockCount(), 1u);

    // A freed granule is reused.
    ASSERT_TRUE(slab.Free(pieces[5], 300));
    EXPECT_EQ(slab.FullBlockCount(), 0u);
    EXPECT_EQ(slab.Alloc(512), pieces[5]);
    EXPECT_EQ(slab.FullBlockCount(), 1u);

    // With the first block full, a second one serves; a four-granule piece takes a run of four.
    void* next = slab.Alloc(1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(slab.BlockCount(), 2u);
    void* run = slab.Alloc(2048);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(run) - reinterpret_cast<uintptr_t>(next), 512u);
    std::memset(run, 7, 2048);

    // Frees that do not name a piece in use change nothing.
    EXPECT_FALSE(slab.Free(static_cast<char*>(pieces[1]) + 8, 300)) << "inside a piece";
    EXPECT_FALSE(slab.Free(&slab, 300)) << "not from this allocator";
    EXPECT_FALSE(slab.Free(run, 4096)) << "larger than any piece";
    ASSERT_TRUE(slab.Free(run, 2048));
    EXPECT_FALSE(slab.Free(run, 2048)) << "twice";
    EXPECT_EQ(slab.BlockCount(), 2u);

    // Emptying a block hands it back.
    ASSERT_TRUE(slab.Free(next, 1));
    EXPECT_EQ(slab.BlockCount(), 1u);
    EXPECT_EQ(slab.blocksReturned, 1);

    slab.Clear();
    EXPECT_EQ(slab.BlockCount(), 0u);
    EXPECT_EQ(slab.blocksReturned, slab.blocksTaken);
}

TEST(SlabAllocator, SmallAllocatorTakesItsBlocksFromTheLargeOne) {
    cJNSlabAllocatorLarge large;
    {
        cJNSlabAllocatorSmall small(large);
        void* a = small.Alloc(100);
        ASSERT_NE(a, nullptr);
        std::memset(a, 1, 512);
        EXPECT_EQ(large.BlockCount(), 1u) << "one 16 KiB granule of a large block";

        void* big = large.Alloc(cJNSlabAllocatorLarge::kMaxPieceSize);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % cJNSlabAllocatorLarge::kGranuleSize, 0u);
        std::memset(big, 2, cJNSlabAllocatorLarge::kMaxPieceSize);
        EXPECT_TRUE(large.Free(big, cJNSlabAllocatorLarge::kMaxPieceSize));
        // The small allocator's destructor returns its block to the large one.
    }
    EXPECT_EQ(large.BlockCount(), 0u);
}

TEST(SlabAllocator, DestructionReleasesEveryBlock) {
    // LeakSanitizer reports the heap blocks if the destructor does not hand them back.
    cJNSlabAllocatorLarge large;
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(large.Alloc(20000), nullptr);
    EXPECT_EQ(large.BlockCount(), 3u) << "two granules each, sixteen pieces per block";
}
