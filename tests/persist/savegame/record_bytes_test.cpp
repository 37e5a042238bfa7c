#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "persist/savegame/vx9_large_blocks.h"
#include "persist/savegame/vx9_record_bytes.h"

namespace {

uint8 PatternByte(std::size_t i) {
    return uint8((i * 131) ^ (i >> 9));
}

// Bytes written are kept as the block grows from a few bytes past the large-block size and on to
// several times it, the way a record grows while a save writes it: once with no spare blocks (large
// blocks then grow in place or move without a copy), once with spare blocks of every size on hand
// (taken, the bytes copied).
TEST(RecordBytesTest, BytesAreKeptWhileTheBlockGrowsPastTheLargeBlockSize) {
    for (const bool spares : {false, true}) {
        VX9FreeSpareLargeBlocks();
        if (spares) {
            for (std::size_t bytes = kVX9LargeBlockSize; bytes <= 16 * kVX9LargeBlockSize; bytes *= 2)
                VX9FreeLargeBlock(VX9AllocateLargeBlock(bytes), bytes);
        }
        cVX9RecordBytes block;
        std::size_t written = 0;
        while (written < 9 * kVX9LargeBlockSize + 123) {
            const std::size_t next = written + 4099;
            block.resize(next);
            ASSERT_GE(block.capacity(), next);
            for (std::size_t i = written; i < next; ++i)
                block[i] = PatternByte(i);
            written = next;
        }
        ASSERT_EQ(block.size(), written);
        for (std::size_t i = 0; i < written; ++i)
            ASSERT_EQ(block[i], PatternByte(i))
                << "byte " << i << (spares ? " with" : " without") << " spares";
    }
    VX9FreeSpareLargeBlocks();
}

// Room reserved is used without moving the bytes; shrinking keeps the room; a block made at a size
// holds that many bytes.
TEST(RecordBytesTest, ReservedRoomIsUsedInPlace) {
    for (const std::size_t reserved : {std::size_t(4096), 3 * kVX9LargeBlockSize}) {
        cVX9RecordBytes block;
        block.reserve(reserved);
        const uint8* storage = block.data();
        block.resize(reserved);
        block.resize(10);
        block.resize(reserved / 2);
        EXPECT_EQ(block.data(), storage);
        EXPECT_EQ(block.capacity(), reserved);
        EXPECT_EQ(block.size(), reserved / 2);
    }
    const cVX9RecordBytes made(5000);
    EXPECT_EQ(made.size(), 5000u);
    EXPECT_FALSE(made.empty());
    EXPECT_TRUE(cVX9RecordBytes().empty());
    VX9FreeSpareLargeBlocks();
}

// The listener hears of every move before it happens, while the bytes are still where they were
// (readers on other threads finish there first); growing within the room reserved, and shrinking,
// move nothing.
TEST(RecordBytesTest, AMoveIsToldBeforeTheBytesLeave) {
    struct cListener final : cVX9RecordBytesMoveListener {
        cVX9RecordBytes* block = nullptr;
        const uint8* at = nullptr;
        std::size_t moves = 0;
        bool bytesStillThere = true;
        void BytesMoving() override {
            ++moves;
            at = block->data();
            for (std::size_t i = 0; at && i < block->size(); ++i)
                bytesStillThere = bytesStillThere && at[i] == PatternByte(i);
        }
    };
    VX9FreeSpareLargeBlocks();
    cVX9RecordBytes block;
    cListener listener;
    listener.block = &block;
    block.SetMoveListener(&listener);
    block.reserve(3 * kVX9LargeBlockSize);
    EXPECT_EQ(listener.moves, 0u) << "no bytes to move yet";
    std::size_t written = 0;
    for (std::size_t size : {std::size_t(100), 3 * kVX9LargeBlockSize, 20 * kVX9LargeBlockSize + 5, std::size_t(7)}) {
        const std::size_t movesBefore = listener.moves;
        const bool grows = size > block.capacity();
        block.resize(size);
        EXPECT_EQ(listener.moves, movesBefore + (grows ? 1 : 0)) << size;
        for (std::size_t i = written; i < size; ++i)
            block[i] = PatternByte(i);
        written = std::max(written, size);
    }
    EXPECT_TRUE(listener.bytesStillThere);
    block.SetMoveListener(nullptr);
    block.resize(100 * kVX9LargeBlockSize);
    EXPECT_EQ(listener.moves, 1u);
    VX9FreeSpareLargeBlocks();
}

} // namespace
