#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/object/auto_ref_count.h"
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

} // namespace
