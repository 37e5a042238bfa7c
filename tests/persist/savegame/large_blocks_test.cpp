#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "persist/savegame/vx9_large_blocks.h"

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// A block held by an object of static storage, made before any block was asked for, and let go as
// the program ends, after the objects made later (the list of kept blocks among them) are gone.
struct cLargeBlockHeldToTheEnd {
    ~cLargeBlockHeldToTheEnd() {
        if (block)
            VX9FreeLargeBlock(block, bytes);
    }
    void* block = nullptr;
    std::size_t bytes = 0;
};
cLargeBlockHeldToTheEnd gLargeBlockHeldToTheEnd;

std::size_t SpareBytes() {
    std::size_t bytes = 0;
    VX9SpareLargeBlocks(&bytes);
    return bytes;
}

// A block let go is kept and handed out again for a request of its size or up to a fifth smaller
// (its tail given back), never for a larger one or one much smaller: half its size, say, or the
// next power of two down, which would leave the next request of its own size with none; it can be
// written whole.
TEST(LargeBlocksTest, ABlockLetGoIsHandedOutAgainForAboutItsSize) {
    VX9FreeSpareLargeBlocks();
    void* kept = VX9AllocateLargeBlock(kMiB);
    std::memset(kept, 0x11, kMiB);
    VX9FreeLargeBlock(kept, kMiB);
    EXPECT_EQ(VX9SpareLargeBlocks(), 1u);
    EXPECT_EQ(SpareBytes(), kMiB);

    void* larger = VX9AllocateLargeBlock(kMiB + 1);
    void* half = VX9AllocateLargeBlock(kMiB / 2);
    void* muchSmaller = VX9AllocateLargeBlock(kMiB * 4 / 5 - 4 * kKiB);
    EXPECT_NE(larger, kept);
    EXPECT_NE(half, kept);
    EXPECT_NE(muchSmaller, kept);
    EXPECT_EQ(VX9SpareLargeBlocks(), 1u);

    void* again = VX9AllocateLargeBlock(kMiB * 4 / 5);
    EXPECT_EQ(again, kept);
    EXPECT_EQ(VX9SpareLargeBlocks(), 0u);
    std::memset(again, 0x22, kMiB * 4 / 5);
    // It comes back at the size it was taken for (the tail past that was given back).
    VX9FreeLargeBlock(again, kMiB * 4 / 5);
    EXPECT_EQ(SpareBytes(), 820 * kKiB); // 4/5 of a MiB, page-rounded

    VX9FreeLargeBlock(larger, kMiB + 1);
    VX9FreeLargeBlock(half, kMiB / 2);
    VX9FreeLargeBlock(muchSmaller, kMiB * 4 / 5 - 4 * kKiB);
    EXPECT_EQ(VX9SpareLargeBlocks(), 4u);
    VX9FreeSpareLargeBlocks();
    EXPECT_EQ(VX9SpareLargeBlocks(), 0u);
    EXPECT_EQ(SpareBytes(), 0u);
}

// The blocks kept are capped by count and by bytes, the oldest let go first; a block larger than
// the byte cap is never kept. (The large blocks here are reserved, never touched.)
TEST(LargeBlocksTest, TheBlocksKeptAreCappedOldestFirst) {
    VX9FreeSpareLargeBlocks();
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kVX9MaxSpareBlocks + 3; ++i)
        blocks.push_back(VX9AllocateLargeBlock(kVX9LargeBlockSize));
    for (void* block : blocks)
        VX9FreeLargeBlock(block, kVX9LargeBlockSize);
    EXPECT_EQ(VX9SpareLargeBlocks(), kVX9MaxSpareBlocks);
    // The newest are the ones kept: handed out again, they are the last ones let go.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(VX9AllocateLargeBlock(kVX9LargeBlockSize), blocks[blocks.size() - 1 - i]);

    VX9FreeSpareLargeBlocks();
    const std::size_t big = kVX9MaxSpareBlockBytes / 2 + kMiB;
    void* first = VX9AllocateLargeBlock(big);
    void* second = VX9AllocateLargeBlock(big);
    void* tooBig = VX9AllocateLargeBlock(kVX9MaxSpareBlockBytes + kMiB);
    VX9FreeLargeBlock(first, big);
    VX9FreeLargeBlock(second, big);
    VX9FreeLargeBlock(tooBig, kVX9MaxSpareBlockBytes + kMiB);
    EXPECT_EQ(VX9SpareLargeBlocks(), 1u);
    EXPECT_LE(SpareBytes(), kVX9MaxSpareBlockBytes);
    EXPECT_EQ(VX9AllocateLargeBlock(big), second);
    VX9FreeLargeBlock(second, big);
    VX9FreeLargeBlock(blocks[blocks.size() - 1], kVX9LargeBlockSize);
    VX9FreeLargeBlock(blocks[blocks.size() - 2], kVX9LargeBlockSize);
    VX9FreeLargeBlock(blocks[blocks.size() - 3], kVX9LargeBlockSize);
    VX9FreeSpareLargeBlocks();
}

// Containers over the allocator keep their values as they grow past the large-block size and
// shrink below it again, and reuse the blocks they let go.
TEST(LargeBlocksTest, AContainerGrowingAndShrinkingAcrossTheSizeKeepsItsValues) {
    VX9FreeSpareLargeBlocks();
    for (int round = 0; round < 2; ++round) {
        std::vector<uint64_t, cVX9LargeBlockAllocator<uint64_t>> values;
        for (uint64_t i = 0; i < 300000; ++i)
            values.push_back(i * 0x9E3779B97F4A7C15ull);
        values.resize(1000);
        values.shrink_to_fit();
        values.resize(200000, 7);
        for (uint64_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i], i < 1000 ? i * 0x9E3779B97F4A7C15ull : 7)
                << "value " << i << " in round " << round;
    }
    EXPECT_GT(VX9SpareLargeBlocks(), 0u);
    VX9FreeSpareLargeBlocks();
}

// A block grown keeps the bytes asked to be kept: moved to a spare block that fits when there is one
// (the old block then kept in its place), else enlarged without one.
TEST(LargeBlocksTest, AGrownBlockKeepsItsBytes) {
    VX9FreeSpareLargeBlocks();
    for (const bool spare : {false, true}) {
        void* block = VX9AllocateLargeBlock(kMiB);
        for (std::size_t i = 0; i < kMiB; ++i)
            static_cast<uint8_t*>(block)[i] = uint8_t(i * 13 + 1);
        void* ready = nullptr;
        if (spare) {
            ready = VX9AllocateLargeBlock(3 * kMiB);
            VX9FreeLargeBlock(ready, 3 * kMiB);
        }
        const std::size_t keep = kMiB - 100;
        void* grown = VX9GrowLargeBlock(block, kMiB, 3 * kMiB, keep);
        if (spare) {
            EXPECT_EQ(grown, ready);
            EXPECT_EQ(VX9SpareLargeBlocks(), 1u); // the old block
        }
        for (std::size_t i = 0; i < keep; ++i)
            ASSERT_EQ(static_cast<uint8_t*>(grown)[i], uint8_t(i * 13 + 1))
                << "byte " << i << (spare ? " with" : " without") << " a spare";
        std::memset(grown, 0x33, 3 * kMiB);
        VX9FreeLargeBlock(grown, 3 * kMiB);
        VX9FreeSpareLargeBlocks();
    }
}

// Blocks of 2 MiB or more start on a 2 MiB boundary (so that huge pages can back all of them), also
// once grown with no spare block to take; the bytes are kept.
TEST(LargeBlocksTest, BlocksOfAHugePageOrMoreStartOnItsBoundary) {
    VX9FreeSpareLargeBlocks();
    constexpr std::uintptr_t kHugePage = 2 * kMiB;
    for (const std::size_t bytes : {2 * kMiB, 5 * kMiB + 123}) {
        void* block = VX9AllocateLargeBlock(bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u) << bytes;
        std::memset(block, 0x5C, bytes);
        void* grown = VX9GrowLargeBlock(block, bytes, 3 * bytes, bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown) % kHugePage, 0u) << bytes;
        for (std::size_t i = 0; i < bytes; i += 4093)
            ASSERT_EQ(static_cast<uint8_t*>(grown)[i], 0x5C) << "byte " << i;
        std::memset(grown, 0x5D, 3 * bytes);
        VX9FreeLargeBlock(grown, 3 * bytes);
        VX9FreeSpareLargeBlocks();
    }
    // A smaller block grown past the size moves there too.
    void* small = VX9AllocateLargeBlock(kMiB);
    std::memset(small, 0x5E, kMiB);
    void* grown = VX9GrowLargeBlock(small, kMiB, 4 * kMiB, kMiB);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown) % kHugePage, 0u);
    EXPECT_EQ(static_cast<uint8_t*>(grown)[kMiB - 1], 0x5E);
    VX9FreeLargeBlock(grown, 4 * kMiB);
    VX9FreeSpareLargeBlocks();
}

// A block let go only as the program ends is kept like any other: the list of kept blocks is still
// there then, however late it was made. (The child runs the test program afresh, so the list is made
// after the holder, and would be destroyed before it.)
TEST(LargeBlocksDeathTest, ABlockLetGoAsTheProgramEndsIsKept) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gLargeBlockHeldToTheEnd.bytes = 4 * kMiB;
            gLargeBlockHeldToTheEnd.block = VX9AllocateLargeBlock(gLargeBlockHeldToTheEnd.bytes);
            std::memset(gLargeBlockHeldToTheEnd.block, 0x44, gLargeBlockHeldToTheEnd.bytes);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
