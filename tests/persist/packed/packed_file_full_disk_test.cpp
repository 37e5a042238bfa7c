// A packed file whose disk fills up at any byte while records are added, replaced and removed and
// the file is compacted and closed: whatever each call answers, the file opens again afterwards,
// every record reads as it was before or as it was written, and a close that reported success
// left the new state whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "persist/dbpf_test_image.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/packed/read_whole_record.h"
#include "persist/persist_test_folder.h"
#include "util/io/file_size_limit.h"

namespace {

using tInstanceBytes = std::map<uint32, std::vector<uint8>>; // by instance

cKWDBSegmentPackedFile* MakeSegment(const std::string& path) {
    auto* segment = new cKWDBSegmentPackedFile();
    segment->AddRef();
    const cJNString name(path.c_str());
    EXPECT_TRUE(segment->Init(1, &name, false));
    return segment;
}

void DropSegment(cKWDBSegmentPackedFile* segment) {
    segment->Shutdown();
    segment->Release();
}

cKWPersistResourceKey RecordKey(uint32 instance) {
    return {0x10, 1, instance};
}

} // namespace

TEST(PackedFileOnAFullDisk, EveryStopOfTheDiskLeavesAFileThatOpensWithRecordsOldOrNew) {
    PersistTestFolder folder;
    const std::string path = folder.Path() + "city.dat";
    const tInstanceBytes before{
        {1, PatternBytes(300, 1)}, {2, CompressibleBytes(6000, 2)}, {3, PatternBytes(2000, 3)}};
    tInstanceBytes after = before;
    after[1] = PatternBytes(700, 4);
    after[4] = PatternBytes(9000, 5);
    after.erase(3);

    std::vector<uint8> original;
    {
        cKWDBSegmentPackedFile* writer = MakeSegment(path);
        ASSERT_TRUE(writer->Open(true, true));
        for (const auto& [instance, bytes] : before)
            ASSERT_TRUE(writer->WriteRecord(RecordKey(instance), bytes.data(), uint32(bytes.size())));
        ASSERT_TRUE(writer->Close());
        DropSegment(writer);
        original = ReadFileBytes(path);
    }
    const uint64 start = original.size();
    int failed = 0;
    bool lastClosed = false;
    for (uint64 limit = start; limit < start + 20000; limit += 97) {
        SCOPED_TRACE("the disk full at " + std::to_string(limit));
        WriteFileBytes(path, original);
        bool closed = false;
        {
            cKWDBSegmentPackedFile* segment = MakeSegment(path);
            ASSERT_TRUE(segment->Open(true, true));
            segment->SetHoleCompactionMinimumRatio(0.0f);
            {
                const FileSizeLimit full{rlim_t(limit)};
                bool ok = segment->WriteRecord(RecordKey(1), after[1].data(), uint32(after[1].size()));
                ok = segment->WriteRecord(RecordKey(4), after[4].data(), uint32(after[4].size())) && ok;
                ok = segment->DeleteRecord(RecordKey(3)) && ok;
                ok = segment->Flush() && ok;
                ok = segment->CompactDatabase() && ok;
                closed = segment->Close() && ok;
            }
            DropSegment(segment);
        }
        failed += closed ? 0 : 1;
        lastClosed = closed;
        cKWDBSegmentPackedFile* reader = MakeSegment(path);
        ASSERT_TRUE(reader->Open(true, false)) << "the file no longer opens";
        for (uint32 instance = 1; instance <= 4; ++instance) {
            const std::vector<uint8> back = ReadWholeRecord(reader, RecordKey(instance));
            const auto old = before.find(instance);
            const auto now = after.find(instance);
            const std::vector<uint8> oldBytes = old != before.end() ? old->second : std::vector<uint8>();
            const std::vector<uint8> newBytes = now != after.end() ? now->second : std::vector<uint8>();
            if (closed)
                EXPECT_EQ(back, newBytes) << "record " << instance << " after a close that reported success";
            else
                EXPECT_TRUE(back == oldBytes || back == newBytes)
                    << "record " << instance << " is neither old nor new: " << back.size() << " bytes";
        }
        reader->Close();
        DropSegment(reader);
    }
    EXPECT_GT(failed, 10) << "the disk stopped too few of the runs";
    EXPECT_TRUE(lastClosed) << "the run with room enough failed";
}
