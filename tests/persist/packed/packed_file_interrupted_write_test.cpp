// A packed file whose writing stops part way: the disk fills at any byte of a close (the file cannot
// grow past a limit), with the process going on after the failed write or killed by it. Opened
// again, the file holds the records as they were before or as they were written, never a mix of
// the two or an index that does not open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ground/sanitizers.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"

namespace interrupted_write {

using RecordMap = std::map<cKWPersistResourceKey, std::vector<uint8>>;

std::vector<uint8> Pattern(size_t n, uint32 seed, bool compressible) {
    std::vector<uint8> bytes(n);
    uint32 state = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = compressible ? uint8("abcab"[(i / 7 + seed) % 5]) : uint8(state >> 24);
    }
    return bytes;
}

const cKWPersistResourceKey kLonger(0x10, 1, 1), kShorter(0x10, 1, 2), kDeleted(0x10, 1, 3),
    kKept(0x10, 1, 4), kAdded(0x10, 1, 5), kPacked(0x20, 1, 6);

RecordMap Before() {
    return {{kLonger, Pattern(60, 1, false)},
            {kShorter, Pattern(90, 2, false)},
            {kDeleted, Pattern(80, 3, false)},
            {kKept, Pattern(40, 4, false)},
            {kPacked, Pattern(900, 5, true)}};
}

RecordMap After() {
    return {{kLonger, Pattern(170, 11, false)},
            {kShorter, Pattern(20, 12, false)},
            {kKept, Pattern(40, 4, false)},
            {kAdded, Pattern(50, 13, false)},
            {kPacked, Pattern(1300, 14, true)}};
}

// Opens the file at `path`; null when it does not open.
cKWDBSegmentPackedFile* OpenSegment(const std::string& path, bool write) {
    auto* segment = new cKWDBSegmentPackedFile();
    segment->AddRef();
    const cJNString name(path.c_str());
    if (segment->Init(1, &name, false) && segment->Open(true, write))
        return segment;
    segment->Shutdown();
    segment->Release();
    return nullptr;
}

void Done(cKWDBSegmentPackedFile* segment) {
    segment->Shutdown();
    segment->Release();
}

// Turns the file's records from Before() into After(), the ways a caller does: whole writes, a
// write through an open record, a deletion, records stored compressed. The result is the close's.
bool Rewrite(const std::string& path, int32 holeUse) {
    cKWDBSegmentPackedFile* segment = OpenSegment(path, true);
    if (!segment)
        return false;
    segment->SetHoleUseFlags(holeUse);
    segment->EnableCompressionForAllRecords(false);
    segment->EnableCompressionByType(kPacked.mType, true);
    const RecordMap after = After();
    bool ok = segment->DeleteRecord(kDeleted);
    for (const cKWPersistResourceKey& key : {kShorter, kLonger, kPacked}) {
        const std::vector<uint8>& bytes = after.at(key);
        ok = segment->WriteRecord(key, const_cast<uint8*>(bytes.data()), uint32(bytes.size())) && ok;
    }
    cIKWPersistDBRecord* record = nullptr;
    if (segment->CreateNewRecord(kAdded, &record)) {
        const std::vector<uint8>& bytes = after.at(kAdded);
        ok = record->SetFieldVoid(bytes.data(), uint32(bytes.size())) && ok;
        ok = segment->CloseRecord(&record) && ok;
    } else {
        ok = false;
    }
    ok = segment->Close() && ok;
    Done(segment);
    return ok;
}

// The records of the file, or nothing in `opened` when it does not open.
RecordMap Read(const std::string& path, bool& opened) {
    RecordMap contents;
    cKWDBSegmentPackedFile* segment = OpenSegment(path, false);
    opened = segment != nullptr;
    if (!segment)
        return contents;
    cKWPersistResourceKeyList keys;
    segment->GetResourceKeyList(&keys, nullptr);
    for (uint32 i = 0; i < keys.Size(); ++i) {
        const cKWPersistResourceKey key = keys.GetKey(i);
        uint32 size = 0;
        const uint32 total = segment->ReadRecord(key, nullptr, size);
        std::vector<uint8> bytes(total == kJNInvalidSize ? 0 : total);
        size = uint32(bytes.size());
        if (total == kJNInvalidSize || segment->ReadRecord(key, bytes.data(), size) != total)
            bytes.assign({0xDE, 0xAD}); // an unreadable record differs from every expected one
        contents[key] = bytes;
    }
    segment->Close();
    Done(segment);
    return contents;
}

// Runs Rewrite in a child process whose files cannot grow past `limit` bytes. With `killed`, the
// write that would pass the limit ends the process, as a crash at that moment would; otherwise it
// fails and the child goes on. Returns the child's exit: 0 the close succeeded, 1 it failed,
// 2 killed by the limit, 3 anything else.
int RewriteInChild(const std::string& path, int32 holeUse, rlim_t limit, bool killed) {
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        rlimit lowered{};
        getrlimit(RLIMIT_FSIZE, &lowered);
        lowered.rlim_cur = limit;
        if (setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            _exit(3);
        _exit(Rewrite(path, holeUse) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return 3;
    if (WIFEXITED(status) && WEXITSTATUS(status) <= 1)
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ ? 2 : 3;
}

std::vector<uint8> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace interrupted_write

// Every limit from the old file's length to past the new one's, for holes reused in place and for a
// close that compacts into a new file.
TEST(PackedFileInterruptedWrite, AFullDiskAtAnyByteLeavesTheOldOrTheNewRecords) {
#ifdef VELDRANE_THREAD_SANITIZER
    // The children compress on workers of their own, and the thread checker cannot follow a child
    // that starts threads after a fork with threads.
    GTEST_SKIP() << "threads started after a fork";
#endif
    using namespace interrupted_write;
    PersistTestFolder folder;
    const std::string base = folder / "base.dat";
    {
        cKWDBSegmentPackedFile* segment = OpenSegment(base, true);
        ASSERT_NE(segment, nullptr);
        segment->EnableCompressionForAllRecords(false);
        segment->EnableCompressionByType(kPacked.mType, true);
        for (const auto& [key, bytes] : Before())
            ASSERT_TRUE(segment->WriteRecord(key, const_cast<uint8*>(bytes.data()), uint32(bytes.size())));
        ASSERT_TRUE(segment->Close());
        Done(segment);
    }
    const std::vector<uint8> original = FileBytes(base);
    bool opened = false;
    ASSERT_EQ(Before(), Read(base, opened));

    // The whole rewrite, unhindered, to know how far the file grows: in place when holes are reused,
    // and as far before a compaction writes the smaller file beside it.
    const std::string path = folder / "file.dat";
    WriteBytes(path, original);
    ASSERT_TRUE(Rewrite(path, 2));
    ASSERT_EQ(After(), Read(path, opened));
    const rlim_t grown = rlim_t(std::filesystem::file_size(path));
    ASSERT_GT(grown, original.size()) << "the rewrite must grow the file for the sweep to mean anything";
    WriteBytes(path, original);
    ASSERT_TRUE(Rewrite(path, 3));
    ASSERT_EQ(After(), Read(path, opened));
    ASSERT_LT(std::filesystem::file_size(path), grown) << "the close compacts";

    for (const int32 holeUse : {2, 3}) {
        SCOPED_TRACE(holeUse == 2 ? "holes reused" : "compaction allowed");
        int failures = 0, kills = 0;
        for (rlim_t limit = rlim_t(original.size()); limit <= grown + 64; limit += 5) {
            for (const bool killed : {false, true}) {
                WriteBytes(path, original);
                const int outcome = RewriteInChild(path, holeUse, limit, killed);
                ASSERT_NE(outcome, 3) << "limit " << limit;
                failures += outcome == 1;
                kills += outcome == 2;
                const RecordMap contents = Read(path, opened);
                ASSERT_TRUE(opened) << "limit " << limit << (killed ? ", killed" : "");
                if (outcome == 0)
                    ASSERT_EQ(After(), contents) << "a close reported whole at limit " << limit;
                else
                    ASSERT_TRUE(contents == Before() || contents == After())
                        << "a mix of old and new records at limit " << limit << (killed ? ", killed" : "");
            }
        }
        EXPECT_GT(failures, 0) << "no limit made the close fail";
        EXPECT_GT(kills, 0) << "no limit ended the process";
    }
}

// A record too large for memory spills to a temporary file; a disk that fills while it is written
// there, or while it is copied into the packed file, shows in a failed write or a failed close,
// never in a record committed with bytes missing or zeroed.
TEST(PackedFileInterruptedWrite, ASpilledRecordCutShortByTheDiskIsReportedNotCommitted) {
    using namespace interrupted_write;
    PersistTestFolder folder;
    const std::vector<uint8> bytes = Pattern(2600000, 7, false);
    const cKWPersistResourceKey key(0x30, 1, 1);
    const std::string kept = "kept";
    for (const rlim_t limit : {rlim_t(1500000), rlim_t(2100000), rlim_t(2599000), rlim_t(3000000)}) {
        SCOPED_TRACE(limit);
        const std::string path = folder / ("spill" + std::to_string(limit) + ".dat");
        cKWDBSegmentPackedFile* segment = OpenSegment(path, true);
        ASSERT_NE(segment, nullptr);
        segment->EnableCompressionForAllRecords(false);
        ASSERT_TRUE(segment->WriteRecord({0x30, 1, 2}, const_cast<char*>(kept.data()), uint32(kept.size())));
        ASSERT_TRUE(segment->Flush());
        bool written = true, closed = false;
        {
            signal(SIGXFSZ, SIG_IGN);
            rlimit saved{}, lowered{};
            getrlimit(RLIMIT_FSIZE, &saved);
            lowered = saved;
            lowered.rlim_cur = limit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
            cIKWPersistDBRecord* record = nullptr;
            if (segment->CreateNewRecord(key, &record)) {
                for (size_t at = 0; at < bytes.size(); at += 1000)
                    written = record->SetFieldVoid(bytes.data() + at, 1000) && written;
                closed = segment->CloseRecord(record);
                record->Release();
            }
            closed = segment->Close() && closed;
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, SIG_DFL);
        }
        Done(segment);
        bool opened = false;
        const RecordMap contents = Read(path, opened);
        ASSERT_TRUE(opened);
        EXPECT_EQ(contents.count({0x30, 1, 2}), 1u);
        if (written && closed)
            EXPECT_TRUE(contents.count(key) && contents.at(key) == bytes)
                << "reported whole, stored otherwise";
        if (contents.count(key))
            EXPECT_TRUE(contents.at(key) == bytes) << "a cut record was committed";
        if (limit < bytes.size())
            EXPECT_FALSE(written && closed) << "a record the disk could not hold was reported whole";
        else
            EXPECT_TRUE(written && closed) << "a record with room enough failed";
    }
}
