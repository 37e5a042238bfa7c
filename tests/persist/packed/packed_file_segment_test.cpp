// The packed file segment and its records: opening, record kinds, reading, writing through records,
// commits, spilling, copying between segments, import and export.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "persist/dbpf_test_image.h"
#include "persist/packed/read_whole_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/packed/packed_file_records.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/resources/vx_res_filter_fixed_group_and_type_id.h"
#include "persist/persist_test_folder.h"
#include "util/io/file_size_limit.h"

namespace {

class PackedFileSegmentTest : public testing::Test {
protected:
    void TearDown() override {
        for (cKWDBSegmentPackedFile* segment : mSegments) {
            segment->Shutdown();
            segment->Release();
        }
    }
    cKWDBSegmentPackedFile* Make(const std::string& name) {
        auto* segment = new cKWDBSegmentPackedFile();
        segment->AddRef();
        mSegments.push_back(segment);
        const cJNString path((folder / name).c_str());
        EXPECT_TRUE(segment->Init(1, &path, false));
        return segment;
    }
    cKWDBSegmentPackedFile* OpenNew(const std::string& name, bool write = true) {
        cKWDBSegmentPackedFile* segment = Make(name);
        EXPECT_TRUE(segment->Open(true, write));
        return segment;
    }

    PersistTestFolder folder;
    std::vector<cKWDBSegmentPackedFile*> mSegments;
};

const cKWPersistResourceKey kKey(0x6534284A, 0x10, 0x99);

cKWDBRecordPackedFile* AsPacked(cIKWPersistDBRecord* record) {
    cIKWPersistDBSerialRecord* serial = nullptr;
    if (!record->QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)))
        return nullptr;
    serial->Release();
    return dynamic_cast<cKWDBRecordPackedFile*>(serial);
}

} // namespace

TEST_F(PackedFileSegmentTest, OpenAndCloseStates) {
    cKWDBSegmentPackedFile* segment = Make("a.dat");
    EXPECT_FALSE(segment->Open(false, false));
    ASSERT_TRUE(segment->Open(true, true));
    EXPECT_FALSE(segment->Open(true, true)) << "a second open fails";
    EXPECT_FALSE(segment->SetPath(cJNString("other.dat")));
    EXPECT_FALSE(segment->SetFileStartingOffset(10));
    ASSERT_TRUE(segment->Close());
    EXPECT_FALSE(segment->IsOpen());

    // A database whose index lists a record at offset 40: refused also when writable, the segment
    // stays closed and the file unchanged.
    DBPFTestImage image;
    image.Append(std::vector<uint8>(50, 1));
    image.AppendIndex({{1, 1, 1, 40, 10}});
    WriteFileBytes(folder / "bad.dat", image.Bytes());
    cKWDBSegmentPackedFile* bad = Make("bad.dat");
    EXPECT_FALSE(bad->Open(true, true));
    EXPECT_FALSE(bad->IsOpen());
    EXPECT_EQ(eDBPFError::kIndexEntryOutsideFile, bad->GetLastError());
    EXPECT_EQ(image.Bytes(), ReadFileBytes(folder / "bad.dat"));
}

TEST_F(PackedFileSegmentTest, RecordKindsAndSharing) {
    cKWDBSegmentPackedFile* writer = OpenNew("kinds.dat");
    writer->EnableCompressionForAllRecords(false);
    const std::vector<uint8> small = PatternBytes(512, 1);
    const std::vector<uint8> large = PatternBytes(513, 2);
    const std::vector<uint8> packed = CompressibleBytes(100, 3);
    ASSERT_TRUE(writer->WriteRecord({1, 1, 1}, small.data(), 512));
    ASSERT_TRUE(writer->WriteRecord({1, 1, 2}, large.data(), 513));
    writer->EnableCompressionForAllRecords(true);
    ASSERT_TRUE(writer->WriteRecord({1, 1, 3}, packed.data(), 100));
    ASSERT_TRUE(writer->GetRecordCompressed({1, 1, 3}));
    ASSERT_TRUE(writer->Close());

    cKWDBSegmentPackedFile* segment = OpenNew("kinds.dat", false);
    cIKWPersistDBRecord* a = nullptr;
    cIKWPersistDBRecord* b = nullptr;
    cIKWPersistDBRecord* c = nullptr;
    ASSERT_TRUE(segment->OpenRecord({1, 1, 1}, &a, kKWPersistOpenModeRead));
    ASSERT_TRUE(segment->OpenRecord({1, 1, 2}, &b, kKWPersistOpenModeRead));
    ASSERT_TRUE(segment->OpenRecord({1, 1, 3}, &c, kKWPersistOpenModeRead));
    EXPECT_EQ(cKWDBRecordPackedFile::kMemory, AsPacked(a)->GetKind());
    EXPECT_EQ(cKWDBRecordPackedFile::kReadThrough, AsPacked(b)->GetKind());
    EXPECT_EQ(cKWDBRecordPackedFile::kMemory, AsPacked(c)->GetKind());
    EXPECT_EQ(100u, c->GetSize());

    // The read-through record: a position must lie inside; a failed read keeps the position.
    EXPECT_FALSE(b->SeekAbsolute(513));
    ASSERT_TRUE(b->SeekAbsolute(512));
    uint8 two[2];
    EXPECT_FALSE(b->GetFieldVoid(two, 2));
    EXPECT_EQ(512u, b->GetPosition());
    ASSERT_TRUE(b->GetFieldVoid(two, 1));
    EXPECT_EQ(large[512], two[0]);

    // A second reader of a memory record shares its bytes.
    cIKWPersistDBRecord* a2 = nullptr;
    ASSERT_TRUE(segment->OpenRecord({1, 1, 1}, &a2, kKWPersistOpenModeRead));
    const uint8 mark[3] = {7, 8, 9};
    ASSERT_TRUE(a->SetFieldVoid(mark, 3));
    uint8 seen[3];
    ASSERT_TRUE(a2->GetFieldVoid(seen, 3));
    EXPECT_EQ(0, std::memcmp(mark, seen, 3));
    EXPECT_TRUE(segment->IsRecordOpen({1, 1, 1}));

    for (cIKWPersistDBRecord* record : {a, a2, b, c})
        EXPECT_TRUE(segment->CloseRecord(&record));
    EXPECT_FALSE(segment->IsRecordOpen({1, 1, 1}));
}

TEST_F(PackedFileSegmentTest, ReadThroughSeeksInRecordsPastTwoGigabytesDoNotWrap) {
    // Only seeks are made, so the record's bytes need not exist in the file.
    cKWDBSegmentPackedFile* segment = OpenNew("seek.dat");
    struct Case {
        uint32 size, from;
        int32 delta;
        bool moves;
        uint32 to;
    };
    const Case cases[] = {
        {0xC0000000u, 0xBFFFFFFFu, 0x7FFFFFFF, false, 0}, // past the end, wrapping past 4 GiB
        {0xFFFFFFFEu, 0, -3, false, 0},                   // before the start, wrapping below zero
        {0xFFFFFFFEu, 0x10, -0x11, false, 0},
        {0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFD, true, 0xFFFFFFFDu},
        {0xFFFFFFFEu, 0xFFFFFFFDu, INT32_MIN, true, 0x7FFFFFFDu},
    };
    for (const Case& c : cases) {
        cKWDBReadRecordPackedFile record(0, c.size, kKey, segment);
        ASSERT_TRUE(record.SeekAbsolute(c.from));
        EXPECT_EQ(c.moves, record.SeekRelative(c.delta)) << c.from << " + " << c.delta;
        EXPECT_EQ(c.moves ? c.to : c.from, record.GetPosition());
    }
}

TEST_F(PackedFileSegmentTest, ReadingIntoBuffers) {
    cKWDBSegmentPackedFile* segment = OpenNew("read.dat");
    const std::vector<uint8> plain = PatternBytes(100, 4);
    const std::vector<uint8> packed = CompressibleBytes(100, 5);
    ASSERT_TRUE(segment->WriteRecord({2, 2, 1}, plain.data(), 100));
    ASSERT_TRUE(segment->WriteRecord({2, 2, 2}, packed.data(), 100));
    uint8 buffer[10];
    uint32 size = 10;
    EXPECT_EQ(10u, segment->ReadRecord({2, 2, 1}, buffer, size)) << "a plain record may be read in part";
    EXPECT_EQ(10u, size);
    size = 10;
    EXPECT_EQ(kJNInvalidSize, segment->ReadRecord({2, 2, 2}, buffer, size)) << "a compressed one may not";
    EXPECT_EQ(0u, size);
    size = 5;
    EXPECT_EQ(100u, segment->ReadRecord({2, 2, 2}, nullptr, size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(100u, segment->GetRecordSize({2, 2, 2}));
    EXPECT_LT(segment->GetRecordSizeRaw({2, 2, 2}), 80u);
    EXPECT_EQ(packed, ReadWholeRecord(segment, {2, 2, 2}));
    EXPECT_EQ(kJNInvalidSize, segment->GetRecordSize({9, 9, 9}));
}

TEST_F(PackedFileSegmentTest, WriteRecordsCommitAtCloseAndAbortDiscards) {
    cKWDBSegmentPackedFile* segment = OpenNew("write.dat");
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(kKey, &record));
    EXPECT_TRUE(segment->TestForRecord(kKey)) << "a record being created counts as present";
    cIKWPersistDBRecord* reader = nullptr;
    EXPECT_FALSE(segment->OpenRecord(kKey, &reader, kKWPersistOpenModeRead));
    EXPECT_FALSE(segment->DeleteRecord(kKey));
    ASSERT_TRUE(record->SeekAbsolute(100));
    const uint8 tail[4] = {1, 2, 3, 4};
    ASSERT_TRUE(record->SetFieldVoid(tail, 4));
    EXPECT_EQ(104u, segment->GetRecordSize(kKey));
    ASSERT_TRUE(segment->CloseRecord(&record));
    std::vector<uint8> expected(104, 0);
    std::copy(tail, tail + 4, expected.begin() + 100);
    EXPECT_EQ(expected, ReadWholeRecord(segment, kKey));

    // Typed fields through the serial face, then aborted: the old bytes stay.
    ASSERT_TRUE(segment->OpenRecord(kKey, &record, kKWPersistOpenModeRead | kKWPersistOpenModeWrite));
    cIKWPersistDBSerialRecord* serial = nullptr;
    ASSERT_TRUE(record->QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)));
    EXPECT_EQ(104u, record->GetSize());
    ASSERT_TRUE(serial->SetFieldUint32(0xDEADBEEF));
    serial->Release();
    ASSERT_TRUE(segment->AbortRecord(&record));
    EXPECT_EQ(expected, ReadWholeRecord(segment, kKey));

    // Committed, the field is little-endian.
    ASSERT_TRUE(segment->OpenRecord(kKey, &record, kKWPersistOpenModeWrite));
    ASSERT_TRUE(record->QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)));
    ASSERT_TRUE(serial->SetFieldUint32(0xDEADBEEF));
    serial->Release();
    // While it is open for writing its stored bytes are stale: a read of the key is refused.
    std::vector<uint8> stale(104, 0xAA);
    uint32 got = uint32(stale.size());
    EXPECT_EQ(kJNInvalidSize, segment->ReadRecord(kKey, stale.data(), got));
    EXPECT_EQ(0u, got);
    EXPECT_FALSE(segment->OpenRecord(kKey, &reader, kKWPersistOpenModeRead));
    EXPECT_TRUE(record->Close());
    EXPECT_FALSE(record->Close()) << "a record closes once";
    record->Release();
    std::vector<uint8> bytes = ReadWholeRecord(segment, kKey);
    ASSERT_EQ(104u, bytes.size());
    EXPECT_EQ(0xDEADBEEFu, load_le32(bytes.data()));

    // A zero-length record written through a record survives a reopen.
    ASSERT_TRUE(segment->CreateNewRecord({3, 3, 3}, &record));
    ASSERT_TRUE(segment->CloseRecord(&record));
    ASSERT_TRUE(segment->Close());
    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_EQ(0u, segment->GetRecordSize({3, 3, 3}));
    EXPECT_EQ(2u, segment->GetRecordCount(nullptr));
}

TEST_F(PackedFileSegmentTest, ClosingTheSegmentCommitsTheRecordsStillOpen) {
    cKWDBSegmentPackedFile* segment = OpenNew("open at close.dat");
    const std::vector<uint8> old = PatternBytes(64, 4);
    ASSERT_TRUE(segment->WriteRecord({2, 2, 2}, old.data(), uint32(old.size())));
    cIKWPersistDBRecord* created = nullptr;
    cIKWPersistDBRecord* rewritten = nullptr;
    cIKWPersistDBRecord* reader = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(kKey, &created));
    ASSERT_TRUE(segment->OpenRecord({2, 2, 2}, &rewritten, kKWPersistOpenModeWrite));
    ASSERT_TRUE(segment->WriteRecord({4, 4, 4}, old.data(), 8));
    ASSERT_TRUE(segment->OpenRecord({4, 4, 4}, &reader, kKWPersistOpenModeRead));
    const uint8 bytes[3] = {5, 6, 7};
    ASSERT_TRUE(created->SetFieldVoid(bytes, 3));
    ASSERT_TRUE(rewritten->SeekAbsolute(60));
    ASSERT_TRUE(rewritten->SetFieldVoid(bytes, 3));

    EXPECT_TRUE(segment->Close());
    for (const cKWPersistResourceKey& key : {kKey, cKWPersistResourceKey(2, 2, 2), cKWPersistResourceKey(4, 4, 4)})
        EXPECT_FALSE(segment->IsRecordOpen(key));
    // The callers' references outlive the segment's close; the records are finished already.
    for (cIKWPersistDBRecord* record : {created, rewritten, reader}) {
        EXPECT_FALSE(record->Close());
        record->Release();
    }

    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_EQ(std::vector<uint8>(bytes, bytes + 3), ReadWholeRecord(segment, kKey));
    std::vector<uint8> expected = old;
    std::copy(bytes, bytes + 3, expected.begin() + 60);
    EXPECT_EQ(expected, ReadWholeRecord(segment, {2, 2, 2}));
}

TEST_F(PackedFileSegmentTest, LargeWriteRecordsSpillToATemporaryFile) {
    cKWDBSegmentPackedFile* segment = OpenNew("spill.dat");
    segment->EnableCompressionForAllRecords(false);
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(kKey, &record));
    auto* writer = static_cast<cKWDBWriteRecordPackedFile*>(AsPacked(record));
    const std::vector<uint8> bytes = PatternBytes(1999999, 6);
    ASSERT_TRUE(record->SetFieldVoid(bytes.data(), 1999999));
    EXPECT_FALSE(writer->IsSpilled());
    const uint8 last = 0x5A;
    ASSERT_TRUE(record->SetFieldVoid(&last, 1));
    EXPECT_TRUE(writer->IsSpilled());
    EXPECT_EQ(2000000u, record->GetSize());
    EXPECT_EQ(1u, folder.TempFileCount());
    ASSERT_TRUE(segment->CloseRecord(&record));
    EXPECT_EQ(0u, folder.TempFileCount()) << "the temporary file goes at close";
    std::vector<uint8> expected = bytes;
    expected.push_back(last);
    EXPECT_EQ(expected, ReadWholeRecord(segment, kKey));

    // Opening an existing record of 3,000,000 bytes for writing spills at once; aborting removes it.
    std::vector<uint8> big = PatternBytes(3000000, 7);
    ASSERT_TRUE(segment->WriteRecord({4, 4, 4}, big.data(), 3000000));
    ASSERT_TRUE(segment->OpenRecord({4, 4, 4}, &record, kKWPersistOpenModeWrite));
    EXPECT_TRUE(static_cast<cKWDBWriteRecordPackedFile*>(AsPacked(record))->IsSpilled());
    EXPECT_EQ(3000000u, record->GetSize());
    ASSERT_TRUE(record->SeekAbsolute(2999990));
    uint8 end[10];
    ASSERT_TRUE(record->GetFieldVoid(end, 10));
    EXPECT_EQ(0, std::memcmp(end, big.data() + 2999990, 10));
    ASSERT_TRUE(segment->AbortRecord(&record));
    EXPECT_EQ(0u, folder.TempFileCount());
}

// A write that starts inside a record held in memory and carries it past the memory limit spills
// it part way: what lay before the write stays, the new bytes land where the write began.
TEST_F(PackedFileSegmentTest, AWriteAcrossTheMemoryLimitSpillsAndKeepsTheBytesBeforeIt) {
    cKWDBSegmentPackedFile* segment = OpenNew("spill_across.dat");
    segment->EnableCompressionForAllRecords(false);
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(kKey, &record));
    auto* writer = static_cast<cKWDBWriteRecordPackedFile*>(AsPacked(record));
    std::vector<uint8> expected = PatternBytes(1999990, 3);
    ASSERT_TRUE(record->SetFieldVoid(expected.data(), uint32(expected.size())));
    EXPECT_FALSE(writer->IsSpilled());

    const std::vector<uint8> tail = PatternBytes(20, 11);
    ASSERT_TRUE(record->SeekAbsolute(1999985));
    ASSERT_TRUE(record->SetFieldVoid(tail.data(), uint32(tail.size())));
    EXPECT_TRUE(writer->IsSpilled());
    EXPECT_EQ(2000005u, record->GetSize());
    EXPECT_EQ(2000005u, record->GetPosition());
    ASSERT_TRUE(segment->CloseRecord(&record));
    EXPECT_EQ(0u, folder.TempFileCount());

    expected.resize(1999985);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(expected, ReadWholeRecord(segment, kKey));
}

// A record spilled to its temporary file seeks back and forth from where it is as one in memory
// does, and is committed compressed from the file's bytes.
TEST_F(PackedFileSegmentTest, ASpilledWriteRecordSeeksRelativeAndIsCommittedCompressed) {
    cKWDBSegmentPackedFile* segment = OpenNew("spilled_seek.dat");
    segment->EnableCompressionForAllRecords(true);
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(kKey, &record));
    auto* writer = static_cast<cKWDBWriteRecordPackedFile*>(AsPacked(record));
    std::vector<uint8> expected = CompressibleBytes(2000100, 9);
    ASSERT_TRUE(record->SetFieldVoid(expected.data(), uint32(expected.size())));
    ASSERT_TRUE(writer->IsSpilled());
    ASSERT_EQ(2000100u, record->GetPosition());

    ASSERT_TRUE(record->SeekRelative(-100));
    const uint8 patch[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_TRUE(record->SetFieldVoid(patch, 4));
    std::copy(patch, patch + 4, expected.begin() + 2000000);
    ASSERT_TRUE(record->SeekRelative(-2000004));
    EXPECT_EQ(0u, record->GetPosition());
    EXPECT_FALSE(record->SeekRelative(-1)) << "before the start";
    EXPECT_EQ(0u, record->GetPosition());
    ASSERT_TRUE(record->SeekRelative(1999998));
    uint8 around[8] = {};
    ASSERT_TRUE(record->GetFieldVoid(around, 8));
    EXPECT_EQ(0, std::memcmp(around, expected.data() + 1999998, 8));
    EXPECT_EQ(2000100u, record->GetSize()) << "seeking changes no size";

    ASSERT_TRUE(segment->CloseRecord(&record));
    EXPECT_EQ(0u, folder.TempFileCount());
    EXPECT_TRUE(segment->GetRecordCompressed(kKey));
    EXPECT_EQ(expected, ReadWholeRecord(segment, kKey));
}

TEST_F(PackedFileSegmentTest, AFailedLoadIsReportedNotCommittedAsZeros) {
    cKWDBSegmentPackedFile* segment = OpenNew("short.dat");
    segment->EnableCompressionForAllRecords(false);
    const std::vector<uint8> bytes = PatternBytes(5000, 8);
    ASSERT_TRUE(segment->WriteRecord(kKey, bytes.data(), 5000));
    ASSERT_TRUE(segment->Flush());
    // Someone cuts the file behind the segment's back.
    std::filesystem::resize_file(folder / "short.dat", 200);
    cIKWPersistDBRecord* record = nullptr;
    EXPECT_FALSE(segment->OpenRecord(kKey, &record, kKWPersistOpenModeWrite));
    EXPECT_EQ(nullptr, record);
    std::vector<uint8> buffer(5000);
    uint32 size = 5000;
    EXPECT_EQ(kJNInvalidSize, segment->ReadRecord(kKey, buffer.data(), size));
    EXPECT_EQ(0u, size);
}

TEST_F(PackedFileSegmentTest, KeyListsCountsAndCompressionSettings) {
    cKWDBSegmentPackedFile* segment = OpenNew("keys.dat");
    segment->EnableCompressionForAllRecords(false);
    segment->EnableCompressionByGroup(0x20, true);
    const std::vector<uint8> text = CompressibleBytes(400, 9);
    ASSERT_TRUE(segment->WriteRecord({0x6534284A, 0x10, 1}, text.data(), 400));
    ASSERT_TRUE(segment->WriteRecord({0x6534284A, 0x20, 2}, text.data(), 400));
    ASSERT_TRUE(segment->WriteRecord({0x7777, 0x10, 3}, text.data(), 400));
    EXPECT_FALSE(segment->GetRecordCompressed({0x6534284A, 0x10, 1}));
    EXPECT_TRUE(segment->GetRecordCompressed({0x6534284A, 0x20, 2}));
    ASSERT_TRUE(segment->Flush());

    EXPECT_EQ(3u, segment->GetRecordCount(nullptr)) << "the compressed set record is not counted";
    EXPECT_EQ(3u, segment->GetResourceKeyList(nullptr, nullptr));
    cVXResFilterFixedGroupAndTypeId filter(0x6534284A, 0x10);
    EXPECT_EQ(1u, segment->GetRecordCount(&filter));
    // Every index entry counts, the compressed set record's too.
    EXPECT_EQ(3u, segment->GetUsedTypeCount()) << "counted on demand";
    segment->EnableUsedTypeAndGroupCounting(true);
    EXPECT_EQ(3u, segment->GetUsedTypeCount());
    EXPECT_EQ(3u, segment->GetUsedGroupCount());
    ASSERT_TRUE(segment->DeleteRecord({0x7777, 0x10, 3}));
    EXPECT_EQ(2u, segment->GetUsedTypeCount()) << "the count follows deletions";

    // A compressed block written raw and marked reads back as its bytes.
    cKWDBSegmentPackedFile* other = OpenNew("other.dat");
    std::vector<uint8> block(segment->GetRecordSizeRaw({0x6534284A, 0x20, 2}));
    uint32 size = uint32(block.size());
    ASSERT_EQ(size, segment->ReadRecordRaw({0x6534284A, 0x20, 2}, block.data(), size));
    ASSERT_TRUE(other->WriteRecordRaw(kKey, block.data(), size));
    ASSERT_TRUE(other->SetRecordCompressed(kKey, true, 400));
    EXPECT_EQ(text, ReadWholeRecord(other, kKey));
}

TEST_F(PackedFileSegmentTest, CopyingAndMovingRecordsBetweenSegments) {
    cKWDBSegmentPackedFile* source = OpenNew("source.dat");
    const std::vector<uint8> text = CompressibleBytes(3000, 10);
    const std::vector<uint8> noise = PatternBytes(3000, 11);
    for (uint32 i = 0; i < 20; ++i)
        ASSERT_TRUE(source->WriteRecord({5, i % 2, i}, i % 3 ? text.data() : noise.data(), 1000 + i));
    ASSERT_TRUE(source->Flush());

    cKWDBSegmentPackedFile* target = OpenNew("target.dat");
    target->EnableCompressionForAllRecords(false);
    EXPECT_EQ(20u, source->CopyDatabaseRecords(target, nullptr, false, true));
    for (uint32 i = 0; i < 20; ++i) {
        EXPECT_EQ(ReadWholeRecord(source, {5, i % 2, i}), ReadWholeRecord(target, {5, i % 2, i}));
        EXPECT_EQ(source->GetRecordCompressed({5, i % 2, i}), target->GetRecordCompressed({5, i % 2, i}))
            << "compressed records travel as stored";
    }

    // Moving the records of group 1 into a file at a path.
    cVXResFilterFixedGroupAndTypeId odd(5, 1);
    const cJNString path((folder / "moved.dat").c_str());
    EXPECT_EQ(10u, source->CopyDatabaseRecords(path, &odd, false, false));
    EXPECT_EQ(10u, source->GetRecordCount(nullptr));
    cKWDBSegmentPackedFile* moved = OpenNew("moved.dat", false);
    EXPECT_EQ(10u, moved->GetRecordCount(nullptr));
    EXPECT_EQ(ReadWholeRecord(target, {5, 1, 3}), ReadWholeRecord(moved, {5, 1, 3}));

    // And back from the other segment.
    cKWDBSegmentPackedFile* back = OpenNew("back.dat");
    EXPECT_EQ(10u, back->CopyDatabaseRecords(moved, nullptr, true, true));
    EXPECT_EQ(ReadWholeRecord(target, {5, 1, 7}), ReadWholeRecord(back, {5, 1, 7}));
    EXPECT_EQ(kJNInvalidSize,
              back->CopyDatabaseRecords(cJNString((folder / "none/x.dat").c_str()), nullptr, true, true));

    // One record moved on, out of the other segment into this one.
    const std::vector<uint8> kept = ReadWholeRecord(back, {5, 1, 3});
    ASSERT_FALSE(kept.empty());
    cKWDBSegmentPackedFile* one = OpenNew("one.dat");
    EXPECT_TRUE(one->CopyDatabaseRecord(back, {5, 1, 3}, true, false));
    EXPECT_EQ(ReadWholeRecord(one, {5, 1, 3}), kept);
    EXPECT_TRUE(ReadWholeRecord(back, {5, 1, 3}).empty()) << "the record moved stayed";
}

// Two segments copying to each other at once take their locks in one order, the lower address
// first: a copy from the higher segment out of the lower waits for the lower one's lock without
// holding its own, so that a copy the other way round can take both.
TEST_F(PackedFileSegmentTest, ACopyBetweenTwoSegmentsWaitsForTheirLocksInOneOrder) {
    cKWDBSegmentPackedFile* a = OpenNew("a.dat");
    cKWDBSegmentPackedFile* b = OpenNew("b.dat");
    cIKWPersistDBSegment* const faceA = a;
    cIKWPersistDBSegment* const faceB = b;
    const bool aLow = std::less<const void*>()(faceA, faceB);
    cKWDBSegmentPackedFile* const low = aLow ? a : b;
    cKWDBSegmentPackedFile* const high = aLow ? b : a;
    ASSERT_TRUE(low->Lock());
    std::atomic<bool> copied{false}, highTaken{false};
    std::thread copier([&] {
        high->CopyDatabaseRecords(low, nullptr, true, true);
        copied = true;
    });
    // However far the copy has got (not started, or waiting for the lower segment), another thread
    // takes the higher segment's lock at once; the copy that took it first held one half of a
    // deadlock.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread other([&] {
        high->Lock();
        highTaken = true;
        high->Unlock();
    });
    for (int i = 0; i < 200 && !highTaken; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(highTaken) << "the copy holds the higher segment while it waits for the lower";
    EXPECT_FALSE(copied);
    low->Unlock();
    copier.join();
    other.join();
    EXPECT_TRUE(copied);
}

// A thread that found the segment (through the resource manager, say) may be reading from it while
// its owner closes it: the close waits for the operation under way, which still reads the open
// file, and later reads fail as on any closed segment.
TEST_F(PackedFileSegmentTest, ClosingWaitsForAnOperationUnderWayOnAnotherThread) {
    {
        cKWDBSegmentPackedFile* writer = OpenNew("shared.dat");
        ASSERT_TRUE(writer->WriteRecord(kKey, "abcd", 4));
        ASSERT_TRUE(writer->Close());
    }
    cKWDBSegmentPackedFile* segment = Make("shared.dat");
    ASSERT_TRUE(segment->Open(true, false));
    std::atomic<bool> inside{false}, goOn{false}, closed{false};
    uint32 readUnderWay = 0;
    std::thread reader([&] {
        // As an operation of the segment does: its lock for the whole of its work.
        segment->Lock();
        inside = true;
        while (!goOn.load())
            std::this_thread::yield();
        char bytes[4] = {};
        uint32 size = sizeof bytes;
        readUnderWay = segment->ReadRecord(kKey, bytes, size);
        segment->Unlock();
    });
    while (!inside.load())
        std::this_thread::yield();
    std::thread owner([&] {
        EXPECT_TRUE(segment->Close());
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(closed.load()) << "closed under an operation under way";
    goOn = true;
    reader.join();
    owner.join();
    EXPECT_EQ(readUnderWay, 4u);
    char bytes[4] = {};
    uint32 size = sizeof bytes;
    EXPECT_EQ(segment->ReadRecord(kKey, bytes, size), kJNInvalidSize);
    EXPECT_FALSE(segment->TestForRecord(kKey));
}

// The key listing is an operation of the segment too: a close on another thread waits until the
// listing under way has walked the index, which it did not, so the close freed the index under it.
TEST_F(PackedFileSegmentTest, ClosingWaitsForAKeyListingUnderWay) {
    {
        cKWDBSegmentPackedFile* writer = OpenNew("listed.dat");
        for (uint32 i = 0; i < 3; ++i)
            ASSERT_TRUE(writer->WriteRecord(cKWPersistResourceKey(1, 2, i), "abcd", 4));
        ASSERT_TRUE(writer->Close());
    }
    cKWDBSegmentPackedFile* segment = Make("listed.dat");
    ASSERT_TRUE(segment->Open(true, false));
    std::atomic<bool> closed{false};
    std::thread owner;
    // Asked of each key as the listing walks: on the first, the owner closes the segment.
    struct CloseOnFirstKey final : cIKWPersistResourceKeyFilter {
        std::function<void()> first;
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 1; }
        uint32 Release() override { return 1; }
        bool IsKeyIncluded(const cKWPersistResourceKey&) override {
            if (first)
                std::exchange(first, nullptr)();
            return true;
        }
    } filter;
    bool closedDuringWalk = true;
    filter.first = [&] {
        owner = std::thread([&] {
            EXPECT_TRUE(segment->Close());
            closed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        closedDuringWalk = closed.load();
    };
    EXPECT_EQ(segment->GetResourceKeyList(nullptr, &filter), 3u);
    owner.join();
    EXPECT_FALSE(closedDuringWalk) << "closed under a key listing under way";
    EXPECT_EQ(segment->GetResourceKeyList(nullptr, nullptr), 0u) << "a closed segment lists no key";
}

// A flush writes the open file: on another thread it waits for a close under way (here the owner
// holds the lock through the close), then finds nothing to write, where it wrote the file the close
// was taking away.
TEST_F(PackedFileSegmentTest, AFlushOnAnotherThreadWaitsForACloseUnderWay) {
    cKWDBSegmentPackedFile* segment = OpenNew("flushed.dat");
    ASSERT_TRUE(segment->WriteRecord(kKey, "abcd", 4));
    std::atomic<bool> locked{false}, flushed{false};
    bool flushedDuringClose = true;
    std::thread owner([&] {
        segment->Lock();
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        flushedDuringClose = flushed.load();
        EXPECT_TRUE(segment->Close());
        segment->Unlock();
    });
    while (!locked.load())
        std::this_thread::yield();
    std::thread flusher([&] {
        EXPECT_TRUE(segment->Flush()) << "a closed segment has nothing to flush";
        flushed = true;
    });
    owner.join();
    flusher.join();
    EXPECT_FALSE(flushedDuringClose) << "flushed while the segment was being closed";
}

// A record opened before its segment closes may still be asked on another thread (one opened
// through the resource manager, say): a close under way finishes first, and the operation that
// waited for it finds the record closed. The records' operations took no lock, so a close on
// another thread freed their bytes (the memory block, the buffer being written) under a read.
TEST_F(PackedFileSegmentTest, ARecordAskedOnAnotherThreadWaitsForACloseUnderWay) {
    {
        cKWDBSegmentPackedFile* writer = OpenNew("turns.dat");
        const std::vector<uint8> small = PatternBytes(100, 4), large = PatternBytes(2000, 5);
        ASSERT_TRUE(writer->WriteRecord({1, 1, 1}, small.data(), uint32(small.size())));
        ASSERT_TRUE(writer->WriteRecord({1, 1, 2}, large.data(), uint32(large.size())));
        ASSERT_TRUE(writer->Close());
    }
    const struct {
        const char* name;
        cKWPersistResourceKey key;
        uint32 mode;
        cKWDBRecordPackedFile::Kind kind;
    } cases[] = {
        {"in memory", {1, 1, 1}, kKWPersistOpenModeRead, cKWDBRecordPackedFile::kMemory},
        {"read from the file", {1, 1, 2}, kKWPersistOpenModeRead, cKWDBRecordPackedFile::kReadThrough},
        {"being written", {1, 1, 1}, kKWPersistOpenModeWrite, cKWDBRecordPackedFile::kWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cKWDBSegmentPackedFile* segment = Make("turns.dat");
        ASSERT_TRUE(segment->Open(true, c.mode == kKWPersistOpenModeWrite));
        cIKWPersistDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord(c.key, &record, c.mode));
        cKWDBRecordPackedFile* packed = AsPacked(record);
        ASSERT_EQ(packed->GetKind(), c.kind);
        // The owner's close, under way: it holds the segment's lock until it is done.
        segment->Lock();
        std::atomic<bool> done{false};
        bool read = true;
        std::thread other([&] {
            uint8 bytes[4];
            read = packed->GetFieldVoid(bytes, 4);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(done.load()) << "read under the close";
        EXPECT_TRUE(segment->Close());
        segment->Unlock();
        other.join();
        EXPECT_FALSE(read) << "a closed record reads nothing";
        record->Release();
    }
}

// A segment's close takes and drops references to the records still open on its own thread, while
// their holders may take and drop theirs on another: a record's count stays right with changes on
// two threads at once. (A plain number lost one of two changes made at once: the record was
// freed while still held, or never.)
TEST_F(PackedFileSegmentTest, ARecordsReferencesCountRightOnTwoThreadsAtOnce) {
    {
        cKWDBSegmentPackedFile* writer = OpenNew("counts.dat");
        const std::vector<uint8> bytes = PatternBytes(100, 4);
        ASSERT_TRUE(writer->WriteRecord(kKey, bytes.data(), uint32(bytes.size())));
        ASSERT_TRUE(writer->Close());
    }
    cKWDBSegmentPackedFile* segment = OpenNew("counts.dat", false);
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(kKey, &record, kKWPersistOpenModeRead));
    // So many references held that a count gone wrong frees nothing while the test runs.
    constexpr uint32 kHeld = 1u << 20;
    for (uint32 i = 0; i < kHeld; ++i)
        record->AddRef();
    const auto count = [&] {
        const uint32 now = record->AddRef() - 1;
        record->Release();
        return now;
    };
    // Sets a count gone wrong back to the references really held, so that the record is freed once.
    const auto repair = [&](uint32 now, uint32 held) {
        for (; now < held; ++now)
            record->AddRef();
        for (; now > held; --now)
            record->Release();
    };
    std::atomic<bool> go{false};
    const auto churn = [&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 1000000; ++i) {
            record->AddRef();
            record->Release();
        }
    };
    // The holder's references on two threads; then the holder's beside the segment's close.
    const uint32 held = count();
    std::thread other(churn);
    go = true;
    churn();
    other.join();
    const uint32 afterTwo = count();
    EXPECT_EQ(afterTwo, held) << "references taken and dropped on two threads";
    repair(afterTwo, held);
    go = false;
    std::thread holder(churn);
    go = true;
    EXPECT_TRUE(segment->Close());
    holder.join();
    const uint32 afterClose = count();
    EXPECT_EQ(afterClose, held - 1) << "the close dropped the open records' reference, and only that";
    repair(afterClose, held - 1);
    for (uint32 i = 0; i < kHeld; ++i)
        record->Release();
    record->Release();
}

TEST_F(PackedFileSegmentTest, ImportAndExportFiles) {
    cKWDBSegmentPackedFile* segment = OpenNew("files.dat");
    const std::vector<uint8> text = CompressibleBytes(40000, 12);
    WriteFileBytes(folder / "in.bin", text);
    ASSERT_TRUE(segment->DoWriteRecord(kKey, cJNString((folder / "in.bin").c_str())));
    EXPECT_TRUE(segment->GetRecordCompressed(kKey));
    WriteFileBytes(folder / "empty.bin", {});
    EXPECT_FALSE(segment->DoWriteRecord(kKey, cJNString((folder / "empty.bin").c_str())));
    EXPECT_EQ(text, ReadWholeRecord(segment, kKey)) << "a failed import keeps the old record";

    ASSERT_TRUE(segment->DoReadRecord(kKey, cJNString((folder / "out/sub/record.bin").c_str())));
    EXPECT_EQ(text, ReadFileBytes(folder / "out/sub/record.bin"));
    EXPECT_FALSE(segment->DoReadRecord({9, 9, 9}, cJNString((folder / "out/none.bin").c_str())));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/none.bin"));
}

// A packed file compacted into a new one, and a record exported over a file, keep the permissions
// the user gave the file they replace (the new file beside it is made for the user alone).
TEST_F(PackedFileSegmentTest, FilesRewrittenWholeKeepTheirPermissions) {
    namespace fs = std::filesystem;
    cKWDBSegmentPackedFile* segment = OpenNew("shared.dat");
    segment->EnableCompressionForAllRecords(false);
    const std::vector<uint8> bytes = PatternBytes(4000, 13);
    ASSERT_TRUE(segment->WriteRecord(kKey, const_cast<uint8*>(bytes.data()), uint32(bytes.size())));
    ASSERT_TRUE(segment->WriteRecord({7, 7, 7}, const_cast<uint8*>(bytes.data()), 100));
    ASSERT_TRUE(segment->Flush());
    const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read;
    fs::permissions(folder / "shared.dat", shared);
    ASSERT_TRUE(segment->DeleteRecord(kKey));
    ASSERT_TRUE(segment->Flush());
    ASSERT_TRUE(segment->CompactDatabase());
    EXPECT_EQ(fs::status(folder / "shared.dat").permissions(), shared) << "compacted";
    EXPECT_EQ(ReadWholeRecord(segment, {7, 7, 7}), std::vector<uint8>(bytes.begin(), bytes.begin() + 100));

    WriteFileBytes(folder / "export.bin", {1, 2, 3});
    fs::permissions(folder / "export.bin", shared);
    ASSERT_TRUE(segment->DoReadRecord({7, 7, 7}, cJNString((folder / "export.bin").c_str())));
    EXPECT_EQ(fs::status(folder / "export.bin").permissions(), shared) << "exported";
    EXPECT_EQ(ReadFileBytes(folder / "export.bin").size(), 100u);
}

TEST_F(PackedFileSegmentTest, CompactionOfACompactDatabaseSucceedsInEveryState) {
    cKWDBSegmentPackedFile* writer = OpenNew("compact.dat");
    writer->EnableCompressionForAllRecords(false);
    const std::vector<uint8> bytes = PatternBytes(200, 4);
    ASSERT_TRUE(writer->WriteRecord({1, 1, 1}, bytes.data(), 200));
    ASSERT_TRUE(writer->WriteRecord({1, 1, 2}, bytes.data(), 200));
    ASSERT_TRUE(writer->Close());
    const std::vector<uint8> compactFile = ReadFileBytes(folder / "compact.dat");

    // Nothing to compact: true read-only, and true with a record open; the file is not touched.
    cKWDBSegmentPackedFile* reader = OpenNew("compact.dat", false);
    EXPECT_TRUE(reader->CompactDatabase());
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(reader->OpenRecord({1, 1, 1}, &record, kKWPersistOpenModeRead));
    EXPECT_TRUE(reader->CompactDatabase());
    EXPECT_TRUE(reader->CloseRecord(&record));
    ASSERT_TRUE(reader->Close());
    EXPECT_FALSE(reader->CompactDatabase()) << "a closed segment";
    EXPECT_EQ(compactFile, ReadFileBytes(folder / "compact.dat"));

    // A hole: now read-only and an open record refuse, and a writable segment compacts.
    cKWDBSegmentPackedFile* holed = OpenNew("holed.dat");
    holed->EnableCompressionForAllRecords(false);
    holed->SetHoleUseFlags(0);
    ASSERT_TRUE(holed->WriteRecord({1, 1, 1}, bytes.data(), 200));
    ASSERT_TRUE(holed->WriteRecord({1, 1, 2}, bytes.data(), 200));
    ASSERT_TRUE(holed->Close());
    ASSERT_TRUE(holed->Open(true, true));
    ASSERT_TRUE(holed->DeleteRecord({1, 1, 1}));
    ASSERT_TRUE(holed->Close());
    ASSERT_TRUE(holed->Open(true, false));
    EXPECT_FALSE(holed->CompactDatabase()) << "read-only with a hole";
    ASSERT_TRUE(holed->Close());
    ASSERT_TRUE(holed->Open(true, true));
    ASSERT_TRUE(holed->OpenRecord({1, 1, 2}, &record, kKWPersistOpenModeRead));
    EXPECT_FALSE(holed->CompactDatabase()) << "a record open with a hole";
    EXPECT_TRUE(holed->CloseRecord(&record));
    EXPECT_TRUE(holed->CompactDatabase());
    EXPECT_EQ(bytes, ReadWholeRecord(holed, {1, 1, 2}));
}

namespace {
uint32 gSegmentClock = 0;
uint32 SegmentClock() { return gSegmentClock; }
struct SegmentClockScope {
    SegmentClockScope() { cKWDBPFStore::SetClock(&SegmentClock); }
    ~SegmentClockScope() { cKWDBPFStore::SetClock(nullptr); }
};
} // namespace

TEST_F(PackedFileSegmentTest, UserVersionsTimesAndRawSizes) {
    gSegmentClock = 1000;
    const SegmentClockScope clock;
    cKWDBSegmentPackedFile* segment = Make("versions.dat");
    uint32 created = 1, modified = 1;
    EXPECT_FALSE(segment->GetModificationTime(created, modified)) << "closed";
    uint32 major = 9, minor = 9;
    segment->GetNextUserVersion(major, minor);
    EXPECT_EQ(0u, major);
    EXPECT_EQ(0u, minor);
    ASSERT_TRUE(segment->SetNextUserVersion(3, 7));
    ASSERT_TRUE(segment->Open(true, true));
    // A new file's header takes the next user version and the time of its making.
    ASSERT_TRUE(segment->GetCurrentUserVersion(major, minor));
    EXPECT_EQ(3u, major);
    EXPECT_EQ(7u, minor);
    ASSERT_TRUE(segment->GetModificationTime(created, modified));
    EXPECT_EQ(1000u, created);
    EXPECT_EQ(1000u, modified);

    segment->EnableCompressionForAllRecords(true);
    const std::vector<uint8> packed = CompressibleBytes(400, 3);
    const std::vector<uint8> plain = PatternBytes(40, 2);
    ASSERT_TRUE(segment->WriteRecord({5, 5, 1}, packed.data(), 400));
    ASSERT_TRUE(segment->WriteRecord({5, 5, 2}, plain.data(), 40));
    ASSERT_TRUE(segment->GetRecordCompressed({5, 5, 1}));
    ASSERT_FALSE(segment->GetRecordCompressed({5, 5, 2}));
    const uint32 stored = segment->GetRecordSizeRaw({5, 5, 1});
    EXPECT_LT(stored, 400u);
    EXPECT_EQ(stored, segment->GetCompressedRecordLength({5, 5, 1}));
    EXPECT_EQ(kJNInvalidSize, segment->GetCompressedRecordLength({5, 5, 2})) << "not compressed";
    EXPECT_EQ(kJNInvalidSize, segment->GetCompressedRecordLength({5, 5, 3})) << "absent";
    uint32 size = 77;
    EXPECT_EQ(400u, segment->ReadRecordRaw({5, 5, 1}, nullptr, size)) << "the uncompressed size";
    EXPECT_EQ(0u, size);
    size = 77;
    EXPECT_EQ(40u, segment->ReadRecordRaw({5, 5, 2}, nullptr, size));
    EXPECT_EQ(0u, size);
    std::vector<uint8> part(10);
    size = 10;
    EXPECT_EQ(10u, segment->ReadRecordRaw({5, 5, 2}, part.data(), size));
    EXPECT_EQ(std::vector<uint8>(plain.begin(), plain.begin() + 10), part);
    EXPECT_NE(kJNInvalidSize, segment->GetRecordPosition({5, 5, 2}));
    EXPECT_EQ(kJNInvalidSize, segment->GetRecordPosition({5, 5, 3}));

    // A later flush stores the next user version and the new time; the header in memory keeps
    // what was read at open until the file is opened again.
    gSegmentClock = 2000;
    ASSERT_TRUE(segment->SetNextUserVersion(4, 8));
    ASSERT_TRUE(segment->Flush());
    ASSERT_TRUE(segment->GetCurrentUserVersion(major, minor));
    EXPECT_EQ(3u, major);
    ASSERT_TRUE(segment->GetModificationTime(created, modified));
    EXPECT_EQ(1000u, modified);
    ASSERT_TRUE(segment->Close());
    const std::vector<uint8> file = ReadFileBytes(folder / "versions.dat");
    ASSERT_GE(file.size(), 96u);
    EXPECT_EQ(4u, file[12]);
    EXPECT_EQ(8u, file[16]);

    ASSERT_TRUE(segment->Open(true, false));
    ASSERT_TRUE(segment->GetCurrentUserVersion(major, minor));
    EXPECT_EQ(4u, major);
    EXPECT_EQ(8u, minor);
    ASSERT_TRUE(segment->GetModificationTime(created, modified));
    EXPECT_EQ(1000u, created);
    EXPECT_EQ(2000u, modified);
    EXPECT_EQ(stored, segment->GetCompressedRecordLength({5, 5, 1})) << "the compressed set read back";
    ASSERT_TRUE(segment->Close());
    EXPECT_EQ(kJNInvalidSize, segment->GetRecordSizeRaw({5, 5, 1})) << "closed";
    EXPECT_EQ(kJNInvalidSize, segment->GetRecordPosition({5, 5, 2})) << "closed";
    size = 10;
    EXPECT_EQ(kJNInvalidSize, segment->ReadRecordRaw({5, 5, 2}, part.data(), size)) << "closed";
    EXPECT_EQ(0u, size);
    EXPECT_FALSE(segment->ReadFileSpan(part.data(), 0, 4)) << "closed";
}

// A flush that the disk cuts short (the file cannot grow for the new index) is reported, and the
// records written before and after stay: a later flush or close, with the disk still full or with
// room again, writes them all into the index instead of an index emptied by the failed attempt.
TEST_F(PackedFileSegmentTest, AFlushCutShortByAFullDiskLosesNoRecordAtTheNextFlush) {
    const cKWPersistResourceKey kOld(0x10, 1, 1), kNew(0x10, 1, 2), kLater(0x10, 1, 3);
    const std::vector<uint8> old = PatternBytes(300, 1), added = PatternBytes(50, 2), later = PatternBytes(20, 3);
    for (const bool roomAgain : {false, true}) {
        SCOPED_TRACE(roomAgain ? "room again" : "disk still full");
        const std::string name = roomAgain ? "room.dat" : "full.dat";
        {
            cKWDBSegmentPackedFile* segment = OpenNew(name);
            segment->EnableCompressionForAllRecords(false);
            ASSERT_TRUE(segment->WriteRecord(kOld, old.data(), uint32(old.size())));
            ASSERT_TRUE(segment->Close());
        }
        cKWDBSegmentPackedFile* segment = OpenNew(name);
        segment->EnableCompressionForAllRecords(false);
        segment->SetHoleUseFlags(2);
        const uint64 size = std::filesystem::file_size(folder / name);
        {
            // Room for the new record's bytes, none for the index that grows with it.
            FileSizeLimit full(rlim_t(size + added.size()));
            ASSERT_TRUE(segment->WriteRecord(kNew, added.data(), uint32(added.size())));
            EXPECT_FALSE(segment->Flush()) << "the index could not be written";
            if (!roomAgain) {
                EXPECT_FALSE(segment->Close()) << "the index still cannot be written";
                segment->Shutdown();
            }
        }
        if (roomAgain) {
            ASSERT_TRUE(segment->WriteRecord(kLater, later.data(), uint32(later.size())));
            EXPECT_TRUE(segment->Flush());
            ASSERT_TRUE(segment->Close());
        }
        cKWDBSegmentPackedFile* reader = OpenNew(name, false);
        ASSERT_TRUE(reader->IsOpen());
        EXPECT_EQ(old, ReadWholeRecord(reader, kOld)) << "the record stored before the failed flush";
        if (roomAgain) {
            EXPECT_EQ(added, ReadWholeRecord(reader, kNew));
            EXPECT_EQ(later, ReadWholeRecord(reader, kLater));
        }
        reader->Close();
    }
}

// A record written through an open record, in memory or spilled to its temporary file, whose commit
// the disk cuts short: the close reports it, and the segment's close fails too, so that no caller
// takes a file without the record for a whole one.
TEST_F(PackedFileSegmentTest, ACommitTheDiskCutsShortIsReportedAtTheRecordAndTheSegment) {
    for (const uint32 size : {100000u, 2000100u}) {
        SCOPED_TRACE(size);
        const std::string name = "commit" + std::to_string(size) + ".dat";
        cKWDBSegmentPackedFile* segment = OpenNew(name);
        segment->EnableCompressionForAllRecords(false);
        const std::vector<uint8> kept = PatternBytes(50, 1);
        ASSERT_TRUE(segment->WriteRecord({1, 1, 1}, kept.data(), uint32(kept.size())));
        ASSERT_TRUE(segment->Flush());
        cIKWPersistDBRecord* record = nullptr;
        ASSERT_TRUE(segment->CreateNewRecord(kKey, &record));
        const std::vector<uint8> bytes = PatternBytes(size, 2);
        ASSERT_TRUE(record->SetFieldVoid(bytes.data(), size));
        bool closed = true;
        bool segmentClosed = true;
        {
            // The spilled bytes are there already; the packed file cannot take them.
            FileSizeLimit full(rlim_t(std::filesystem::file_size(folder / name) + size / 2));
            closed = segment->CloseRecord(record);
            segmentClosed = segment->Close();
        }
        record->Release();
        EXPECT_FALSE(closed && segmentClosed) << "a record that is not in the file was reported committed";
        cKWDBSegmentPackedFile* reader = OpenNew(name, false);
        ASSERT_TRUE(reader->IsOpen());
        EXPECT_EQ(kept, ReadWholeRecord(reader, {1, 1, 1}));
        const std::vector<uint8> back = ReadWholeRecord(reader, kKey);
        EXPECT_TRUE(back.empty() || back == bytes) << "a cut record is listed";
        reader->Close();
    }
}

// Records marked compressed that do not hold what the mark says (a caller's mistake, or another
// program's file): a listed size above or below the block's own, plain bytes marked compressed, and
// a mark for a key without a record. Reads fail plainly or give the block's bytes, never more than
// the listed size, also after the file is opened again.
TEST_F(PackedFileSegmentTest, RecordsMarkedCompressedAgainstTheirBytesReadPlainlyOrFail) {
    cKWDBSegmentPackedFile* source = OpenNew("source.dat");
    source->EnableCompressionForAllRecords(true);
    const std::vector<uint8> text = CompressibleBytes(4000, 5);
    ASSERT_TRUE(source->WriteRecord(kKey, text.data(), 4000));
    ASSERT_TRUE(source->GetRecordCompressed(kKey));
    std::vector<uint8> block(source->GetRecordSizeRaw(kKey));
    uint32 blockSize = uint32(block.size());
    ASSERT_EQ(blockSize, source->ReadRecordRaw(kKey, block.data(), blockSize));

    const cKWPersistResourceKey kLow(1, 1, 1), kHigh(1, 1, 2), kPlain(1, 1, 3), kNone(1, 1, 4);
    cKWDBSegmentPackedFile* marked = OpenNew("marked.dat");
    ASSERT_TRUE(marked->WriteRecordRaw(kLow, block.data(), blockSize));
    ASSERT_TRUE(marked->SetRecordCompressed(kLow, true, 1000));
    ASSERT_TRUE(marked->WriteRecordRaw(kHigh, block.data(), blockSize));
    ASSERT_TRUE(marked->SetRecordCompressed(kHigh, true, 9000));
    const std::vector<uint8> plain = PatternBytes(300, 6);
    ASSERT_TRUE(marked->WriteRecordRaw(kPlain, plain.data(), 300));
    ASSERT_TRUE(marked->SetRecordCompressed(kPlain, true, 300));
    marked->SetRecordCompressed(kNone, true, 50);
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "as written");
        if (reopened) {
            ASSERT_TRUE(marked->Close());
            ASSERT_TRUE(marked->Open(true, false));
        }
        for (const cKWPersistResourceKey& key : {kLow, kHigh, kPlain, kNone}) {
            SCOPED_TRACE(key.mInstance);
            const uint32 listed = marked->GetRecordSize(key);
            std::vector<uint8> bytes(listed == kJNInvalidSize ? 16 : listed + 16, 0xEE);
            uint32 size = uint32(bytes.size()) - 16;
            const uint32 read = marked->ReadRecord(key, bytes.data(), size);
            if (read != kJNInvalidSize) {
                ASSERT_LE(read, listed);
                ASSERT_LE(read, text.size()) << "bytes the block does not hold";
                EXPECT_EQ(std::vector<uint8>(bytes.begin(), bytes.begin() + read),
                          std::vector<uint8>(text.begin(), text.begin() + read));
            }
            EXPECT_EQ(std::vector<uint8>(bytes.end() - 16, bytes.end()), std::vector<uint8>(16, 0xEE))
                << "nothing past the buffer's size";
            cIKWPersistDBRecord* record = nullptr;
            if (marked->OpenRecord(key, &record, kKWPersistOpenModeRead)) {
                std::vector<uint8> all(record->GetSize());
                EXPECT_LE(all.size(), text.size()) << "bytes the block does not hold";
                all.resize(std::min(all.size(), text.size()));
                if (!all.empty() && record->GetFieldVoid(all.data(), uint32(all.size())))
                    EXPECT_EQ(all, std::vector<uint8>(text.begin(), text.begin() + all.size()));
                EXPECT_TRUE(marked->CloseRecord(&record));
            }
        }
        EXPECT_EQ(kJNInvalidSize, marked->GetRecordSize(kNone));
    }
}

TEST_F(PackedFileSegmentTest, AFileCutShortAtAnyByteIsRefusedAndLeftAsItIs) {
    // Records of every kind: compressed, plain read whole, plain read through, empty.
    {
        cKWDBSegmentPackedFile* writer = OpenNew("whole.dat");
        const std::vector<uint8> packed = CompressibleBytes(3000, 2), small = PatternBytes(200, 3),
                                 large = PatternBytes(900, 4);
        ASSERT_TRUE(writer->WriteRecord({1, 1, 1}, packed.data(), 3000));
        ASSERT_TRUE(writer->WriteRecord({1, 1, 2}, small.data(), 200));
        ASSERT_TRUE(writer->WriteRecord({1, 1, 3}, large.data(), 900));
        ASSERT_TRUE(writer->WriteRecord({1, 1, 4}, nullptr, 0));
        ASSERT_TRUE(writer->Close());
        ASSERT_TRUE(writer->Open(true, false));
        ASSERT_TRUE(writer->GetRecordCompressed({1, 1, 1}));
        ASSERT_TRUE(writer->Close());
    }
    const std::vector<uint8> whole = ReadFileBytes(folder / "whole.dat");
    // A save cut short by a full disk or an interrupted copy: neither a reader nor a writer takes
    // it for a database, and a writer does not start it afresh over the player's bytes.
    for (size_t cut = 4; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::vector<uint8> prefix(whole.begin(), whole.begin() + cut);
        WriteFileBytes(folder / "cut.dat", prefix);
        cKWDBSegmentPackedFile* segment = Make("cut.dat");
        for (const bool write : {false, true}) {
            EXPECT_FALSE(segment->Open(true, write)) << write;
            segment->Close();
        }
        EXPECT_EQ(prefix, ReadFileBytes(folder / "cut.dat"));
        segment->Shutdown();
        segment->Release();
        mSegments.pop_back();
    }
}

// Copying records within one file, from a writable segment to its own file by path, to itself or to
// another segment open over the same file, all of them or one: refused, where a move deleted every record it copied
// and a second store over the file wrote its copies into the space of records written since the
// last flush, so that the segment's next flush listed them holding other bytes.
TEST_F(PackedFileSegmentTest, CopyingWithinTheSegmentsOwnFileIsRefusedAndKeepsEveryRecord) {
    const cKWPersistResourceKey kA(0x10, 1, 1), kB(0x10, 1, 2), kC(0x10, 1, 3);
    const std::vector<uint8> a = PatternBytes(100, 1), b = PatternBytes(200, 2), c = PatternBytes(150, 3);
    enum class eOther { kPath, kItself, kAnotherSegment };
    for (const eOther target : {eOther::kPath, eOther::kItself, eOther::kAnotherSegment}) {
        for (const bool fromOther : {false, true}) {
            for (const bool keepSource : {true, false}) {
                SCOPED_TRACE(std::to_string(int(target)) + (fromOther ? " from" : " to") +
                             (keepSource ? ", copy" : ", move"));
                const std::string name = "self" + std::to_string(int(target)) + (fromOther ? "F" : "T") +
                                         (keepSource ? "C" : "M") + ".dat";
                cKWDBSegmentPackedFile* segment = OpenNew(name);
                segment->EnableCompressionForAllRecords(false);
                segment->SetHoleUseFlags(2);
                ASSERT_TRUE(segment->WriteRecord(kA, const_cast<uint8*>(a.data()), uint32(a.size())));
                ASSERT_TRUE(segment->WriteRecord(kB, const_cast<uint8*>(b.data()), uint32(b.size())));
                ASSERT_TRUE(segment->Flush());
                ASSERT_TRUE(segment->DeleteRecord(kB));
                ASSERT_TRUE(segment->Flush());
                // C takes B's freed space; the file on disk does not list it yet.
                ASSERT_TRUE(segment->WriteRecord(kC, const_cast<uint8*>(c.data()), uint32(c.size())));
                const cJNString path((folder / name).c_str());
                if (target == eOther::kPath) {
                    EXPECT_EQ(kJNInvalidSize,
                              segment->CopyDatabaseRecords(path, nullptr, fromOther, keepSource));
                } else if (target == eOther::kItself) {
                    EXPECT_EQ(0u, segment->CopyDatabaseRecords(segment, nullptr, fromOther, keepSource));
                    EXPECT_FALSE(segment->CopyDatabaseRecord(segment, kA, fromOther, keepSource));
                    EXPECT_FALSE(segment->CopyDatabaseRecord(segment, kC, fromOther, keepSource));
                } else {
                    cKWDBSegmentPackedFile* other = OpenNew(name, false);
                    EXPECT_EQ(0u, segment->CopyDatabaseRecords(other, nullptr, fromOther, keepSource));
                    EXPECT_FALSE(segment->CopyDatabaseRecord(other, kA, fromOther, keepSource));
                    EXPECT_FALSE(segment->CopyDatabaseRecord(other, kC, fromOther, keepSource));
                    other->Shutdown();
                }
                EXPECT_EQ(a, ReadWholeRecord(segment, kA));
                EXPECT_EQ(c, ReadWholeRecord(segment, kC));
                ASSERT_TRUE(segment->Close());
                cKWDBSegmentPackedFile* reader = OpenNew(name, false);
                ASSERT_TRUE(reader->IsOpen());
                EXPECT_EQ(a, ReadWholeRecord(reader, kA));
                EXPECT_EQ(c, ReadWholeRecord(reader, kC));
                EXPECT_TRUE(ReadWholeRecord(reader, kB).empty());
                reader->Close();
            }
        }
    }
}
