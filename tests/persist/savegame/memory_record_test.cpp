#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/savegame/vx9_memory_record.h"

namespace {

// Bytes a record gains by SetSize read as zero, whatever the block held there before: after the
// record was cut back, and whether or not the block itself has to grow for it.
TEST(MemoryRecordTest, BytesGainedBySetSizeReadAsZero) {
    for (const uint32 grownSize : {uint32(40), uint32(5000)}) {
        auto block = std::make_shared<cVX9RecordBytes>();
        cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(block));
        const std::vector<uint8> ones(32, 0xFF);
        ASSERT_TRUE(record->SetFieldVoid(ones.data(), uint32(ones.size())));
        ASSERT_TRUE(record->SetSize(4));
        ASSERT_TRUE(record->SetSize(grownSize));
        EXPECT_EQ(record->GetSize(), grownSize);

        std::vector<uint8> read(grownSize, 0xAA);
        ASSERT_TRUE(record->SeekAbsolute(0));
        ASSERT_TRUE(record->GetFieldVoid(read.data(), grownSize));
        for (uint32 i = 0; i < grownSize; ++i)
            ASSERT_EQ(read[i], i < 4 ? 0xFF : 0) << "byte " << i << " of a record grown to " << grownSize;
    }
}

// Appending value after value keeps every byte written, across the block's growth.
TEST(MemoryRecordTest, AppendedBytesSurviveTheBlockGrowing) {
    auto block = std::make_shared<cVX9RecordBytes>();
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(block));
    for (uint32 i = 0; i < 10000; ++i) {
        const uint8 byte = uint8(i * 7);
        ASSERT_TRUE(record->Put(&byte, 1));
    }
    record->Trim();
    ASSERT_EQ(block->size(), 10000u);
    for (uint32 i = 0; i < 10000; ++i)
        ASSERT_EQ((*block)[i], uint8(i * 7)) << i;
}

// Appending into room reserved for the block ahead keeps it (no copy of the block).
TEST(MemoryRecordTest, AppendingUsesTheRoomReservedAhead) {
    auto block = std::make_shared<cVX9RecordBytes>();
    block->reserve(4096);
    const uint8* storage = block->data();
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(block));
    const std::vector<uint8> bytes(4000, 0x5A);
    for (uint32 i = 0; i < 4000; i += 100)
        ASSERT_TRUE(record->Put(bytes.data() + i, 100));
    EXPECT_EQ(block->data(), storage);
    EXPECT_EQ(record->GetSize(), 4000u);
}

// Cutting bytes out moves the bytes after them up and a position past them with them; the
// listener hears of every look at the record and every move in it, not of appending.
TEST(MemoryRecordTest, CutOutMovesTheRestUpAndTheListenerHearsOfLooksAndMoves) {
    struct cCounter final : cVX9RecordRewindListener {
        int told = 0;
        void RecordRewinding() override { ++told; }
    } counter;
    auto block = std::make_shared<cVX9RecordBytes>();
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(block));
    record->SetRewindListener(&counter);
    const uint8 bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(record->Put(bytes, 10));
    EXPECT_EQ(counter.told, 0) << "appending is not looking";

    ASSERT_TRUE(record->CutOut(2, 3));
    EXPECT_EQ(record->Size(), 7u);
    EXPECT_EQ(record->Position(), 7u) << "the position at the end moved up with it";
    EXPECT_FALSE(record->CutOut(5, 3)) << "beyond the record";
    EXPECT_EQ(counter.told, 0) << "the owner's own calls tell nobody";

    EXPECT_EQ(record->GetPosition(), 7u);
    EXPECT_EQ(record->GetSize(), 7u);
    ASSERT_TRUE(record->SeekAbsolute(1));
    uint8 read[6] = {};
    ASSERT_TRUE(record->GetFieldVoid(read, 6));
    EXPECT_EQ(std::vector<uint8>(read, read + 6), (std::vector<uint8>{1, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(record->SeekRelative(-3));
    EXPECT_EQ(counter.told, 5);

    // A position inside the bytes cut out lands where they were.
    ASSERT_TRUE(record->CutOut(2, 3));
    EXPECT_EQ(record->Position(), 2u);
    ASSERT_TRUE(record->SetSize(1));
    EXPECT_EQ(counter.told, 6);
    record->SetRewindListener(nullptr);
    EXPECT_EQ(record->GetSize(), 1u);
    EXPECT_EQ(counter.told, 6);
}

// Below its floor a record can be neither positioned nor cut back by seeks or SetSize, and a
// refusal is remembered; cutting bytes out before the floor moves the floor with the bytes after.
TEST(MemoryRecordTest, TheFloorRefusesMovesBelowItAndMovesWithCutOut) {
    auto block = std::make_shared<cVX9RecordBytes>();
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(block));
    const std::vector<uint8> bytes(20, 0x11);
    ASSERT_TRUE(record->Put(bytes.data(), 20));
    record->SetFloor(12);

    ASSERT_TRUE(record->SeekAbsolute(12));
    ASSERT_TRUE(record->SeekRelative(4));
    ASSERT_TRUE(record->SetSize(12));
    EXPECT_FALSE(record->WentBelowFloor());
    EXPECT_FALSE(record->SeekAbsolute(11));
    EXPECT_TRUE(record->WentBelowFloor());
    record->SetFloor(12);
    EXPECT_FALSE(record->WentBelowFloor());
    EXPECT_FALSE(record->SeekRelative(-1));
    EXPECT_TRUE(record->WentBelowFloor());
    record->SetFloor(12);
    EXPECT_FALSE(record->SetSize(11));
    EXPECT_TRUE(record->WentBelowFloor());
    EXPECT_EQ(record->GetSize(), 12u) << "a refused cut changes nothing";

    // Bytes cut out before the floor, and across it.
    record->SetFloor(12);
    ASSERT_TRUE(record->CutOut(4, 4));
    EXPECT_TRUE(record->SeekAbsolute(8)) << "the floor moved up with the bytes after the cut";
    EXPECT_FALSE(record->SeekAbsolute(7));
    record->SetFloor(6);
    ASSERT_TRUE(record->CutOut(4, 4));
    EXPECT_TRUE(record->SeekAbsolute(4)) << "a floor inside the bytes cut out lands where they were";
    EXPECT_FALSE(record->SeekAbsolute(3));

    record->SetFloor(0);
    EXPECT_TRUE(record->SeekAbsolute(0));
    EXPECT_TRUE(record->SetSize(0));
}

// Whatever moved the position or the end before (seeks, cuts, SetSize, Trim, writes over bytes
// already there), the next Put writes at the position, as a plain vector with a position does.
TEST(MemoryRecordTest, PutWritesAtThePositionWhateverMovedItBefore) {
    std::mt19937 random(7);
    auto block = std::make_shared<cVX9RecordBytes>();
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(block));
    std::vector<uint8> model;
    uint32 position = 0;
    uint8 next = 1;
    for (int step = 0; step < 4000; ++step) {
        const auto size = static_cast<uint32>(model.size());
        const uint32 pick = random() % 7;
        if (pick <= 2) { // Put, two times in three of these appending when at the end
            const uint32 n = random() % (pick == 0 ? 40 : 5);
            std::vector<uint8> bytes(n);
            for (uint8& b : bytes)
                b = next++;
            ASSERT_TRUE(record->Put(bytes.data(), n));
            if (position + n > model.size())
                model.resize(position + n);
            std::copy(bytes.begin(), bytes.end(), model.begin() + position);
            position += n;
        } else if (pick == 3) { // anywhere, half the time back to the end
            const uint32 to = random() % 2 ? uint32(random() % (size + 1)) : size;
            if (random() % 2)
                ASSERT_TRUE(record->SeekAbsolute(to));
            else
                ASSERT_TRUE(record->SeekRelative(int32(to) - int32(position)));
            position = to;
        } else if (pick == 4) {
            const uint32 newSize = random() % (size + 20);
            ASSERT_TRUE(record->SetSize(newSize));
            model.resize(newSize, 0);
            position = std::min(position, newSize);
        } else if (pick == 5 && size > 0) {
            const uint32 at = random() % size;
            const uint32 n = random() % (size - at + 1);
            ASSERT_TRUE(record->CutOut(at, n));
            model.erase(model.begin() + at, model.begin() + at + n);
            position = position >= at + n ? position - n : std::min(position, at);
        } else if (pick == 6) {
            record->Trim();
            ASSERT_EQ(block->size(), model.size());
        }
        ASSERT_EQ(record->Position(), position) << "step " << step;
        ASSERT_EQ(record->Size(), model.size()) << "step " << step;
        ASSERT_TRUE(std::equal(model.begin(), model.end(), block->data())) << "step " << step;
        ASSERT_LE(record->AppendRoom(), block->size() - model.size());
        if (position != model.size())
            ASSERT_EQ(record->AppendRoom(), 0u) << "step " << step;
    }
}

} // namespace
