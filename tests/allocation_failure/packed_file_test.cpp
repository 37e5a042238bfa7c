// A packed file opened and read, and written to, with one allocation after another failing. A read
// gives every record's bytes or fails (or lets std::bad_alloc out, as setting up a segment does); a
// write either stores the new record or fails, and either way the file reads back with every record
// it had.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "at_scope_end.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/dbpf_test_image.h"
#include "persist/packed/dbpf_format.h"
#include "persist/packed/dbpf_store.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/savegame/vx9_large_blocks.h"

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

// The records of the file copied into another one, as a folder's packed files are merged: the
// compressed ones travel as their stored blocks. Whatever allocation fails, the target reads back
// with each record whole or not there (never a compressed block taken for plain bytes), the source
// as it was, and both files open for writing again (no segment left holding one).
TEST_F(PackedFileUnderFailingAllocations, ACopyStoresEachRecordWholeOrNotAtAll) {
    const std::string copy = folder / "copy.dat";
    const cJNString name(copy.c_str());
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment = NewSegment();
    const auto write = [&] {
        bool ok = segment->Init(1, &name, false) && segment->Open(true, true);
        if (ok) {
            ok =
                segment->CopyDatabaseRecords(cJNString(path.c_str()), nullptr, true, true) == original.size();
            ok = segment->Close() && ok;
        }
        segment->Shutdown();
        return ok;
    };
    const Tally tally = WalkAllocations(write, [&](Outcome outcome) {
        segment = NewSegment();
        PackedRecords now;
        const bool read = ReadEveryRecord(copy, now);
        if (outcome == Outcome::kSucceeded)
            EXPECT_TRUE(read && now == original) << "a copy said done differs";
        for (const auto& [key, bytes] : now)
            EXPECT_TRUE(original.count(key) != 0 && original.at(key) == bytes)
                << "record " << std::get<2>(key) << " of type " << std::get<0>(key) << " came out damaged";
        PackedRecords left;
        EXPECT_TRUE(ReadEveryRecord(path, left) && left == original) << "the copy changed its source";
        for (const std::string& file : {path, copy}) {
            cKWDBPFStore store;
            EXPECT_TRUE(store.SetPath(cJNString(file.c_str())) && store.Open(true))
                << file << " cannot be opened for writing: " << DBPFErrorText(store.GetLastError());
        }
        std::remove(copy.c_str());
    });
    std::printf("copy: %s\n", ::testing::PrintToString(tally).c_str());
}

// A store let go of with its writes not yet flushed flushes them as it goes: a flush that runs out
// of memory there fails (an exception would end the program), and the file keeps its records and
// the new one, or its records alone.
TEST_F(PackedFileUnderFailingAllocations, AStoreLetGoOfUnflushedLeavesTheFileWhole) {
    const cKWDBPFKeyTGI added{5, 6, 7};
    const std::vector<uint8> more = CompressibleBytes(30000, 4);
    const cJNString name(path.c_str());
    const std::string log = folder / "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(log));
    const AtScopeEnd noLog([] { platform::SetConsoleLogFile(""); });
    const Tally tally = WalkAllocations(
        [&] {
            cKWDBPFStore store;
            return store.SetPath(name) && store.Open(true) &&
                   store.StoreRecord(added, more.data(), uint32(more.size()), true) &&
                   store.DeleteRecord({1, 2, 1});
        },
        [&](Outcome outcome) {
            const std::vector<uint8> console = ReadFileBytes(log);
            std::filesystem::resize_file(log, 0);
            PackedRecords now;
            ASSERT_TRUE(ReadEveryRecord(path, now)) << "the file no longer reads";
            PackedRecords old = original, fresh = original;
            fresh.erase({1, 2, 1});
            fresh[{5, 6, 7}] = more;
            EXPECT_TRUE(now == old || now == fresh) << "the records changed";
            // Changes made and then not written as the store went are told of.
            if (outcome == Outcome::kSucceeded)
                EXPECT_EQ(now == old, !console.empty()) << std::string(console.begin(), console.end());
            cKWDBPFStore store;
            ASSERT_TRUE(store.SetPath(name) && store.Open(true));
            store.SetHoleUseFlags(0);
            ASSERT_TRUE(store.StoreRecord({1, 2, 1}, original.at({1, 2, 1}).data(),
                                          uint32(original.at({1, 2, 1}).size()), false));
            store.DeleteRecord(added);
            ASSERT_TRUE(store.Close());
        });
    std::printf("let go of: %s\n", ::testing::PrintToString(tally).c_str());
}

// The same with a deletion that leaves most of the file free: the flush as the store goes compacts
// the file into a new one first. Whatever allocation fails there, the file keeps its records, or
// its records but the deleted one, and no new file is left beside it.
TEST_F(PackedFileUnderFailingAllocations, AStoreLetGoOfThatCompactsLeavesTheFileWhole) {
    const cJNString name(path.c_str());
    const std::vector<std::string> files = folder.Files();
    const Tally tally = WalkAllocations(
        [&] {
            cKWDBPFStore store;
            return store.SetPath(name) && store.Open(true) && store.DeleteRecord({3, 2, 1});
        },
        [&](Outcome) {
            PackedRecords now;
            ASSERT_TRUE(ReadEveryRecord(path, now)) << "the file no longer reads";
            PackedRecords fresh = original;
            fresh.erase({3, 2, 1});
            EXPECT_TRUE(now == original || now == fresh) << "the records changed";
            EXPECT_EQ(folder.Files(), files) << "a file left beside the packed file";
            cKWDBPFStore store;
            ASSERT_TRUE(store.SetPath(name) && store.Open(true));
            if (now.count({3, 2, 1}) == 0)
                ASSERT_TRUE(store.StoreRecord({3, 2, 1}, large.data(), uint32(large.size()), true));
            ASSERT_TRUE(store.Close());
        });
    std::printf("let go of, compacting: %s\n", ::testing::PrintToString(tally).c_str());
}

// With the types and groups counted as records come and go, a record stored is counted and one that
// could not be stored is not: the caller is told of a failure only for a store that did not happen,
// and the counts always match the index.
TEST_F(PackedFileUnderFailingAllocations, AStoreIsCountedExactlyWhenItHappened) {
    cKWDBPFStore store;
    ASSERT_TRUE(store.SetPath(cJNString(path.c_str())));
    ASSERT_TRUE(store.Open(true));
    store.EnableUsedTypeAndGroupCounting(true);
    const auto distinct = [&](uint32 cKWDBPFKeyTGI::*id) {
        std::set<uint32> ids;
        for (const auto& [key, data] : store.Index())
            ids.insert(key.*id);
        return uint32(ids.size());
    };
    const std::vector<uint8> bytes = PatternBytes(400, 4);
    for (const cKWDBPFKeyTGI added :
         {cKWDBPFKeyTGI{8, 9, 10}, cKWDBPFKeyTGI{1, 9, 10}, cKWDBPFKeyTGI{8, 2, 10}}) {
        SCOPED_TRACE(::testing::Message() << "type " << added.type << ", group " << added.group);
        const Tally tally = WalkAllocations(
            [&] { return store.StoreRecord(added, bytes.data(), uint32(bytes.size()), false); },
            [&](Outcome outcome) {
                cKWDBPFRecordDataInfo data;
                EXPECT_EQ(store.Find(added, data), outcome == Outcome::kSucceeded)
                    << "the record stored or not, whatever the caller was told";
                EXPECT_EQ(store.GetUsedTypeCount({}), distinct(&cKWDBPFKeyTGI::type));
                EXPECT_EQ(store.GetUsedGroupCount({}), distinct(&cKWDBPFKeyTGI::group));
                store.DeleteRecord(added);
                EXPECT_EQ(store.GetUsedTypeCount({}), distinct(&cKWDBPFKeyTGI::type));
                EXPECT_EQ(store.GetUsedGroupCount({}), distinct(&cKWDBPFKeyTGI::group));
            });
        EXPECT_GT(tally.tried, 0u);
        std::printf("counted store: %s\n", ::testing::PrintToString(tally).c_str());
    }
    EXPECT_TRUE(store.Close());
    PackedRecords now;
    ASSERT_TRUE(ReadEveryRecord(path, now));
    EXPECT_TRUE(now == original);
}

// Counting turned on over a file of several types: out of memory part way it stays off, and the
// counts asked for are those of the index either way.
TEST_F(PackedFileUnderFailingAllocations, CountingTurnedOnCountsEveryRecordOrStaysOff) {
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment = NewSegment();
    const cJNString name(path.c_str());
    ASSERT_TRUE(segment->Init(1, &name, false) && segment->Open(true, true));
    const std::vector<uint8> bytes = PatternBytes(50, 8);
    for (uint32 i = 0; i < 8; ++i)
        ASSERT_TRUE(segment->WriteRecord(cKWPersistResourceKey(10 + i, 20 + i % 3, i), bytes.data(), 50));
    const uint32 types = segment->GetUsedTypeCount(), groups = segment->GetUsedGroupCount();
    ASSERT_GE(types, 10u);
    ASSERT_GE(groups, 4u);
    const Tally tally = WalkAllocations([&] { return segment->EnableUsedTypeAndGroupCounting(true); },
                                        [&](Outcome outcome) {
                                            EXPECT_NE(outcome, Outcome::kThrew) << "the failure let out";
                                            EXPECT_EQ(segment->GetUsedTypeCount(), types);
                                            EXPECT_EQ(segment->GetUsedGroupCount(), groups);
                                            segment->DeleteRecord(cKWPersistResourceKey(10, 20, 0));
                                            EXPECT_EQ(segment->GetUsedTypeCount(), types - 1);
                                            ASSERT_TRUE(segment->WriteRecord(cKWPersistResourceKey(10, 20, 0),
                                                                             bytes.data(), 50));
                                            EXPECT_EQ(segment->GetUsedTypeCount(), types);
                                            EXPECT_TRUE(segment->EnableUsedTypeAndGroupCounting(false));
                                        });
    EXPECT_GT(tally.failed, 0u);
    EXPECT_TRUE(segment->Close());
    segment->Shutdown();
    std::printf("counting turned on: %s\n", ::testing::PrintToString(tally).c_str());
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

// Records stored together, as a city's records are saved: the large ones are compressed side by
// side into blocks of memory mapped for them (kept for the next save once let go of). Whatever
// allocation or mapping fails, each record is stored whole or not at all, and the file keeps its
// old records.
TEST_F(PackedFileUnderFailingAllocations, RecordsStoredTogetherAreWholeOrNotThere) {
    const std::vector<uint8> first = CompressibleBytes(40000, 5), second = CompressibleBytes(120000, 6),
                             small = PatternBytes(200, 7);
    const cKWDBPFKeyTGI keys[] = {{9, 1, 1}, {9, 1, 2}, {9, 1, 3}};
    const void* data[] = {first.data(), second.data(), small.data()};
    const uint32 sizes[] = {uint32(first.size()), uint32(second.size()), uint32(small.size())};
    const cJNString name(path.c_str());
    const Tally tally = WalkAllocations(
        [&] {
            // Every run maps its blocks afresh, as the first save of a session does.
            VX9FreeSpareLargeBlocks();
            cKWDBPFStore store;
            bool ok = store.SetPath(name) && store.Open(true) && store.StoreRecords(keys, data, sizes, 3);
            return store.Close() && ok;
        },
        [&](Outcome outcome) {
            PackedRecords now;
            ASSERT_TRUE(ReadEveryRecord(path, now)) << "the file no longer reads";
            PackedRecords expected = original;
            for (uint32 i = 0; i < 3; ++i) {
                const auto key = std::make_tuple(keys[i].type, keys[i].group, keys[i].instance);
                const auto* bytes = static_cast<const uint8*>(data[i]);
                if (now.count(key) != 0 || outcome == Outcome::kSucceeded)
                    expected[key] = std::vector<uint8>(bytes, bytes + sizes[i]);
            }
            EXPECT_TRUE(now == expected) << "the records changed";
            cKWDBPFStore store;
            ASSERT_TRUE(store.SetPath(name) && store.Open(true));
            store.SetHoleUseFlags(0);
            for (const cKWDBPFKeyTGI& key : keys)
                store.DeleteRecord(key);
            ASSERT_TRUE(store.Close());
        });
    std::printf("stored together: %s\n", ::testing::PrintToString(tally).c_str());
}
