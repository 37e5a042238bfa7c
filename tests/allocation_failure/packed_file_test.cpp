// A packed file opened and read, and written to, with one allocation after another failing. A read
// gives every record's bytes or fails (or lets std::bad_alloc out, as setting up a segment does); a
// write either stores the new record or fails, and either way the file reads back with every record
// it had.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "framework/object/auto_ref_count.h"
#include "persist/dbpf_test_image.h"
#include "persist/packed/dbpf_store.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"

using namespace allocfail;

namespace {

using PackedRecords = std::map<std::tuple<uint32, uint32, uint32>, std::vector<uint8>>;

// A segment object for the file, made before a run (so that a run that throws is the file's doing).
cJNAutoRefCount<cKWDBSegmentPackedFile> NewSegment() {
    auto* segment = new cKWDBSegmentPackedFile();
    segment->AddRef();
    cJNAutoRefCount<cKWDBSegmentPackedFile> held(segment);
    segment->Release();
    return held;
}

// Opens the file through `segment`, reads every record whole and closes it; false when any step
// fails.
bool ReadEveryRecord(cKWDBSegmentPackedFile& segment, const cJNString& name, PackedRecords& records) {
    records.clear();
    bool ok = segment.Init(1, &name, false) && segment.Open(true, false);
    if (ok) {
        cKWPersistResourceKeyList keys;
        ok = segment.GetResourceKeyList(&keys, nullptr) == keys.Size() && keys.Size() != 0;
        for (uint32 i = 0; ok && i < keys.Size(); ++i) {
            const cKWPersistResourceKey& key = keys.GetKey(i);
            uint32 size = 0;
            const uint32 total = segment.ReadRecord(key, nullptr, size);
            ok = total != kJNInvalidSize;
            if (!ok)
                break;
            std::vector<uint8> bytes(total);
            size = total;
            ok = total == 0 || segment.ReadRecord(key, bytes.data(), size) == total;
            records[{key.mType, key.mGroup, key.mInstance}] = std::move(bytes);
        }
        ok = segment.Close() && ok;
    }
    segment.Shutdown();
    return ok;
}

bool ReadEveryRecord(const std::string& path, PackedRecords& records) {
    return ReadEveryRecord(*NewSegment(), cJNString(path.c_str()), records);
}

class PackedFileUnderFailingAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        auto* segment = new cKWDBSegmentPackedFile();
        segment->AddRef();
        const cJNString name(path.c_str());
        ASSERT_TRUE(segment->Init(1, &name, false));
        ASSERT_TRUE(segment->Open(true, true));
        segment->EnableCompressionForAllRecords(false);
        ASSERT_TRUE(segment->WriteRecord(cKWPersistResourceKey(1, 2, 1), plain.data(), uint32(plain.size())));
        segment->EnableCompressionForAllRecords(true);
        ASSERT_TRUE(
            segment->WriteRecord(cKWPersistResourceKey(1, 2, 2), packed.data(), uint32(packed.size())));
        ASSERT_TRUE(segment->WriteRecord(cKWPersistResourceKey(3, 2, 1), large.data(), uint32(large.size())));
        ASSERT_TRUE(segment->Close());
        segment->Shutdown();
        segment->Release();
        ASSERT_TRUE(ReadEveryRecord(path, original));
        ASSERT_EQ(original.size(), 3u);
    }

    PersistTestFolder folder;
    const std::string path = folder / "records.dat";
    const std::vector<uint8> plain = PatternBytes(300, 1), packed = CompressibleBytes(5000, 2),
                             large = CompressibleBytes(200000, 3);
    PackedRecords original;
};

TEST_F(PackedFileUnderFailingAllocations, AReadGivesEveryRecordOrFails) {
    const std::vector<uint8> bytes = ReadFileBytes(path);
    PackedRecords read;
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment = NewSegment();
    const cJNString name(path.c_str());
    const Tally tally = WalkAllocations([&] { return ReadEveryRecord(*segment, name, read); },
                                        [&](Outcome outcome) {
                                            segment = NewSegment();
                                            if (outcome == Outcome::kSucceeded)
                                                EXPECT_TRUE(read == original) << "other bytes read";
                                            EXPECT_TRUE(ReadFileBytes(path) == bytes)
                                                << "a read changed the file";
                                        });
    std::printf("read: %s\n", ::testing::PrintToString(tally).c_str());
}

TEST_F(PackedFileUnderFailingAllocations, AFailedWriteLeavesTheRecordsAsTheyWere) {
    const cKWPersistResourceKey added(5, 6, 7);
    const std::vector<uint8> more = CompressibleBytes(20000, 9);
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment = NewSegment();
    const cJNString name(path.c_str());
    const auto write = [&] {
        bool ok = segment->Init(1, &name, false) && segment->Open(true, true);
        if (ok) {
            segment->EnableCompressionForAllRecords(true);
            ok = segment->WriteRecord(added, more.data(), uint32(more.size()));
            ok = segment->Close() && ok;
        }
        segment->Shutdown();
        return ok;
    };
    const auto remove = [&] {
        const cJNAutoRefCount<cKWDBSegmentPackedFile> other = NewSegment();
        EXPECT_TRUE(other->Init(1, &name, false) && other->Open(true, true));
        other->DeleteRecord(added);
        EXPECT_TRUE(other->Close());
        other->Shutdown();
    };
    const Tally tally = WalkAllocations(write, [&](Outcome outcome) {
        segment = NewSegment();
        PackedRecords now;
        ASSERT_TRUE(ReadEveryRecord(path, now)) << "the file no longer reads";
        PackedRecords expected = original;
        if (now.count({5, 6, 7}) != 0)
            expected[{5, 6, 7}] = more;
        EXPECT_TRUE(now == expected) << "the records changed";
        EXPECT_TRUE(outcome != Outcome::kSucceeded || now.count({5, 6, 7}) != 0)
            << "a write said done stored nothing";
        remove();
    });
    std::printf("write: %s\n", ::testing::PrintToString(tally).c_str());
}

} // namespace

TEST_F(PackedFileUnderFailingAllocations, AnOpenThatRunsOutOfMemoryTellsWhy) {
    // The index read at open needs memory: an open that runs out of it fails, closed, with that as
    // the reason the player is told, never an older one or none.
    const cJNString name(path.c_str());
    int told = 0, failed = 0;
    const Tally tally = WalkAllocations(
        [&] {
            cKWDBPFStore store;
            if (!store.SetPath(name))
                return false;
            const bool opened = store.Open(false);
            if (!opened) {
                ++failed;
                EXPECT_FALSE(store.IsOpen());
                EXPECT_EQ(store.GetSystemError(), ENOMEM) << "the reason told for a failed open";
                told += store.GetSystemError() == ENOMEM;
            }
            return opened;
        },
        [](Outcome) {});
    std::printf("open: %s, %d of %d failed opens told why\n", ::testing::PrintToString(tally).c_str(), told,
                failed);
    EXPECT_GT(failed, 0) << "no open failed: the walk failed none of its allocations";
}
