// A record seen as a file: reads, writes, seeks and length go to the record; a write the record
// cannot hold is refused and reported; closing the file hands the record back to its segment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/record_as_file.h"
#include "persist/persist_test_folder.h"
#include "persist/ram_record.h"

namespace {

const cKWPersistResourceKey kSmall(0x10, 1, 1);
const cKWPersistResourceKey kLarge(0x10, 1, 2);
const cKWPersistResourceKey kNew(0x10, 1, 3);

class RecordAsFileTest : public testing::Test {
protected:
    void SetUp() override {
        mSegment = new cKWDBSegmentPackedFile();
        mSegment->AddRef();
        const cJNString path((folder / "records.dat").c_str());
        ASSERT_TRUE(mSegment->Init(1, &path, false));
        ASSERT_TRUE(mSegment->Open(true, true));
        // Stored plain, so that the large record is read through from the file.
        ASSERT_TRUE(mSegment->EnableCompressionForAllRecords(false));
        ASSERT_TRUE(mSegment->WriteRecord(kSmall, "0123456789", 10));
        mLarge.resize(1000);
        for (size_t i = 0; i < mLarge.size(); ++i)
            mLarge[i] = char('a' + i % 26);
        ASSERT_TRUE(mSegment->WriteRecord(kLarge, mLarge.data(), uint32(mLarge.size())));
    }
    void TearDown() override {
        mSegment->Shutdown();
        mSegment->Release();
    }
    // The record opened with the mode, as a file; the caller's record reference is given up.
    cIKWFile* OpenAsFile(const cKWPersistResourceKey& key, uint32 mode) {
        cIKWPersistDBRecord* record = nullptr;
        if (!mSegment->OpenRecord(key, &record, mode))
            return nullptr;
        cIKWFile* file = nullptr;
        EXPECT_TRUE(mSegment->GetRecordAsIKWFile(record, &file));
        record->Release();
        return file;
    }
    std::string Stored(const cKWPersistResourceKey& key) {
        uint32 size = 0;
        const uint32 total = mSegment->ReadRecord(key, nullptr, size);
        if (total == kJNInvalidSize)
            return "<missing>";
        std::string text(total, '\0');
        size = total;
        mSegment->ReadRecord(key, text.data(), size);
        return text;
    }

    PersistTestFolder folder;
    cKWDBSegmentPackedFile* mSegment = nullptr;
    std::string mLarge;
};

} // namespace

TEST_F(RecordAsFileTest, ReadingAndSeekingARecordOfTheFile) {
    cIKWFile* file = OpenAsFile(kLarge, kKWPersistOpenModeRead);
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->IsOpen());
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(1000u, file->Length());
    int32 access = -1, creation = -1, share = -1;
    ASSERT_TRUE(file->GetOpenModes(access, creation, share));
    EXPECT_EQ(cIKWFile::kAccessRead, access);
    EXPECT_EQ(cIKWFile::kOpenAlways, creation);
    EXPECT_EQ(cIKWFile::kShareRead, share);

    char bytes[16] = {};
    ASSERT_TRUE(file->Read(bytes, 5));
    EXPECT_EQ(mLarge.substr(0, 5), std::string(bytes, 5));
    EXPECT_EQ(5u, file->Position());

    // Seeks, each reporting the new position or failure; a read record refuses its end.
    struct SeekCase {
        int32 offset, origin;
        uint32 expected;
    };
    const SeekCase cases[] = {
        {100, 0, 100},
        {-40, 1, 60},
        {-1, 2, 999},
        {0, 2, kJNInvalidSize},
        {-1001, 2, kJNInvalidSize},
        {-1, 0, kJNInvalidSize},
        {5000, 1, kJNInvalidSize},
        {10, 7, kJNInvalidSize},
        {998, 0, 998},
    };
    for (const SeekCase& c : cases) {
        const uint32 before = file->Position();
        const uint32 result = file->Seek(c.offset, c.origin);
        EXPECT_EQ(c.expected, result) << c.offset << " from " << c.origin;
        EXPECT_EQ(result == kJNInvalidSize ? before : result, file->Position());
    }
    EXPECT_EQ(kJNInvalidSize, file->SeekToEnd());
    EXPECT_EQ(0u, file->SeekToBegin());
    EXPECT_EQ(999u, file->SeekToPosition(999));

    // A read past the end fails and stays put; reading with a count takes what is left.
    EXPECT_FALSE(file->Read(bytes, 2));
    EXPECT_EQ(999u, file->Position());
    uint32 count = sizeof(bytes);
    ASSERT_TRUE(file->ReadWithCount(bytes, count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(mLarge[999], bytes[0]);

    // Writes to a read record are refused and reported, also with a count.
    EXPECT_EQ(5u, file->SeekToPosition(5));
    EXPECT_FALSE(file->Write("zz", 2));
    count = 2;
    EXPECT_FALSE(file->WriteWithCount("zz", count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(file->SetLength(10));

    // Nothing of a file on disk.
    EXPECT_FALSE(file->Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, 0));
    EXPECT_FALSE(file->Rename(cJNString("x")));
    EXPECT_FALSE(file->Remove());
    EXPECT_EQ(nullptr, file->GetPathCStr());
    EXPECT_EQ(0u, file->GetPath().Strlen());
    EXPECT_TRUE(file->Flush());

    EXPECT_TRUE(mSegment->IsRecordOpen(kLarge));
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(mSegment->IsRecordOpen(kLarge)) << "closing the file hands the record back";
    EXPECT_FALSE(file->IsOpen());
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(kJNInvalidSize, file->Position());
    EXPECT_EQ(0u, file->Length());
    EXPECT_FALSE(file->Read(bytes, 1));
    count = 1;
    EXPECT_FALSE(file->ReadWithCount(bytes, count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(file->GetOpenModes(access, creation, share));
    EXPECT_EQ(kJNInvalidSize, file->Seek(0, 0));
    file->Release();
    EXPECT_EQ(mLarge, Stored(kLarge));
}

TEST_F(RecordAsFileTest, AMemoryRecordTakesWritesOnlyWithinItsSize) {
    cIKWFile* file = OpenAsFile(kSmall, kKWPersistOpenModeRead);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(8u, file->SeekToPosition(8));
    EXPECT_FALSE(file->Write("ABCD", 4)) << "would go past the record's end";
    EXPECT_EQ(8u, file->Position());
    uint32 count = 4;
    EXPECT_FALSE(file->WriteWithCount("ABCD", count));
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(file->Write("AB", 2));
    EXPECT_EQ(10u, file->Length()) << "a memory record never grows";
    EXPECT_EQ(0u, file->SeekToBegin());
    char bytes[10] = {};
    ASSERT_TRUE(file->Read(bytes, 10));
    EXPECT_EQ("01234567AB", std::string(bytes, 10));
    file->Release();
    EXPECT_EQ("0123456789", Stored(kSmall)) << "the file itself is not changed";
}

TEST_F(RecordAsFileTest, WritingANewRecordCommitsAtClose) {
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(mSegment->CreateNewRecord(kNew, &record));
    cIKWFile* file = nullptr;
    ASSERT_TRUE(GetRecordAsIKWFile(record, &file));
    record->Release();

    int32 access = 0, creation = 0, share = 0;
    ASSERT_TRUE(file->GetOpenModes(access, creation, share));
    EXPECT_EQ(cIKWFile::kAccessReadWrite, access);
    EXPECT_EQ(kJNInvalidSize, file->SeekToEnd()) << "an empty record has no end to seek to";
    uint32 count = 6;
    ASSERT_TRUE(file->WriteWithCount("header", count));
    EXPECT_EQ(6u, count);
    EXPECT_EQ(6u, file->Length());
    EXPECT_EQ(6u, file->SeekToEnd());
    ASSERT_TRUE(file->Write("+body", 5));
    EXPECT_EQ(2u, file->Seek(-9, 2));
    char bytes[4] = {};
    ASSERT_TRUE(file->Read(bytes, 4));
    EXPECT_EQ("ader", std::string(bytes, 4));

    // A write record may stand past its end; nothing is left to read there.
    EXPECT_EQ(40u, file->SeekToPosition(40));
    count = 4;
    EXPECT_TRUE(file->ReadWithCount(bytes, count));
    EXPECT_EQ(0u, count);
    ASSERT_TRUE(file->SetLength(11));

    EXPECT_EQ("<missing>", Stored(kNew));
    ASSERT_TRUE(file->Close());
    EXPECT_EQ("header+body", Stored(kNew));
    file->Release();
}

TEST_F(RecordAsFileTest, FacesReferencesAndTheLastReleaseClosingTheRecord) {
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(mSegment->OpenRecord(kSmall, &record, kKWPersistOpenModeRead));
    cIKWPersistDBSerialRecord* serial = nullptr;
    ASSERT_TRUE(record->QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)));

    auto* adapter = new cKWDBSerialRecordAsIKWFile(serial);
    adapter->AddRef();
    EXPECT_EQ(serial, adapter->GetDBSerialRecord());
    void* face = nullptr;
    ASSERT_TRUE(adapter->QueryInterface(kIKWFileIID, &face));
    EXPECT_EQ(static_cast<cIKWFile*>(adapter), face);
    EXPECT_EQ(adapter->AsIKWFile(), face);
    static_cast<cIKWFile*>(face)->Release();
    ASSERT_TRUE(adapter->QueryInterface(kIKWDBSerialRecordAsIKWFileIID, &face));
    EXPECT_EQ(static_cast<cIKWDBSerialRecordAsIKWFile*>(adapter), face);
    static_cast<cIKWDBSerialRecordAsIKWFile*>(face)->Release();
    ASSERT_TRUE(adapter->QueryInterface(kIKWUnknownIID, &face));
    static_cast<cIKWUnknown*>(face)->Release();
    EXPECT_FALSE(adapter->QueryInterface(0x12345678, &face));

    // Swapping the record lets go of the old one without closing it.
    cRamRecord* ram = new cRamRecord({'r', 'a', 'm'});
    ram->AddRef();
    EXPECT_TRUE(adapter->SetDBSerialRecord(ram));
    EXPECT_EQ(3u, adapter->Length());
    EXPECT_TRUE(adapter->SetDBSerialRecord(serial));
    EXPECT_EQ(10u, adapter->Length());
    ram->Release();
    serial->Release();
    record->Release();

    // The adapter now holds the only reference; its last release closes the record.
    EXPECT_TRUE(mSegment->IsRecordOpen(kSmall));
    adapter->Release();
    EXPECT_FALSE(mSegment->IsRecordOpen(kSmall));

    // No record, or a closed one, is not wrapped.
    cIKWFile* file = nullptr;
    EXPECT_FALSE(GetRecordAsIKWFile(nullptr, &file));
    ASSERT_TRUE(mSegment->OpenRecord(kSmall, &record, kKWPersistOpenModeRead));
    ASSERT_TRUE(mSegment->CloseRecord(record));
    EXPECT_FALSE(GetRecordAsIKWFile(record, &file));
    EXPECT_FALSE(mSegment->GetRecordAsIKWFile(record, &file));
    EXPECT_EQ(nullptr, file);
    record->Release();

    // The segment wraps only records open in it.
    ASSERT_TRUE(mSegment->OpenRecord(kSmall, &record, kKWPersistOpenModeRead));
    auto* other = new cKWDBSegmentPackedFile();
    other->AddRef();
    EXPECT_FALSE(other->GetRecordAsIKWFile(record, &file));
    EXPECT_FALSE(mSegment->GetRecordAsIKWFile(nullptr, &file));
    EXPECT_EQ(nullptr, file);
    other->Release();
    ASSERT_TRUE(mSegment->CloseRecord(record));
    record->Release();

    cKWDBSerialRecordAsIKWFile empty;
    EXPECT_FALSE(empty.IsOpen());
    EXPECT_FALSE(empty.SetLength(1));
    EXPECT_EQ(kJNInvalidSize, empty.SeekToEnd());
    EXPECT_FALSE(empty.Write("x", 1));
}
