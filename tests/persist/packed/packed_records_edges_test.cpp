// Records of a packed file seen from outside: their bounds, what happens to records a caller still
// holds when the segment under them goes away, and the write record's growth and spill boundary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "persist/dbpf_test_image.h"
#include "persist/packed/dbpf_format.h"
#include "persist/packed/multi_packed_file_segment.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/write_packed.h"
#include "util/io/kw_stream.h"

namespace {

const cKWPersistResourceKey kEdgeSmall(0x11, 0x22, 0x33);  // 10 bytes: held in memory when opened
const cKWPersistResourceKey kEdgeLarge(0x11, 0x22, 0x34);  // 600 bytes stored plain: read through the file

class PackedRecordEdges : public testing::Test {
protected:
    void SetUp() override {
        mPath = folder / "records.dat";
        std::map<cKWPersistResourceKey, std::vector<uint8>> records;
        records[kEdgeSmall] = PatternBytes(10, 1);
        records[kEdgeLarge] = PatternBytes(600, 2);
        WritePacked(mPath, records);
    }
    void TearDown() override {
        if (mSegment) {
            mSegment->Shutdown();
            mSegment->Release();
        }
    }
    cKWDBSegmentPackedFile* Open(bool write) {
        mSegment = new cKWDBSegmentPackedFile();
        mSegment->AddRef();
        const cJNString path(mPath.c_str());
        EXPECT_TRUE(mSegment->Init(1, &path, false));
        EXPECT_TRUE(mSegment->Open(true, write));
        return mSegment;
    }
    static cIKWPersistDBSerialRecord* Serial(cIKWPersistDBRecord* record) {
        cIKWPersistDBSerialRecord* serial = nullptr;
        EXPECT_TRUE(record->QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)));
        return serial;
    }

    PersistTestFolder folder;
    std::string mPath;
    cKWDBSegmentPackedFile* mSegment = nullptr;
};

} // namespace

// Both read records refuse seeks to their end and reads past it, and a refused read leaves the
// position where it was; the memory record never grows.
TEST_F(PackedRecordEdges, ReadRecordsStayWithinTheirBytes) {
    cKWDBSegmentPackedFile* segment = Open(false);
    for (const auto& [key, size] : {std::pair{kEdgeSmall, 10u}, std::pair{kEdgeLarge, 600u}}) {
        SCOPED_TRACE(size);
        cIKWPersistDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord(key, &record, 1));
        EXPECT_EQ(size, record->GetSize());
        EXPECT_FALSE(record->SeekAbsolute(size));
        EXPECT_TRUE(record->SeekAbsolute(size - 1));
        uint8 two[2] = {};
        EXPECT_FALSE(record->GetFieldVoid(two, 2));
        EXPECT_EQ(size - 1, record->GetPosition());
        EXPECT_TRUE(record->GetFieldVoid(two, 1));
        EXPECT_EQ(PatternBytes(size, key == kEdgeSmall ? 1 : 2)[size - 1], two[0]);
        EXPECT_FALSE(record->SeekRelative(-int32(size) - 5)) << "no seek before the start";
        EXPECT_FALSE(record->SetSize(size + 1));
        EXPECT_TRUE(record->SeekAbsolute(0));
        const uint8 big[16] = {};
        EXPECT_FALSE(record->SetFieldVoid(big, size > 10 ? 1 : 11)) << "no write past the end";
        EXPECT_EQ(size, record->GetSize());
        EXPECT_TRUE(segment->CloseRecord(record));
        record->Release();
    }
}

// A caller that still holds records when the segment is closed and released must get failures
// from them, never a read through a file or segment that is gone.
TEST_F(PackedRecordEdges, RecordsHeldPastTheirSegmentFailCleanly) {
    cKWDBSegmentPackedFile* segment = Open(true);
    cIKWPersistDBRecord* small = nullptr;
    cIKWPersistDBRecord* large = nullptr;
    cIKWPersistDBRecord* fresh = nullptr;
    ASSERT_TRUE(segment->OpenRecord(kEdgeSmall, &small, 1));
    ASSERT_TRUE(segment->OpenRecord(kEdgeLarge, &large, 1));
    const cKWPersistResourceKey newKey(0x11, 0x22, 0x99);
    ASSERT_TRUE(segment->CreateNewRecord(newKey, &fresh));
    ASSERT_TRUE(fresh->SetFieldVoid("abcd", 4));

    // Closing the segment commits the new record.
    ASSERT_TRUE(segment->Close());
    segment->Shutdown();
    segment->Release();
    mSegment = nullptr;

    uint8 byte = 0;
    EXPECT_FALSE(large->GetFieldVoid(&byte, 1));
    EXPECT_FALSE(fresh->SetFieldVoid("e", 1));
    EXPECT_FALSE(small->Close());
    small->Release();
    large->Release();
    fresh->Release();

    Open(false);
    uint8 bytes[8] = {};
    uint32 size = sizeof bytes;
    EXPECT_EQ(4u, mSegment->ReadRecord(newKey, bytes, size));
    EXPECT_EQ(0, std::memcmp(bytes, "abcd", 4));
    EXPECT_EQ(10u, mSegment->GetRecordSize(kEdgeSmall));
}

// A write far past the end of a small record held in memory moves it to its temporary file with the
// gap between read as zeros, and it is committed so.
TEST_F(PackedRecordEdges, AWriteFarPastTheEndSpillsWithTheGapAsZeros) {
    cKWDBSegmentPackedFile* segment = Open(true);
    segment->EnableCompressionForAllRecords(false);
    const cKWPersistResourceKey key(0x11, 0x22, 0x50);
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(key, &record));
    ASSERT_TRUE(record->SetFieldVoid("head", 4));
    ASSERT_TRUE(record->SeekAbsolute(1999998));
    ASSERT_TRUE(record->SetFieldVoid("tail", 4));
    EXPECT_EQ(2000002u, record->GetSize());
    EXPECT_EQ(2000002u, record->GetPosition());
    ASSERT_TRUE(segment->CloseRecord(record));
    record->Release();
    EXPECT_EQ(0u, folder.TempFileCount());

    std::vector<uint8> want(2000002, 0);
    std::memcpy(want.data(), "head", 4);
    std::memcpy(want.data() + 1999998, "tail", 4);
    std::vector<uint8> got(want.size(), 0xEE);
    uint32 size = uint32(got.size());
    ASSERT_EQ(2000002u, segment->ReadRecord(key, got.data(), size));
    EXPECT_TRUE(got == want);
}

// Read records a caller still holds when a read-only segment is closed, shut down and released: they
// fail from then on, and releasing them lets everything go.
TEST_F(PackedRecordEdges, ReadRecordsHeldPastAReadOnlySegmentFailAndLetGo) {
    cKWDBSegmentPackedFile* segment = Open(false);
    cIKWPersistDBRecord* small = nullptr;
    cIKWPersistDBRecord* large = nullptr;
    ASSERT_TRUE(segment->OpenRecord(kEdgeSmall, &small, 1));
    ASSERT_TRUE(segment->OpenRecord(kEdgeLarge, &large, 1));
    ASSERT_TRUE(segment->Close());
    segment->Shutdown();
    segment->Release();
    mSegment = nullptr;
    uint8 byte = 0;
    EXPECT_FALSE(large->GetFieldVoid(&byte, 1)) << "no read through a closed file";
    EXPECT_FALSE(small->Close());
    small->Release();
    large->Release();
}

// The same through a folder served as one segment: a record handed out through it outlives the
// segment's close and release, and fails cleanly until its holder lets it go.
TEST_F(PackedRecordEdges, RecordsHeldPastAFolderOfPackedFilesFailAndLetGo) {
    auto* tree = new cKWPersistDBSegmentMultiPackedFiles();
    tree->AddRef();
    const cJNString path(folder.Path().c_str());
    ASSERT_TRUE(tree->Init(3, &path, false));
    ASSERT_TRUE(tree->SetPathFilter(cJNString("*.dat")));
    ASSERT_TRUE(tree->Open(true, false));
    cIKWPersistDBRecord* large = nullptr;
    ASSERT_TRUE(tree->OpenRecord(kEdgeLarge, &large, 1));
    uint8 byte = 0;
    ASSERT_TRUE(large->GetFieldVoid(&byte, 1));
    ASSERT_TRUE(tree->Close());
    tree->Shutdown();
    tree->Release();
    EXPECT_FALSE(large->GetFieldVoid(&byte, 1));
    EXPECT_FALSE(large->Close());
    large->Release();
}

// Another program cuts the file short or overwrites it while the segment has it open for reading
// (a city file after its load): every read of a record whose bytes are gone or changed fails
// plainly, whether whole, through an open record, or of a compressed record.
TEST_F(PackedRecordEdges, ReadsOfAFileCutOrOverwrittenBehindTheSegmentFailPlainly) {
    const cKWPersistResourceKey packedKey(0x11, 0x22, 0x35);
    {
        mSegment = new cKWDBSegmentPackedFile();
        mSegment->AddRef();
        const cJNString path(mPath.c_str());
        ASSERT_TRUE(mSegment->Init(1, &path, false));
        ASSERT_TRUE(mSegment->Open(true, true));
        mSegment->EnableCompressionForAllRecords(true);
        const std::vector<uint8> compressible = CompressibleBytes(4000, 3);
        ASSERT_TRUE(mSegment->WriteRecord(packedKey, compressible.data(), uint32(compressible.size())));
        ASSERT_TRUE(mSegment->Close());
        mSegment->Shutdown();
        mSegment->Release();
        mSegment = nullptr;
    }
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "overwritten");
        const std::vector<uint8> original = ReadFileBytes(mPath);
        cKWDBSegmentPackedFile* segment = Open(false);
        ASSERT_TRUE(segment->GetRecordCompressed(packedKey));
        if (cut) {
            std::filesystem::resize_file(mPath, 100);
        } else {
            std::vector<uint8> garbage(original.size(), 0xA5);
            std::copy(original.begin(), original.begin() + 96, garbage.begin());
            WriteFileBytes(mPath, garbage);
        }
        for (const cKWPersistResourceKey& key : {kEdgeLarge, packedKey}) {
            SCOPED_TRACE(key.mInstance);
            const uint32 size = segment->GetRecordSize(key);
            ASSERT_NE(size, kJNInvalidSize) << "the index was read at the open";
            std::vector<uint8> bytes(size);
            uint32 got = size;
            const uint32 read = segment->ReadRecord(key, bytes.data(), got);
            if (cut || key == packedKey)
                EXPECT_EQ(read, kJNInvalidSize);
            else
                EXPECT_EQ(bytes, std::vector<uint8>(size, 0xA5)) << "a plain record reads what the file holds";
            cIKWPersistDBRecord* record = nullptr;
            if (segment->OpenRecord(key, &record, kKWPersistOpenModeRead)) {
                cIKWPersistDBSerialRecord* serial = Serial(record);
                ASSERT_NE(serial, nullptr);
                if (cut || key == packedKey)
                    EXPECT_FALSE(serial->GetFieldVoid(bytes.data(), size));
                serial->Release();
                EXPECT_TRUE(segment->CloseRecord(&record));
            }
        }
        segment->Close();
        segment->Shutdown();
        segment->Release();
        mSegment = nullptr;
        WriteFileBytes(mPath, original);
    }
}

// A record read through the file may hold more than 2 GiB (positions are 32-bit unsigned): a skip
// of more than 2^31 bytes that the record holds moves forward like any other. The file is sparse,
// so only the header, the index and the bytes read take room on disk.
TEST_F(PackedRecordEdges, ASkipOfMoreThan2GiBMovesForward) {
    constexpr uint32 kSize = 0xC0000000u;
    constexpr uint32 kFrom = 0x100u, kSkip = 0x90000000u;
    const cKWPersistResourceKey key(0x11, 0x22, 0x35);
    DBPFTestImage header;
    header.Set(36, 1).Set(40, kDBPFHeaderSize + kSize).Set(44, kDBPFIndexEntrySize);
    DBPFTestImage index;
    const uint32 at = index.AppendIndex({{key.mType, key.mGroup, key.mInstance, kDBPFHeaderSize, kSize}});
    const std::vector<uint8> entry(index.Bytes().begin() + at, index.Bytes().end());
    const uint8 marker[4] = {0xDE, 0xC0, 0xAD, 0x0B};
    const int fd = ::open(mPath.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const bool written =
        ::pwrite(fd, header.Bytes().data(), kDBPFHeaderSize, 0) == ssize_t(kDBPFHeaderSize) &&
        ::pwrite(fd, marker, 4, off_t(kDBPFHeaderSize) + kFrom + kSkip) == 4 &&
        ::pwrite(fd, entry.data(), entry.size(), off_t(kDBPFHeaderSize) + kSize) == ssize_t(entry.size());
    ::close(fd);
    ASSERT_TRUE(written);

    cKWDBSegmentPackedFile* segment = Open(false);
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(key, &record, kKWPersistOpenModeRead));
    EXPECT_EQ(kSize, record->GetSize());
    cIKWIStream* in = nullptr;
    ASSERT_TRUE(record->QueryInterface(kIKWIStreamIID, reinterpret_cast<void**>(&in)));
    ASSERT_TRUE(record->SeekAbsolute(kFrom));
    EXPECT_TRUE(in->Skip(kSkip));
    EXPECT_EQ(kFrom + kSkip, record->GetPosition());
    uint8 got[4] = {};
    EXPECT_TRUE(record->GetFieldVoid(got, 4));
    EXPECT_EQ(0, std::memcmp(got, marker, 4));
    // Past what the record holds it still fails, and stays put.
    EXPECT_FALSE(in->Skip(kSize - record->GetPosition()));
    EXPECT_EQ(kFrom + kSkip + 4, record->GetPosition());
    in->Release();
    EXPECT_TRUE(segment->CloseRecord(&record));
}
