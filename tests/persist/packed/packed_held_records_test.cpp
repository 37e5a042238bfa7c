// A packed file written to while readers still hold its records, and records at the size limits:
// nothing a holder reads may change under it, and very large records round-trip whole.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "persist/dbpf_test_image.h"
#include "persist/packed/read_whole_record.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"

namespace {

class PackedHeldRecords : public testing::Test {
protected:
    void TearDown() override {
        for (cKWDBSegmentPackedFile* segment : mSegments) {
            segment->Shutdown();
            segment->Release();
        }
    }
    cKWDBSegmentPackedFile* Open(const std::string& name, bool write) {
        auto* segment = new cKWDBSegmentPackedFile();
        segment->AddRef();
        mSegments.push_back(segment);
        const cJNString path((folder / name).c_str());
        EXPECT_TRUE(segment->Init(1, &path, false));
        EXPECT_TRUE(segment->Open(true, write));
        return segment;
    }
    static std::vector<uint8> ReadThrough(cIKWPersistDBRecord* record) {
        std::vector<uint8> bytes(record->GetSize());
        EXPECT_TRUE(record->SeekAbsolute(0));
        if (!bytes.empty())
            EXPECT_TRUE(record->GetFieldVoid(bytes.data(), uint32(bytes.size())));
        return bytes;
    }

    PersistTestFolder folder;
    std::vector<cKWDBSegmentPackedFile*> mSegments;
};

} // namespace

// Every way of replacing or removing a record is refused while a reader holds it, whether it was
// read whole, is read through the file or was stored compressed, and the reader keeps its bytes.
TEST_F(PackedHeldRecords, NothingReplacesARecordAReaderHolds) {
    const cKWPersistResourceKey small(1, 2, 1), large(1, 2, 2), packed(1, 2, 3);
    const std::vector<uint8> smallBytes = PatternBytes(100, 1), largeBytes = PatternBytes(5000, 2),
                             packedBytes = CompressibleBytes(5000, 3), other = PatternBytes(700, 9);
    {
        cKWDBSegmentPackedFile* writer = Open("held.dat", true);
        writer->EnableCompressionForAllRecords(false);
        ASSERT_TRUE(writer->WriteRecord(small, smallBytes.data(), 100));
        ASSERT_TRUE(writer->WriteRecord(large, largeBytes.data(), 5000));
        writer->EnableCompressionForAllRecords(true);
        ASSERT_TRUE(writer->WriteRecord(packed, packedBytes.data(), 5000));
        ASSERT_TRUE(writer->GetRecordCompressed(packed));
        ASSERT_TRUE(writer->Close());
    }
    // A second file holding the same keys, to copy from.
    {
        cKWDBSegmentPackedFile* source = Open("source.dat", true);
        for (const cKWPersistResourceKey& key : {small, large, packed})
            ASSERT_TRUE(source->WriteRecord(key, other.data(), uint32(other.size())));
        ASSERT_TRUE(source->Close());
    }
    const std::string importPath = folder / "import.bin";
    std::ofstream(importPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));

    cKWDBSegmentPackedFile* segment = Open("held.dat", true);
    cKWDBSegmentPackedFile* source = Open("source.dat", false);
    for (const auto& [key, bytes] :
         {std::pair{small, smallBytes}, std::pair{large, largeBytes}, std::pair{packed, packedBytes}}) {
        SCOPED_TRACE(key.mInstance);
        cIKWPersistDBRecord* held = nullptr;
        ASSERT_TRUE(segment->OpenRecord(key, &held, 1));
        const cJNString import(importPath.c_str());

        EXPECT_FALSE(segment->WriteRecord(key, other.data(), uint32(other.size())));
        EXPECT_FALSE(segment->WriteRecordRaw(key, other.data(), uint32(other.size())));
        EXPECT_FALSE(segment->DoWriteRecord(key, import));
        EXPECT_FALSE(segment->DeleteRecord(key));
        cIKWPersistDBRecord* second = nullptr;
        EXPECT_FALSE(segment->CreateNewRecord(key, &second));
        EXPECT_FALSE(segment->OpenRecord(key, &second, 2));
        EXPECT_FALSE(segment->OpenRecord(key, &second, 3));
        // The other two keys are copied; the held one is not.
        EXPECT_EQ(2u, source->CopyDatabaseRecords(segment, nullptr, false, true));
        EXPECT_EQ(2u, segment->CopyDatabaseRecords(source, nullptr, true, true));
        // A batch stops before the held key: the records before it are written, none after.
        const cKWPersistResourceKey fresh(1, 2, 0x40), after(1, 2, 0x41);
        const cKWPersistResourceKey batch[] = {fresh, key, after};
        const void* batchData[] = {other.data(), other.data(), other.data()};
        const uint32 batchSizes[] = {700, 700, 700};
        EXPECT_FALSE(segment->WriteRecords(batch, batchData, batchSizes, 3));
        EXPECT_TRUE(segment->TestForRecord(fresh));
        EXPECT_FALSE(segment->TestForRecord(after));
        ASSERT_TRUE(segment->DeleteRecord(fresh));
        EXPECT_TRUE(segment->Flush());
        EXPECT_EQ(bytes, ReadThrough(held));
        EXPECT_EQ(bytes, ReadWholeRecord(segment, key));

        ASSERT_TRUE(segment->CloseRecord(held));
        held->Release();
        // Put the records back as they were for the next round.
        segment->EnableCompressionForAllRecords(false);
        ASSERT_TRUE(segment->WriteRecord(small, smallBytes.data(), 100));
        ASSERT_TRUE(segment->WriteRecord(large, largeBytes.data(), 5000));
        segment->EnableCompressionForAllRecords(true);
        ASSERT_TRUE(segment->WriteRecord(packed, packedBytes.data(), 5000));
    }
}

// A record of 100 MB is stored plain, read through the file, grown through a write record that
// works in a temporary file, and survives compaction; one of exactly 16,000,000 bytes is the
// largest compressed.
TEST_F(PackedHeldRecords, HugeRecordsRoundTripThroughWritesAndCompaction) {
    const cKWPersistResourceKey huge(7, 7, 1), limit(7, 7, 2), beyond(7, 7, 3);
    constexpr uint32 kHuge = 100u << 20;
    std::vector<uint8> hugeBytes = PatternBytes(kHuge, 5);
    const std::vector<uint8> limitBytes = CompressibleBytes(16000000, 1);
    const std::vector<uint8> beyondBytes = CompressibleBytes(16000001, 2);
    {
        cKWDBSegmentPackedFile* segment = Open("huge.dat", true);
        ASSERT_TRUE(segment->WriteRecord(huge, hugeBytes.data(), kHuge));
        ASSERT_TRUE(segment->WriteRecord(limit, limitBytes.data(), uint32(limitBytes.size())));
        ASSERT_TRUE(segment->WriteRecord(beyond, beyondBytes.data(), uint32(beyondBytes.size())));
        EXPECT_FALSE(segment->GetRecordCompressed(huge));
        EXPECT_TRUE(segment->GetRecordCompressed(limit));
        EXPECT_FALSE(segment->GetRecordCompressed(beyond));
        ASSERT_TRUE(segment->Close());
    }
    cKWDBSegmentPackedFile* segment = Open("huge.dat", true);
    EXPECT_EQ(kHuge, segment->GetRecordSize(huge));
    EXPECT_EQ(limitBytes, ReadWholeRecord(segment, limit));
    EXPECT_EQ(beyondBytes, ReadWholeRecord(segment, beyond));

    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(huge, &record, 1));
    uint8 tail[8] = {};
    ASSERT_TRUE(record->SeekAbsolute(kHuge - 8));
    ASSERT_TRUE(record->GetFieldVoid(tail, 8));
    EXPECT_EQ(0, std::memcmp(tail, hugeBytes.data() + kHuge - 8, 8));
    ASSERT_TRUE(segment->CloseRecord(record));
    record->Release();

    // Grow it by four bytes at its end and change its first byte.
    ASSERT_TRUE(segment->OpenRecord(huge, &record, 2));
    EXPECT_EQ(kHuge, record->GetSize());
    ASSERT_TRUE(record->SeekAbsolute(kHuge));
    ASSERT_TRUE(record->SetFieldVoid("grow", 4));
    ASSERT_TRUE(record->SeekAbsolute(0));
    const uint8 first = uint8(hugeBytes[0] ^ 0xFF);
    ASSERT_TRUE(record->SetFieldVoid(&first, 1));
    ASSERT_TRUE(segment->CloseRecord(record));
    record->Release();
    hugeBytes[0] = first;
    hugeBytes.insert(hugeBytes.end(), {'g', 'r', 'o', 'w'});
    EXPECT_EQ(hugeBytes, ReadWholeRecord(segment, huge));

    // The old 100 MB are a hole now: the flush at close compacts them away.
    ASSERT_TRUE(segment->Close());
    EXPECT_LT(std::filesystem::file_size(std::filesystem::path(folder / "huge.dat")),
              uintmax_t(kHuge) + 17000000u + 2000000u);
    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_EQ(hugeBytes, ReadWholeRecord(segment, huge));
    EXPECT_EQ(limitBytes, ReadWholeRecord(segment, limit));
    EXPECT_EQ(beyondBytes, ReadWholeRecord(segment, beyond));
}

// A record of no bytes is a record like any other: it is copied, compacted, merged, exported and
// opened, and can be written into.
TEST_F(PackedHeldRecords, RecordsOfNoBytesTravelWithTheOthers) {
    const cKWPersistResourceKey empty(3, 3, 0), filler(3, 3, 1), kept(3, 3, 2);
    const std::vector<uint8> fillerBytes = PatternBytes(4000, 1), keptBytes = CompressibleBytes(3000, 2);
    cKWDBSegmentPackedFile* segment = Open("empty.dat", true);
    ASSERT_TRUE(segment->WriteRecord(empty, nullptr, 0));
    ASSERT_TRUE(segment->WriteRecord(filler, fillerBytes.data(), 4000));
    ASSERT_TRUE(segment->WriteRecord(kept, keptBytes.data(), 3000));
    ASSERT_TRUE(segment->Flush());
    // A hole large enough to make the next flush compact.
    ASSERT_TRUE(segment->DeleteRecord(filler));
    ASSERT_TRUE(segment->Flush());
    EXPECT_TRUE(segment->TestForRecord(empty));
    EXPECT_EQ(0u, segment->GetRecordSize(empty));
    EXPECT_EQ(keptBytes, ReadWholeRecord(segment, kept));

    cKWDBSegmentPackedFile* copy = Open("copy.dat", true);
    EXPECT_EQ(2u, segment->CopyDatabaseRecords(copy, nullptr, false, true));
    EXPECT_TRUE(copy->TestForRecord(empty));
    EXPECT_EQ(0u, copy->GetRecordSize(empty));

    const cJNString exported((folder / "out/empty.bin").c_str());
    EXPECT_TRUE(segment->DoReadRecord(empty, exported));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder / "out/empty.bin")));
    EXPECT_EQ(0u, std::filesystem::file_size(std::filesystem::path(folder / "out/empty.bin")));

    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(empty, &record, 1));
    EXPECT_EQ(0u, record->GetSize());
    uint8 byte = 0;
    EXPECT_FALSE(record->GetFieldVoid(&byte, 1));
    ASSERT_TRUE(segment->CloseRecord(record));
    record->Release();

    ASSERT_TRUE(segment->OpenRecord(empty, &record, 2));
    EXPECT_EQ(0u, record->GetSize());
    ASSERT_TRUE(record->SetFieldVoid("now", 3));
    ASSERT_TRUE(segment->CloseRecord(record));
    record->Release();
    EXPECT_EQ(std::vector<uint8>({'n', 'o', 'w'}), ReadWholeRecord(segment, empty));

    ASSERT_TRUE(copy->Close());
    ASSERT_TRUE(copy->Open(true, false));
    EXPECT_TRUE(copy->TestForRecord(empty));
    EXPECT_EQ(0u, copy->GetRecordSize(empty));
    EXPECT_EQ(keptBytes, ReadWholeRecord(copy, kept));
}
