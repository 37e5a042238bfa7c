// A packed database file through its store: exact layouts, free space, flushing, compaction, crash
// safety, large round trips and files that must be refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "persist/dbpf_test_image.h"
#include "persist/packed/dbpf_compression.h"
#include "persist/packed/dbpf_store.h"
#include "persist/persist_test_folder.h"
#include "util/data/jn_compressed_block.h"
#include "util/io/file_size_limit.h"
#include "util/io/jn_file.h"

namespace {

constexpr uint32 kNow = 0x61000000;
uint32 FixedClock() {
    return kNow;
}

class DBPFStoreTest : public testing::Test {
protected:
    void SetUp() override { cKWDBPFStore::SetClock(&FixedClock); }
    void TearDown() override { cKWDBPFStore::SetClock(nullptr); }

    std::string PathOf(const std::string& name) const { return folder / name; }
    bool OpenStore(cKWDBPFStore& store, const std::string& name, bool write) {
        store.SetPath(cJNString(PathOf(name).c_str()));
        return store.Open(write);
    }
    std::vector<uint8> Bytes(const std::string& name) const { return ReadFileBytes(PathOf(name)); }

    PersistTestFolder folder;
};

const cKWDBPFKeyTGI kKey{0x11, 0x22, 0x33};

uint32 Word(const std::vector<uint8>& bytes, uint32 at) {
    return load_le32(bytes.data() + at);
}

// The database's records, read back whole.
std::map<std::pair<uint64, uint32>, std::vector<uint8>> Contents(cKWDBPFStore& store) {
    std::map<std::pair<uint64, uint32>, std::vector<uint8>> contents;
    for (const cKWDBPFKeyTGI& key : store.Keys()) {
        std::vector<uint8> bytes;
        EXPECT_TRUE(store.ReadRecord(key, bytes)) << key.type << "/" << key.group << "/" << key.instance;
        contents[{(uint64(key.type) << 32) | key.group, key.instance}] = bytes;
    }
    return contents;
}

} // namespace

TEST_F(DBPFStoreTest, NewDatabaseWithOneRecordHasTheExactLayout) {
    const std::vector<uint8> record = PatternBytes(100, 1);
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "one.dat", true));
        ASSERT_TRUE(store.StoreRecord(kKey, record.data(), 100, true)) << "noise stays plain";
        ASSERT_TRUE(store.Close());
    }
    const std::vector<uint8> bytes = Bytes("one.dat");
    // A file written to replace another once synced whole is written the same (only its syncing
    // is left to the commit).
    {
        cKWDBPFStore store;
        store.SetReplacementFile(true);
        ASSERT_TRUE(OpenStore(store, "replacement.dat", true));
        ASSERT_TRUE(store.StoreRecord(kKey, record.data(), 100, true));
        ASSERT_TRUE(store.Flush(true));
        ASSERT_TRUE(store.Close());
    }
    EXPECT_EQ(bytes, Bytes("replacement.dat"));
    ASSERT_EQ(216u, bytes.size());
    const uint32 header[15] = {0x46504244, 1, 0, 0, 0, 0, kNow, kNow, 7, 1, 196, 20, 0, 0, 0};
    for (uint32 i = 0; i < 15; ++i)
        EXPECT_EQ(header[i], Word(bytes, 4 * i)) << "header word " << i;
    for (uint32 i = 60; i < 96; ++i)
        EXPECT_EQ(0, bytes[i]);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 96, record.data(), 100));
    const uint32 index[5] = {0x11, 0x22, 0x33, 96, 100};
    for (uint32 i = 0; i < 5; ++i)
        EXPECT_EQ(index[i], Word(bytes, 196 + 4 * i)) << "index word " << i;
}

TEST_F(DBPFStoreTest, EmptyFilesBecomeEmptyDatabasesOnlyWhenWritable) {
    WriteFileBytes(PathOf("empty.dat"), {});
    cKWDBPFStore reader;
    EXPECT_FALSE(OpenStore(reader, "empty.dat", false));
    EXPECT_EQ(eDBPFError::kNotADatabase, reader.GetLastError());
    EXPECT_FALSE(reader.IsOpen());

    cKWDBPFStore writer;
    ASSERT_TRUE(OpenStore(writer, "empty.dat", true));
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8> bytes = Bytes("empty.dat");
    ASSERT_EQ(96u, bytes.size());
    EXPECT_EQ(7u, Word(bytes, 32));
    EXPECT_EQ(kNow, Word(bytes, 24));
    for (uint32 at = 36; at < 60; at += 4)
        EXPECT_EQ(0u, Word(bytes, at));
    EXPECT_TRUE(OpenStore(reader, "empty.dat", false)) << "a new empty database opens again";

    // A file that is not a database: refused and untouched read-only, re-initialised writable.
    WriteFileBytes(PathOf("text.dat"), std::vector<uint8>(300, 'x'));
    cKWDBPFStore other;
    EXPECT_FALSE(OpenStore(other, "text.dat", false));
    EXPECT_EQ(300u, Bytes("text.dat").size());
    ASSERT_TRUE(OpenStore(other, "text.dat", true));
    EXPECT_EQ(0u, other.RecordCount());
    other.Close();
    EXPECT_EQ(96u, Bytes("text.dat").size());
}

TEST_F(DBPFStoreTest, ReplacingWithHoleReuseKeepsTheOldStateUntilTheHeaderIsWritten) {
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "holes.dat", true));
        const std::vector<uint8> first = PatternBytes(100, 1);
        ASSERT_TRUE(store.StoreRecord(kKey, first.data(), 100, false));
        ASSERT_TRUE(store.Flush(true));
    }
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "holes.dat", true));
    store.SetHoleUseFlags(cKWDBPFStore::kHoleUseReuse);
    const std::vector<uint8> second = PatternBytes(40, 2);
    ASSERT_TRUE(store.StoreRecord(kKey, second.data(), 40, false));
    cKWDBPFRecordDataInfo data;
    ASSERT_TRUE(store.Find(kKey, data));
    EXPECT_EQ(216u, data.offset) << "the committed record at 96 is not written over before the flush";
    ASSERT_TRUE(store.Flush(true));

    // Index at 256 (fresh space); the hole record at 276 lists the old record and the old index.
    std::vector<uint8> bytes = Bytes("holes.dat");
    ASSERT_EQ(292u, bytes.size());
    const uint32 header[6] = {1, 256, 20, 2, 276, 16};
    for (uint32 i = 0; i < 6; ++i)
        EXPECT_EQ(header[i], Word(bytes, 36 + 4 * i)) << "header word " << 9 + i;
    const uint32 index[5] = {0x11, 0x22, 0x33, 216, 40};
    for (uint32 i = 0; i < 5; ++i)
        EXPECT_EQ(index[i], Word(bytes, 256 + 4 * i));
    const uint32 holes[4] = {196, 20, 96, 100};
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_EQ(holes[i], Word(bytes, 276 + 4 * i));

    // Now the holes are reused: the next record goes to 96, the index into the 20-byte hole, the
    // hole record into what is left at 126, and the file does not grow.
    const std::vector<uint8> third = PatternBytes(30, 3);
    ASSERT_TRUE(store.StoreRecord(kKey, third.data(), 30, false));
    ASSERT_TRUE(store.Find(kKey, data));
    EXPECT_EQ(96u, data.offset);
    ASSERT_TRUE(store.Flush(true));
    bytes = Bytes("holes.dat");
    ASSERT_EQ(292u, bytes.size());
    const uint32 header2[6] = {1, 196, 20, 4, 126, 32};
    for (uint32 i = 0; i < 6; ++i)
        EXPECT_EQ(header2[i], Word(bytes, 36 + 4 * i)) << "header word " << 9 + i;
    const uint32 holes2[8] = {276, 16, 256, 20, 158, 38, 216, 40};
    for (uint32 i = 0; i < 8; ++i)
        EXPECT_EQ(holes2[i], Word(bytes, 126 + 4 * i));
    uint32 count = 0, total = 0;
    ASSERT_TRUE(store.GetFreeSpaceMetrics(count, total));
    EXPECT_EQ(4u, count);
    EXPECT_EQ(114u, total);
    store.Close();

    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "holes.dat", false));
    std::vector<uint8> back;
    ASSERT_TRUE(reader.ReadRecord(kKey, back));
    EXPECT_EQ(third, back);
}

TEST_F(DBPFStoreTest, FlushCompactsWhenHolesPassTheRatio) {
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "compact.dat", true));
        const std::vector<uint8> first = PatternBytes(100, 1);
        ASSERT_TRUE(store.StoreRecord(kKey, first.data(), 100, false));
        ASSERT_TRUE(store.Close());
    }
    const std::vector<uint8> second = PatternBytes(40, 2);
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "compact.dat", true));
        ASSERT_TRUE(store.StoreRecord(kKey, second.data(), 40, false));
        ASSERT_TRUE(store.Flush(true)) << "100 free of 156 used is above 0.15";
        uint32 count = 1, total = 1;
        ASSERT_TRUE(store.GetFreeSpaceMetrics(count, total));
        EXPECT_EQ(0u, count);
        ASSERT_TRUE(store.Close());
    }
    const std::vector<uint8> bytes = Bytes("compact.dat");
    ASSERT_EQ(156u, bytes.size());
    const uint32 header[6] = {1, 136, 20, 0, 0, 0};
    for (uint32 i = 0; i < 6; ++i)
        EXPECT_EQ(header[i], Word(bytes, 36 + 4 * i)) << "header word " << 9 + i;
    EXPECT_EQ(0, std::memcmp(bytes.data() + 96, second.data(), 40));
    const uint32 index[5] = {0x11, 0x22, 0x33, 96, 40};
    for (uint32 i = 0; i < 5; ++i)
        EXPECT_EQ(index[i], Word(bytes, 136 + 4 * i));
    // Nothing is left beside the file.
    EXPECT_EQ(std::vector<std::string>{"compact.dat"}, folder.Files());
}

// A database kept open for writing and flushed over and over, each time with records of other
// sizes: its holes never merge and the hole record grows by an entry a flush, so no freed area fits
// the next one and the file grows with the square of the flushes, unless compaction runs again
// whenever the holes pass the ratio. The file stays within a few times what its records hold.
TEST_F(DBPFStoreTest, AFileFlushedOverAndOverStaysNearTheSizeOfItsRecords) {
    const cKWDBPFKeyTGI other{0x11, 0x22, 0x34};
    std::vector<uint8> a, b;
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "kept.dat", true));
        for (uint32 flush = 1; flush <= 300; ++flush) {
            a = PatternBytes(1000 + flush * 37 % 997, flush);
            b = PatternBytes(100 + flush % 50, flush + 1);
            ASSERT_TRUE(store.StoreRecord(kKey, a.data(), uint32(a.size()), false));
            ASSERT_TRUE(store.StoreRecord(other, b.data(), uint32(b.size()), false));
            ASSERT_TRUE(store.Flush(true));
            // Header, the two records, index and hole records, and the holes of one flush.
            ASSERT_LT(Bytes("kept.dat").size(), 8000u) << "after flush " << flush;
        }
        ASSERT_TRUE(store.Close());
    }
    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "kept.dat", false));
    std::vector<uint8> read;
    ASSERT_TRUE(reader.ReadRecord(kKey, read));
    EXPECT_EQ(a, read);
    ASSERT_TRUE(reader.ReadRecord(other, read));
    EXPECT_EQ(b, read);
    EXPECT_EQ(std::vector<std::string>{"kept.dat"}, folder.Files());
}

// A compaction whose new file cannot be written (the disk is full) or cannot be renamed into place
// (a folder stands where the file was) is given up: no new file is left beside the old one, the
// flush still commits the changes to the file in use, and the store goes on reading and writing.
TEST_F(DBPFStoreTest, ACompactionThatCannotFinishLeavesTheDatabaseInUse) {
    for (const bool renameRefused : {false, true}) {
        SCOPED_TRACE(renameRefused ? "rename refused" : "disk full");
        const std::string name = renameRefused ? "refused.dat" : "full.dat";
        {
            cKWDBPFStore store;
            ASSERT_TRUE(OpenStore(store, name, true));
            const std::vector<uint8> first = PatternBytes(100, 1);
            ASSERT_TRUE(store.StoreRecord(kKey, first.data(), 100, false));
            ASSERT_TRUE(store.Close());
        }
        const std::vector<uint8> second = PatternBytes(40, 2);
        const std::vector<uint8> third = PatternBytes(30, 3);
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, name, true));
        ASSERT_TRUE(store.StoreRecord(kKey, second.data(), 40, false));
        ASSERT_TRUE(store.Flush(false)) << "the old 100 bytes are now a hole";
        ASSERT_TRUE(store.ShouldCompactDatabase());
        const std::vector<uint8> before = Bytes(name);
        {
            std::unique_ptr<FileSizeLimit> full;
            if (renameRefused) {
                // The open file keeps its contents; its name now belongs to a folder.
                ASSERT_EQ(0, unlink(PathOf(name).c_str()));
                ASSERT_TRUE(std::filesystem::create_directory(PathOf(name)));
                WriteFileBytes(PathOf(name) + "/inside", {1});
            } else {
                full = std::make_unique<FileSizeLimit>(rlim_t(120));
            }
            EXPECT_TRUE(store.Flush(true)) << "nothing had to be written but the header";
            EXPECT_TRUE(store.IsOpen());
            EXPECT_EQ(renameRefused ? std::vector<std::string>{} : std::vector<std::string>{name}, folder.Files())
                << "no new file is left behind";
            if (renameRefused) {
                std::filesystem::remove_all(PathOf(name));
            }
        }
        std::vector<uint8> back;
        ASSERT_TRUE(store.ReadRecord(kKey, back));
        EXPECT_EQ(second, back);
        ASSERT_TRUE(store.StoreRecord({1, 2, 3}, third.data(), 30, false));
        ASSERT_TRUE(store.ReadRecord({1, 2, 3}, back));
        EXPECT_EQ(third, back);
        if (!renameRefused) {
            ASSERT_TRUE(store.Close());
            EXPECT_EQ(std::vector<std::string>{name}, folder.Files());
            cKWDBPFStore reader;
            ASSERT_TRUE(OpenStore(reader, name, false));
            ASSERT_TRUE(reader.ReadRecord(kKey, back));
            EXPECT_EQ(second, back);
            ASSERT_TRUE(reader.ReadRecord({1, 2, 3}, back));
            EXPECT_EQ(third, back);
            ASSERT_TRUE(std::filesystem::remove(PathOf(name)));
        } else {
            store.Close();
        }
    }
}

// A compaction whose rename the disk does not confirm (the folder's sync fails) has put the
// compacted file under the name all the same: the store goes on with that file, so that what is
// written afterwards is in the file a reader opens. The flush says it failed; the next one syncs
// the folder again.
TEST_F(DBPFStoreTest, ACompactionWhoseRenameIsNotConfirmedGoesOnWithTheCompactedFile) {
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "unconfirmed.dat", true));
        const std::vector<uint8> first = PatternBytes(100, 1);
        ASSERT_TRUE(store.StoreRecord(kKey, first.data(), 100, false));
        ASSERT_TRUE(store.Close());
    }
    const std::vector<uint8> second = PatternBytes(40, 2);
    const std::vector<uint8> third = PatternBytes(30, 3);
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "unconfirmed.dat", true));
    ASSERT_TRUE(store.StoreRecord(kKey, second.data(), 40, false));
    ASSERT_TRUE(store.Flush(false));
    ASSERT_TRUE(store.ShouldCompactDatabase());
    JNSetReplacementStepHook([](eJNReplacementStep step, const std::string&) {
        return step != eJNReplacementStep::kSyncFolder;
    });
    EXPECT_FALSE(store.Flush(true)) << "a rename a power cut could undo is reported as done";
    JNSetReplacementStepHook(nullptr);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_FALSE(store.ShouldCompactDatabase()) << "the compacted file is the one in use";
    ASSERT_TRUE(store.StoreRecord({1, 2, 3}, third.data(), 30, false));
    ASSERT_TRUE(store.Close());
    EXPECT_EQ(std::vector<std::string>{"unconfirmed.dat"}, folder.Files());
    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "unconfirmed.dat", false));
    std::vector<uint8> back;
    ASSERT_TRUE(reader.ReadRecord(kKey, back));
    EXPECT_EQ(second, back);
    ASSERT_TRUE(reader.ReadRecord({1, 2, 3}, back));
    EXPECT_EQ(third, back);
}

TEST_F(DBPFStoreTest, CompactionRatioBoundaryAndSpaceBookkeeping) {
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "ratio.dat", true));
    uint32 offset = 0;
    ASSERT_TRUE(store.AllocateSpace(offset, 1054));
    EXPECT_EQ(96u, offset);
    ASSERT_TRUE(store.FreeSpace(96, 150));
    EXPECT_FALSE(store.ShouldCompactDatabase()) << "150 / 1000 is not above 0.15";
    ASSERT_TRUE(store.FreeSpace(400, 1));
    EXPECT_TRUE(store.ShouldCompactDatabase()) << "151 / 999";

    // Two freed areas of 64 bytes: one hole of 64 bytes is listed.
    ASSERT_TRUE(store.FreeSpace(500, 64));
    ASSERT_TRUE(store.FreeSpace(600, 64));
    uint32 count = 0, total = 0;
    ASSERT_TRUE(store.GetFreeSpaceMetrics(count, total));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(215u, total);
    store.SetHoleUseFlags(0);
    store.Close();
}

TEST_F(DBPFStoreTest, CompactingAnEmptiedDatabaseLeavesTheHeader) {
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "emptied.dat", true));
    const std::vector<uint8> record = PatternBytes(500, 4);
    ASSERT_TRUE(store.StoreRecord(kKey, record.data(), 500, false));
    ASSERT_TRUE(store.Flush(true));
    ASSERT_TRUE(store.DeleteRecord(kKey));
    EXPECT_FALSE(store.DeleteRecord(kKey));
    ASSERT_TRUE(store.Flush(true));
    EXPECT_EQ(96u, Bytes("emptied.dat").size());
    ASSERT_TRUE(store.Close());
    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "emptied.dat", false));
    EXPECT_EQ(0u, reader.RecordCount());
}

TEST_F(DBPFStoreTest, HeaderFieldsSurviveWritesAndCompaction) {
    DBPFTestImage image;
    image.Set(20, 0xABCD).Set(24, 12345).Set(32, 9);
    for (uint32 at = 60; at < 96; at += 4)
        image.Set(at, 0x01020304u * (at / 4));
    WriteFileBytes(PathOf("foreign.dat"), image.Bytes());

    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "foreign.dat", true));
    store.SetNextUserVersion(3, 7);
    const std::vector<uint8> record = PatternBytes(1000, 5);
    ASSERT_TRUE(store.StoreRecord(kKey, record.data(), 1000, false));
    ASSERT_TRUE(store.Flush(true));
    EXPECT_EQ(0u, store.Header().userMajorVersion) << "the version read at open";
    std::vector<uint8> bytes = Bytes("foreign.dat");
    EXPECT_EQ(3u, Word(bytes, 12));
    EXPECT_EQ(7u, Word(bytes, 16));
    EXPECT_EQ(0xABCDu, Word(bytes, 20));
    EXPECT_EQ(12345u, Word(bytes, 24));
    EXPECT_EQ(9u, Word(bytes, 32));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 60, image.Bytes().data() + 60, 36));

    // After a compaction, the same.
    ASSERT_TRUE(store.DeleteRecord(kKey));
    const cKWDBPFKeyTGI other{1, 2, 3};
    ASSERT_TRUE(store.StoreRecord(other, record.data(), 10, false));
    ASSERT_TRUE(store.Flush(true));
    ASSERT_TRUE(store.Close());
    bytes = Bytes("foreign.dat");
    EXPECT_EQ(96u + 10 + 20, bytes.size()) << "compacted";
    EXPECT_EQ(3u, Word(bytes, 12));
    EXPECT_EQ(0xABCDu, Word(bytes, 20));
    EXPECT_EQ(12345u, Word(bytes, 24));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 60, image.Bytes().data() + 60, 36));
}

TEST_F(DBPFStoreTest, FlushWithoutChangesRewritesOnlyTheHeader) {
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "twice.dat", true));
    const std::vector<uint8> record = CompressibleBytes(800, 1);
    ASSERT_TRUE(store.StoreRecord(kKey, record.data(), 800, true));
    ASSERT_TRUE(store.Flush(true));
    const std::vector<uint8> before = Bytes("twice.dat");
    cKWDBPFStore::SetClock([]() -> uint32 { return kNow + 5; });
    ASSERT_TRUE(store.Flush(true));
    std::vector<uint8> after = Bytes("twice.dat");
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(kNow + 5, Word(after, 28));
    store_le32(after.data() + 28, kNow);
    EXPECT_EQ(before, after);
}

TEST_F(DBPFStoreTest, ZeroLengthRecordsAndEmptyCompressedSetsReopen) {
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "zero.dat", true));
        ASSERT_TRUE(store.StoreRecord(kKey, nullptr, 0, true));
        const std::vector<uint8> text = CompressibleBytes(1000, 2);
        const cKWDBPFKeyTGI packed{5, 5, 5};
        ASSERT_TRUE(store.StoreRecord(packed, text.data(), 1000, true));
        ASSERT_TRUE(store.IsCompressed(packed));
        ASSERT_TRUE(store.Flush(true));
        // The only compressed record turns plain: the compressed set becomes empty.
        const std::vector<uint8> noise = PatternBytes(1000, 3);
        ASSERT_TRUE(store.StoreRecord(packed, noise.data(), 1000, true));
        EXPECT_FALSE(store.IsCompressed(packed));
        ASSERT_TRUE(store.Close());
    }
    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "zero.dat", false)) << DBPFErrorText(reader.GetLastError());
    EXPECT_EQ(0u, reader.GetRecordSize(kKey));
    std::vector<uint8> bytes{1};
    EXPECT_TRUE(reader.ReadRecord(kKey, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(2u, reader.RecordCount());

    // A compressed set record of length 0 written by another tool opens as an empty set.
    DBPFTestImage image;
    image.AppendIndex({{kDBPFCompressedSetType, kDBPFCompressedSetGroup, kDBPFCompressedSetInstance, 96, 0}});
    WriteFileBytes(PathOf("emptyset.dat"), image.Bytes());
    cKWDBPFStore other;
    EXPECT_TRUE(OpenStore(other, "emptyset.dat", false));
    EXPECT_EQ(0u, other.RecordCount());
}

TEST_F(DBPFStoreTest, ARecordStoredPlainLeavesTheCompressedSetAlsoWhenItHadNoRecordBefore) {
    // A file whose compressed set lists a key that has no record (left by another tool).
    DBPFTestImage image;
    std::vector<uint8> set(16);
    store_le32(set.data(), kKey.type);
    store_le32(set.data() + 4, kKey.group);
    store_le32(set.data() + 8, kKey.instance);
    store_le32(set.data() + 12, 1000);
    const uint32 at = image.Append(set);
    image.AppendIndex({{kDBPFCompressedSetType, kDBPFCompressedSetGroup, kDBPFCompressedSetInstance, at, 16}});
    WriteFileBytes(PathOf("stale.dat"), image.Bytes());
    const std::vector<uint8> record = PatternBytes(10, 4);
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "stale.dat", true)) << DBPFErrorText(store.GetLastError());
        ASSERT_TRUE(store.StoreRecord(kKey, record.data(), 10, true));
        EXPECT_FALSE(store.IsCompressed(kKey));
        EXPECT_EQ(10u, store.GetRecordSize(kKey));
        ASSERT_TRUE(store.Close());
    }
    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "stale.dat", false));
    std::vector<uint8> bytes;
    EXPECT_TRUE(reader.ReadRecord(kKey, bytes));
    EXPECT_EQ(bytes, record);
}

TEST_F(DBPFStoreTest, ACrashBeforeTheHeaderIsWrittenLeavesTheOldDatabase) {
    std::map<std::pair<uint64, uint32>, std::vector<uint8>> before;
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "crash.dat", true));
    store.SetHoleUseFlags(cKWDBPFStore::kHoleUseReuse);
    for (uint32 i = 0; i < 40; ++i) {
        const std::vector<uint8> bytes =
            i % 2 ? CompressibleBytes(200 + i * 37, i) : PatternBytes(200 + i * 37, i);
        ASSERT_TRUE(store.StoreRecord({1, 2, i}, bytes.data(), uint32(bytes.size()), true));
    }
    ASSERT_TRUE(store.Flush(true));
    // Free some space and commit it, so that the next changes reuse holes.
    for (uint32 i = 0; i < 40; i += 4)
        ASSERT_TRUE(store.DeleteRecord({1, 2, i}));
    ASSERT_TRUE(store.Flush(true));
    before = Contents(store);
    const std::vector<uint8> oldFile = Bytes("crash.dat");

    for (uint32 i = 1; i < 40; i += 3) {
        const std::vector<uint8> bytes = PatternBytes(150 + i * 11, i + 100);
        ASSERT_TRUE(store.StoreRecord({1, 2, i}, bytes.data(), uint32(bytes.size()), true));
    }
    ASSERT_TRUE(store.DeleteRecord({1, 2, 2}));
    // A crash after records were written, before the flush: the file opens to the old contents.
    WriteFileBytes(PathOf("unflushed.dat"), Bytes("crash.dat"));
    {
        cKWDBPFStore old;
        ASSERT_TRUE(OpenStore(old, "unflushed.dat", false)) << DBPFErrorText(old.GetLastError());
        EXPECT_EQ(before, Contents(old));
    }
    ASSERT_TRUE(store.Flush(false));
    const auto after = Contents(store);
    std::vector<uint8> crashed = Bytes("crash.dat");
    ASSERT_NE(oldFile, crashed);
    // The moment before the header write: everything new is on disk, the header is the old one.
    std::memcpy(crashed.data(), oldFile.data(), kDBPFHeaderSize);
    WriteFileBytes(PathOf("crashed.dat"), crashed);
    cKWDBPFStore old;
    ASSERT_TRUE(OpenStore(old, "crashed.dat", false)) << DBPFErrorText(old.GetLastError());
    EXPECT_EQ(before, Contents(old));
    store.Close();

    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "crash.dat", false));
    EXPECT_EQ(after, Contents(reader));
}

TEST_F(DBPFStoreTest, ThousandsOfRecordsRoundTripThroughRewritesAndCompaction) {
    std::mt19937 random(7);
    std::map<std::pair<uint64, uint32>, std::vector<uint8>> expected;
    auto makeRecord = [&](uint32 i) {
        const uint32 kind = random() % 10;
        uint32 size = kind == 0  ? 0
                      : kind < 4 ? random() % 60
                      : kind < 9 ? random() % 3000
                                 : 20000 + random() % 50000;
        if (i == 7)
            size = 400000; // compressed in quick mode
        return (random() % 2) ? CompressibleBytes(size, i) : PatternBytes(size, i);
    };
    auto keyOf = [](uint32 i) { return cKWDBPFKeyTGI{0x1000 + i % 7, i % 13, i}; };
    auto put = [&](cKWDBPFStore& store, uint32 i) {
        const std::vector<uint8> bytes = makeRecord(i);
        const cKWDBPFKeyTGI key = keyOf(i);
        ASSERT_TRUE(store.StoreRecord(key, bytes.data(), uint32(bytes.size()), true));
        expected[{(uint64(key.type) << 32) | key.group, key.instance}] = bytes;
    };
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "many.dat", true));
        for (uint32 i = 0; i < 3000; ++i)
            put(store, i);
        ASSERT_TRUE(store.Close());
    }
    {
        cKWDBPFStore reader;
        ASSERT_TRUE(OpenStore(reader, "many.dat", false));
        EXPECT_EQ(expected, Contents(reader));
    }
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "many.dat", true));
        store.SetHoleUseFlags(cKWDBPFStore::kHoleUseReuse);
        for (uint32 round = 0; round < 3; ++round) {
            for (uint32 i = round; i < 3000; i += 5)
                put(store, i);
            for (uint32 i = round + 2; i < 3000; i += 17) {
                const cKWDBPFKeyTGI key = keyOf(i);
                if (store.DeleteRecord(key))
                    expected.erase({(uint64(key.type) << 32) | key.group, key.instance});
            }
            ASSERT_TRUE(store.Flush(true));
        }
        EXPECT_EQ(expected, Contents(store));
        ASSERT_TRUE(store.Close());
    }
    const size_t sparse = Bytes("many.dat").size();
    {
        cKWDBPFStore reader;
        ASSERT_TRUE(OpenStore(reader, "many.dat", false));
        EXPECT_EQ(expected, Contents(reader));
    }
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "many.dat", true));
        ASSERT_TRUE(store.CompactDatabase());
        uint32 count = 1, total = 1;
        ASSERT_TRUE(store.GetFreeSpaceMetrics(count, total));
        EXPECT_EQ(0u, total);
        EXPECT_EQ(expected, Contents(store));
        ASSERT_TRUE(store.Close());
    }
    EXPECT_LT(Bytes("many.dat").size(), sparse);
    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "many.dat", false));
    EXPECT_EQ(expected, Contents(reader));
    EXPECT_EQ(0u, reader.Header().holeCount);
}

TEST_F(DBPFStoreTest, CorruptFilesAreRefusedWithAReason) {
    // A valid base: two records, one of them compressed, and a compressed set record.
    const std::vector<uint8> text = CompressibleBytes(2000, 1);
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "base.dat", true));
        ASSERT_TRUE(store.StoreRecord({1, 1, 1}, text.data(), 2000, true));
        ASSERT_TRUE(store.StoreRecord({1, 1, 2}, text.data(), 40, true));
        ASSERT_TRUE(store.Close());
    }
    const std::vector<uint8> base = Bytes("base.dat");
    const uint32 indexOffset = Word(base, 40);
    const uint32 count = Word(base, 36);
    ASSERT_EQ(3u, count);
    // Finds the index entry of an instance.
    auto entryOf = [&](uint32 type, uint32 instance) {
        for (uint32 i = 0; i < count; ++i) {
            const uint32 at = indexOffset + 20 * i;
            if (Word(base, at) == type && Word(base, at + 8) == instance)
                return at;
        }
        ADD_FAILURE() << "no entry";
        return 0u;
    };
    const uint32 packed = entryOf(1, 1);
    const uint32 plain = entryOf(1, 2);
    const uint32 set = entryOf(kDBPFCompressedSetType, kDBPFCompressedSetInstance);

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8>&)> damage;
        eDBPFError expected;
    };
    const std::vector<Case> cases = {
        {"truncated inside the header", [](std::vector<uint8>& b) { b.erase(b.begin() + 50, b.end()); },
         eDBPFError::kReadFailed},
        {"major version 2", [](std::vector<uint8>& b) { store_le32(b.data() + 4, 2); },
         eDBPFError::kBadMajorVersion},
        {"truncated inside the index", [](std::vector<uint8>& b) { b.pop_back(); },
         eDBPFError::kIndexOutsideFile},
        {"huge index count", [](std::vector<uint8>& b) { store_le32(b.data() + 36, 0x7FFFFFE); },
         eDBPFError::kIndexCountBeyondFile},
        {"index count beyond the index size",
         [&](std::vector<uint8>& b) { store_le32(b.data() + 36, count + 1); },
         eDBPFError::kIndexCountBeyondFile},
        {"index inside the header", [](std::vector<uint8>& b) { store_le32(b.data() + 40, 20); },
         eDBPFError::kIndexOutsideFile},
        {"record size that wraps",
         [&](std::vector<uint8>& b) { store_le32(b.data() + plain + 16, 0xFFFFFF00); },
         eDBPFError::kIndexEntryOutsideFile},
        {"record at offset 40", [&](std::vector<uint8>& b) { store_le32(b.data() + plain + 12, 40); },
         eDBPFError::kIndexEntryOutsideFile},
        {"overlapping records",
         [&](std::vector<uint8>& b) { store_le32(b.data() + plain + 12, Word(base, packed + 12) + 1); },
         eDBPFError::kIndexEntriesOverlap},
        {"record over the index",
         [&](std::vector<uint8>& b) { store_le32(b.data() + plain + 12, indexOffset - 10); },
         eDBPFError::kIndexEntriesOverlap},
        {"hole count and size disagree",
         [](std::vector<uint8>& b) {
             store_le32(b.data() + 48, 3);
             store_le32(b.data() + 56, 32);
         },
         eDBPFError::kHoleRecordInvalid},
        {"huge hole count", [](std::vector<uint8>& b) { store_le32(b.data() + 48, 0x7FFFFFF); },
         eDBPFError::kHoleCountTooLarge},
        {"compressed size beyond the format",
         [&](std::vector<uint8>& b) {
             const uint32 at = Word(base, set + 12);
             for (uint32 e = 0; e < Word(base, set + 16) / 16; ++e)
                 if (Word(base, at + 16 * e + 8) == 1)
                     store_le32(b.data() + at + 16 * e + 12, 0xFFFFFFF0);
         },
         eDBPFError::kCompressedSetInvalid},
        {"compressed size beyond what the stored bytes decode to",
         [&](std::vector<uint8>& b) {
             const uint32 at = Word(base, set + 12);
             for (uint32 e = 0; e < Word(base, set + 16) / 16; ++e)
                 if (Word(base, at + 16 * e + 8) == 1)
                     store_le32(b.data() + at + 16 * e + 12, 0xFFFFF0);
         },
         eDBPFError::kCompressedSetInvalid},
    };
    for (const Case& c : cases) {
        std::vector<uint8> bytes = base;
        c.damage(bytes);
        WriteFileBytes(PathOf("bad.dat"), bytes);
        for (const bool write : {false, true}) {
            cKWDBPFStore store;
            EXPECT_FALSE(OpenStore(store, "bad.dat", write)) << c.name;
            EXPECT_FALSE(store.IsOpen()) << c.name;
            EXPECT_EQ(c.expected, store.GetLastError())
                << c.name << ": " << DBPFErrorText(store.GetLastError());
            EXPECT_EQ(bytes, Bytes("bad.dat")) << c.name << ": the file is not changed";
        }
    }

    // A damaged compressed block opens, but reading the record fails instead of giving zeros.
    std::vector<uint8> bytes = base;
    const uint32 block = Word(base, packed + 12);
    for (uint32 i = 12; i < Word(base, packed + 16); ++i)
        bytes[block + i] = 0xFF;
    WriteFileBytes(PathOf("block.dat"), bytes);
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "block.dat", false));
    std::vector<uint8> out;
    EXPECT_FALSE(store.ReadRecord({1, 1, 1}, out));
    EXPECT_EQ(eDBPFError::kCompressedDataInvalid, store.GetLastError());
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(store.ReadRecord({1, 1, 2}, out));
    EXPECT_EQ(40u, out.size());
}

TEST_F(DBPFStoreTest, UnsafeHolesInAFileAreNeverReused) {
    // A record at 96..196 and a hole list that claims the record's bytes and the header are free.
    DBPFTestImage image;
    const std::vector<uint8> record = PatternBytes(100, 9);
    image.Append(record);
    image.AppendIndex({{1, 1, 1, 96, 100}});
    image.AppendHoles({{100, 50}, {10, 40}});
    WriteFileBytes(PathOf("liar.dat"), image.Bytes());
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "liar.dat", true));
    uint32 count = 1, total = 1;
    ASSERT_TRUE(store.GetFreeSpaceMetrics(count, total));
    EXPECT_EQ(0u, count);
    const std::vector<uint8> other = PatternBytes(30, 10);
    ASSERT_TRUE(store.StoreRecord({2, 2, 2}, other.data(), 30, false));
    std::vector<uint8> back;
    ASSERT_TRUE(store.ReadRecord({1, 1, 1}, back));
    EXPECT_EQ(record, back);
}

TEST_F(DBPFStoreTest, EmbeddedDatabaseIsFoundAndRead) {
    DBPFTestImage image;
    const std::vector<uint8> record = PatternBytes(64, 11);
    image.Append(record);
    image.AppendIndex({{7, 8, 9, 96, 64}});
    std::vector<uint8> host(1000, 0x55);
    std::memcpy(host.data() + 700, DBPFEmbeddedMarker(), kDBPFEmbeddedMarkerSize);
    host.resize(716);
    host.insert(host.end(), image.Bytes().begin(), image.Bytes().end());
    WriteFileBytes(PathOf("host.bin"), host);
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "host.bin", false)) << DBPFErrorText(store.GetLastError());
    EXPECT_EQ(716u, store.GetStartOffset());
    std::vector<uint8> back;
    ASSERT_TRUE(store.ReadRecord({7, 8, 9}, back));
    EXPECT_EQ(record, back);
    store.Close();

    // Writing is refused, whether the start is found again or kept from the read, and the file is
    // left as it was.
    for (const bool sameStore : {false, true}) {
        cKWDBPFStore fresh;
        cKWDBPFStore& writer = sameStore ? store : fresh;
        EXPECT_FALSE(OpenStore(writer, "host.bin", true));
        EXPECT_EQ(eDBPFError::kEmbeddedNotWritable, writer.GetLastError());
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_EQ(host, Bytes("host.bin"));
    }
}

TEST_F(DBPFStoreTest, WritingIsRefusedWhereADamagedHeaderHidesAnEmbeddedDatabase) {
    // A header at offset 0 that fails only because the file is short, followed by the marker and a
    // database. Growing the file would make the outer header valid and hide every write made to the
    // inner database, so the writable open must fail and leave the bytes alone.
    std::vector<uint8> bytes(kDBPFHeaderSize + kDBPFEmbeddedMarkerSize);
    store_le32(bytes.data(), kPackedFileHeaderFileIdentifier);
    store_le32(bytes.data() + 40, 0x1000); // index offset beyond the end
    std::memcpy(bytes.data() + kDBPFHeaderSize, DBPFEmbeddedMarker(), kDBPFEmbeddedMarkerSize);
    DBPFTestImage inner;
    bytes.insert(bytes.end(), inner.Bytes().begin(), inner.Bytes().end());
    WriteFileBytes(PathOf("shadow.dat"), bytes);

    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "shadow.dat", false)) << DBPFErrorText(reader.GetLastError());
    EXPECT_EQ(kDBPFHeaderSize + kDBPFEmbeddedMarkerSize, reader.GetStartOffset());
    reader.Close();

    cKWDBPFStore writer;
    EXPECT_FALSE(OpenStore(writer, "shadow.dat", true));
    EXPECT_EQ(eDBPFError::kEmbeddedNotWritable, writer.GetLastError());
    EXPECT_EQ(bytes, Bytes("shadow.dat"));

    // A start set by hand is refused for writing before the file is even created.
    cKWDBPFStore manual;
    manual.SetStartOffset(64);
    EXPECT_FALSE(OpenStore(manual, "never.dat", true));
    EXPECT_EQ(eDBPFError::kEmbeddedNotWritable, manual.GetLastError());
    EXPECT_FALSE(std::filesystem::exists(PathOf("never.dat")));
}

TEST_F(DBPFStoreTest, RecordsStoredTogetherAreTheFileOneAtATimeMakes) {
    // Records compressed side by side are written exactly as one StoreRecord after another writes
    // them: the same blocks (one span and several, normal and quick mode), the same records left
    // plain (too small, not worth it, compression not switched on for their group), in the same places,
    // over a file that already holds records (holes reused).
    auto repeating = [](size_t n, uint32 seed) {
        std::vector<uint8> bytes = PatternBytes(2000, seed);
        bytes.resize(n);
        for (size_t i = 2000; i < n; ++i)
            bytes[i] = uint8(bytes[i - 2000] + (i % 97 == 0 ? 1 : 0));
        return bytes;
    };
    const std::vector<std::vector<uint8>> records = {
        repeating(46000, 1), PatternBytes(30, 2), PatternBytes(5000, 3),      repeating(700000, 4),
        repeating(120, 5),   repeating(9000, 6),  repeating(300000, 7), {},
    };
    std::vector<cKWDBPFKeyTGI> keys;
    for (uint32 i = 0; i < records.size(); ++i)
        keys.push_back({0x10u + i, i == 5 ? 0x23u : 0x22u, i});
    auto write = [&](const std::string& name, bool together) {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, name, true));
        ASSERT_TRUE(store.StoreRecord(keys[0], records[1].data(), 30, true));
        ASSERT_TRUE(store.StoreRecord(keys[3], records[5].data(), 9000, true));
        ASSERT_TRUE(store.Flush(false));
        store.EnableCompressionForAllRecords(false);
        store.EnableCompressionByGroup(0x22, true);
        if (together) {
            std::vector<const void*> data;
            std::vector<uint32> sizes;
            for (const auto& r : records) {
                data.push_back(r.data());
                sizes.push_back(uint32(r.size()));
            }
            ASSERT_TRUE(store.StoreRecords(keys.data(), data.data(), sizes.data(), uint32(keys.size())));
        } else {
            for (size_t i = 0; i < records.size(); ++i)
                ASSERT_TRUE(store.StoreRecord(keys[i], records[i].data(), uint32(records[i].size()), true));
        }
        for (size_t i = 0; i < records.size(); ++i) {
            std::vector<uint8> back;
            ASSERT_TRUE(store.ReadRecord(keys[i], back));
            EXPECT_TRUE(back == records[i]) << "record " << i;
        }
        ASSERT_TRUE(store.Close());
    };
    write("alone.dat", false);
    write("together.dat", true);
    const std::vector<uint8> alone = Bytes("alone.dat");
    EXPECT_TRUE(alone == Bytes("together.dat"));
    // Both kinds of block and plain records are there.
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "together.dat", false));
    const bool compressed[] = {true, false, false, true, false, false, true, false};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(store.IsCompressed(keys[i]), compressed[i]) << "record " << i;
}

TEST_F(DBPFStoreTest, RecordsStoredTogetherInQuickModeAreQuickBlocksWhateverTheirSize) {
    // With quick mode asked for, a record that normal mode would compress by its size (and one that
    // is quick anyway) is stored as the quick block of its bytes; records too small to compress stay
    // plain.
    std::vector<uint8> small = PatternBytes(2000, 8);
    small.resize(46000);
    for (size_t i = 2000; i < small.size(); ++i)
        small[i] = uint8(small[i - 2000] + (i % 89 == 0 ? 1 : 0));
    std::vector<uint8> large(300000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = small[i % small.size()] ^ uint8(i / 46000);
    const std::vector<std::vector<uint8>> records = {small, PatternBytes(30, 9), large};
    const cKWDBPFKeyTGI keys[] = {{0x40, 0x22, 0}, {0x40, 0x22, 1}, {0x40, 0x22, 2}};
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "quick.dat", true));
        store.EnableCompressionForAllRecords(true);
        const void* data[] = {records[0].data(), records[1].data(), records[2].data()};
        const uint32 sizes[] = {46000, 30, 300000};
        ASSERT_TRUE(store.StoreRecords(keys, data, sizes, 3, nullptr, true));
        ASSERT_TRUE(store.Close());
    }
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "quick.dat", false));
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<uint8> back;
        ASSERT_TRUE(store.ReadRecord(keys[i], back));
        EXPECT_TRUE(back == records[i]) << "record " << i;
    }
    EXPECT_FALSE(store.IsCompressed(keys[1]));
    for (const size_t i : {size_t(0), size_t(2)}) {
        ASSERT_TRUE(store.IsCompressed(keys[i])) << "record " << i;
        cKWDBPFRecordDataInfo where;
        ASSERT_TRUE(store.Find(keys[i], where));
        std::vector<uint8> stored(where.size);
        ASSERT_TRUE(store.ReadFileSpan(stored.data(), where.offset, where.size));
        for (const bool quick : {true, false}) {
            std::vector<uint8> block(JNGetMaxCompressedBlockLength(uint32(records[i].size())));
            uint32 length = 0;
            ASSERT_TRUE(JNCompressBlock(records[i].data(), uint32(records[i].size()), block.data(), quick, length));
            block.resize(length);
            // Each record's normal block differs from its quick block: the test tells them apart.
            EXPECT_EQ(stored == block, quick) << "record " << i << (quick ? " quick" : " normal");
        }
    }
}

TEST_F(DBPFStoreTest, AFileWithRepeatedKeysKeepsEveryRecordThroughRewritesAndCompaction) {
    // A file another tool wrote: a key listed twice (the later entry claiming more bytes, over the
    // next record's), a compressed record whose key the compressed set lists twice with different
    // sizes, a set entry for a key without a record, and a record of the compressed set's type
    // under another group.
    DBPFTestImage image;
    const std::vector<uint8> plain = PatternBytes(100, 1);
    const std::vector<uint8> packedSource = CompressibleBytes(3000, 2);
    const std::vector<uint8> odd = PatternBytes(40, 3);
    std::vector<uint8> block;
    ASSERT_TRUE(DBPFCompressRecord(packedSource.data(), uint32(packedSource.size()), block));
    const uint32 plainAt = image.Append(plain);
    const uint32 blockAt = image.Append(block);
    const uint32 oddAt = image.Append(odd);
    const cKWDBPFKeyTGI kPlain{1, 1, 1}, kPacked{2, 2, 2}, kOdd{kDBPFCompressedSetType, 5, 5};
    const cKWDBPFKeyTGI kAbsent{3, 3, 3};
    std::vector<uint8> set(48);
    const uint32 setWords[12] = {2, 2, 2, 3000, 2, 2, 2, 17, 3, 3, 3, 500};
    for (int w = 0; w < 12; ++w)
        store_le32(set.data() + 4 * w, setWords[w]);
    const uint32 setAt = image.Append(set);
    image.AppendIndex({{1, 1, 1, plainAt, 100},
                       {2, 2, 2, blockAt, uint32(block.size())},
                       {kOdd.type, kOdd.group, kOdd.instance, oddAt, 40},
                       {kDBPFCompressedSetType, kDBPFCompressedSetGroup, kDBPFCompressedSetInstance, setAt, 48},
                       {1, 1, 1, plainAt, 150},
                       {2, 2, 2, 0, 7}});
    WriteFileBytes(PathOf("plugin.dat"), image.Bytes());

    auto expectRecords = [&](cKWDBPFStore& store, const char* when) {
        SCOPED_TRACE(when);
        std::vector<uint8> bytes;
        EXPECT_TRUE(store.ReadRecord(kPlain, bytes));
        EXPECT_EQ(plain, bytes);
        EXPECT_TRUE(store.ReadRecord(kPacked, bytes)) << DBPFErrorText(store.GetLastError());
        EXPECT_EQ(packedSource, bytes);
        EXPECT_EQ(3000u, store.GetRecordSize(kPacked));
        EXPECT_TRUE(store.ReadRecord(kOdd, bytes));
        EXPECT_EQ(odd, bytes);
    };
    const std::vector<uint8> added = CompressibleBytes(800, 4);
    const std::vector<uint8> overAbsent = PatternBytes(60, 5);
    {
        cKWDBPFStore store;
        ASSERT_TRUE(OpenStore(store, "plugin.dat", true)) << DBPFErrorText(store.GetLastError());
        expectRecords(store, "as written by the other tool");
        ASSERT_TRUE(store.StoreRecord({4, 4, 4}, added.data(), uint32(added.size()), true));
        ASSERT_TRUE(store.StoreRecord(kAbsent, overAbsent.data(), uint32(overAbsent.size()), false));
        ASSERT_TRUE(store.StoreRecord({9, 9, 9}, odd.data(), uint32(odd.size()), false));
        ASSERT_TRUE(store.DeleteRecord({9, 9, 9}));
        ASSERT_TRUE(store.Flush(false));
        expectRecords(store, "after a flush");
        ASSERT_FALSE(store.IsCompact());
        ASSERT_TRUE(store.CompactDatabase());
        expectRecords(store, "after compaction");
        ASSERT_TRUE(store.Close());
    }
    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "plugin.dat", false)) << DBPFErrorText(reader.GetLastError());
    expectRecords(reader, "reopened");
    std::vector<uint8> bytes;
    EXPECT_TRUE(reader.ReadRecord({4, 4, 4}, bytes));
    EXPECT_EQ(added, bytes);
    EXPECT_TRUE(reader.ReadRecord(kAbsent, bytes));
    EXPECT_EQ(overAbsent, bytes);
}

// A second store that opened a file another store holds for writing kept an index and free space of
// its own: each wrote its records into space the other thought free, and the one closed last
// replaced the index the other had written, so that the other's records were lost. A second
// writable open of the file, by its path or another that reaches it, is refused; reading is not.
TEST_F(DBPFStoreTest, AFileIsOpenForWritingThroughOneStoreAtATime) {
    const std::vector<uint8> mine = PatternBytes(300, 1);
    cKWDBPFStore writer;
    ASSERT_TRUE(OpenStore(writer, "one.dat", true));
    ASSERT_TRUE(writer.StoreRecord(kKey, mine.data(), 300, false));
    ASSERT_TRUE(writer.Flush(false));
    std::filesystem::create_hard_link(PathOf("one.dat"), PathOf("link.dat"));
    std::filesystem::create_symlink(PathOf("one.dat"), PathOf("symlink.dat"));
    const std::vector<uint8> before = Bytes("one.dat");
    for (const std::string name : {"one.dat", "link.dat", "symlink.dat", "./one.dat"}) {
        SCOPED_TRACE(name);
        cKWDBPFStore second;
        EXPECT_FALSE(OpenStore(second, name, true));
        EXPECT_EQ(eDBPFError::kFileInUse, second.GetLastError());
        EXPECT_FALSE(second.IsOpen());
        cKWDBPFStore reader;
        ASSERT_TRUE(OpenStore(reader, name, false)) << "reading is never refused";
        std::vector<uint8> back;
        ASSERT_TRUE(reader.ReadRecord(kKey, back));
        EXPECT_EQ(mine, back);
    }
    EXPECT_EQ(before, Bytes("one.dat")) << "the refused opens changed nothing";

    // The hold moves with a compaction to the compacted file, and ends with the close.
    const std::vector<uint8> smaller = PatternBytes(40, 2);
    ASSERT_TRUE(writer.StoreRecord(kKey, smaller.data(), 40, false));
    ASSERT_TRUE(writer.Flush(false));
    ASSERT_TRUE(writer.ShouldCompactDatabase());
    ASSERT_TRUE(writer.CompactDatabase());
    {
        cKWDBPFStore second;
        EXPECT_FALSE(OpenStore(second, "one.dat", true)) << "after the compaction";
        EXPECT_EQ(eDBPFError::kFileInUse, second.GetLastError());
    }
    ASSERT_TRUE(writer.Close());
    {
        cKWDBPFStore second;
        ASSERT_TRUE(OpenStore(second, "one.dat", true)) << "once the writer has closed";
        std::vector<uint8> back;
        ASSERT_TRUE(second.ReadRecord(kKey, back));
        EXPECT_EQ(smaller, back);
        ASSERT_TRUE(second.Close());
    }

    // A writable open that fails for its file's contents, or for another writer, holds nothing.
    WriteFileBytes(PathOf("bad.dat"), std::vector<uint8>(96, 0xEE));
    std::vector<uint8> bad = ReadFileBytes(PathOf("bad.dat"));
    std::copy_n("DBPF", 4, bad.begin());
    WriteFileBytes(PathOf("bad.dat"), bad);
    for (int attempt = 0; attempt < 2; ++attempt) {
        cKWDBPFStore store;
        EXPECT_FALSE(OpenStore(store, "bad.dat", true));
        EXPECT_NE(eDBPFError::kFileInUse, store.GetLastError()) << "attempt " << attempt;
    }
}

// A failure that no call to the system is behind (a record no packed file can hold) tells no
// system reason, though the same file met one earlier that the store got past: the player is never
// shown the reason of an older, unrelated failure.
TEST_F(DBPFStoreTest, AFailureOfNoSystemCallTellsNoOlderSystemReason) {
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "db.dat", true));
    ASSERT_TRUE(store.Flush(false));
    const std::vector<uint8> bytes = PatternBytes(1000, 3);
    ASSERT_TRUE(store.StoreRecord(kKey, bytes.data(), 1000, false)) << "held in the file's buffer";
    {
        const FileSizeLimit full(std::filesystem::file_size(PathOf("db.dat")));
        EXPECT_FALSE(store.SetFileBuffering(0, 0)) << "the held record cannot be written out";
    }
    ASSERT_TRUE(store.Flush(false)) << "with room again the record goes out";
    EXPECT_FALSE(store.StoreRecord({1, 2, 3}, bytes.data(), 0xFFFFFF00u, false));
    EXPECT_EQ(store.GetSystemError(), 0);
    ASSERT_TRUE(store.Close());
    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "db.dat", false));
    std::vector<uint8> back;
    ASSERT_TRUE(reader.ReadRecord(kKey, back));
    EXPECT_EQ(back, bytes);
}

// Each failed call tells its own reason, whatever an earlier call met: a flush the system refuses
// tells that, a failure no system call is behind that follows it tells none (the file's own last
// error is still the refused write's), and a call that succeeds leaves the last failure's reason
// for a caller that asks once its work is closed.
TEST_F(DBPFStoreTest, EachFailedCallTellsItsOwnSystemReason) {
    cKWDBPFStore store;
    ASSERT_TRUE(OpenStore(store, "db.dat", true));
    ASSERT_TRUE(store.Flush(false));
    const std::vector<uint8> bytes = PatternBytes(5000, 4);
    std::vector<uint8> back;
    {
        const FileSizeLimit full(std::filesystem::file_size(PathOf("db.dat")));
        ASSERT_TRUE(store.StoreRecord(kKey, bytes.data(), uint32(bytes.size()), false));
        EXPECT_FALSE(store.Flush(false));
        EXPECT_EQ(store.GetSystemError(), EFBIG);
        EXPECT_FALSE(store.StoreRecord({1, 2, 3}, bytes.data(), 0xFFFFFF00u, false))
            << "larger than a file holds";
        EXPECT_EQ(store.GetSystemError(), 0) << "the reason of an earlier call";
        EXPECT_FALSE(store.Flush(false));
        EXPECT_EQ(store.GetSystemError(), EFBIG);
        EXPECT_FALSE(store.ReadRecord({9, 9, 9}, back)) << "no such record";
        EXPECT_EQ(store.GetSystemError(), 0) << "the reason of an earlier call";
        EXPECT_FALSE(store.Flush(false));
    }
    ASSERT_TRUE(store.ReadRecord(kKey, back));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(store.GetSystemError(), EFBIG) << "a call that succeeds keeps the last failure's reason";
    ASSERT_TRUE(store.Close()) << "with room again everything goes out";
    EXPECT_EQ(store.GetSystemError(), EFBIG);
    cKWDBPFStore reader;
    ASSERT_TRUE(OpenStore(reader, "db.dat", false));
    ASSERT_TRUE(reader.ReadRecord(kKey, back));
    EXPECT_EQ(back, bytes);
}
