// One open packed database file: its header, index, free space and compressed set in memory, the
// reading and writing of stored bytes, flushing and compaction. The packed file segment is built on
// it; it knows nothing of records as objects.
//
// Crash safety. What the header on disk points at (the committed state: records, index record, hole
// record, compressed set record) is never written over before a new header replaces it:
//  - areas that the committed state uses are, when freed, kept aside and become reusable holes only
//    once the next header is on disk;
//  - the index and hole records are always written to fresh space;
//  - a flush writes record data, the index and the hole record, commits them to the disk, and only
//    then writes the header that points at them (and commits again).
// A crash at any moment therefore leaves the old or the new state whole. Compaction writes a
// complete new file beside the old one and renames it over it.
//
// A file written beside its target and renamed over it once whole (see SetReplacementFile) is read
// by nobody before the rename, which syncs it whole first: its flushes write the header with the
// rest and wait for the disk only once, at that commit.
#pragma once

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "persist/packed/dbpf_compressed_set.h"
#include "persist/packed/dbpf_holes.h"
#include "persist/packed/dbpf_index.h"
#include "util/io/jn_file.h"

class cJNRefSpansAhead;

class cKWDBPFStore {
public:
    // Hole-use flag bits.
    enum : int32 { kHoleUseCompact = 1, kHoleUseReuse = 2 };

    cKWDBPFStore();
    ~cKWDBPFStore();
    cKWDBPFStore(const cKWDBPFStore&) = delete;
    cKWDBPFStore& operator=(const cKWDBPFStore&) = delete;

    // Path and database start; both can change only while closed.
    bool SetPath(const cIKWString& path);
    const cJNString& GetPath() const { return mPath; }
    bool SetStartOffset(uint32 start);
    uint32 GetStartOffset() const { return mStart; }
    bool SetFileBuffering(uint32 readSize, uint32 writeSize);

    // Opens the file for reading, or for reading and writing. A file that is empty or holds no
    // database becomes an empty database when opened writable; read-only, it is refused. A header
    // that is valid but is followed by a bad index, hole or compressed set record is refused in
    // both modes and the file is not changed. A database that does not start at offset 0 (one
    // embedded in a larger file, or a start set with SetStartOffset) opens only for reading; asked
    // for writing, the open fails with kEmbeddedNotWritable and the file is not changed. A failed
    // open leaves the store closed, with the reason in GetLastError.
    //
    // One file is open for writing through one store at a time in the process: a writable open of a
    // file that another store holds writable, under whatever path, fails with kFileInUse and leaves
    // the file as it is (each store keeps its own index and free space, so two would write over
    // each other's records, and the second to close would replace what the first wrote). Opening
    // for reading is never refused for that.
    bool Open(bool write);
    bool IsOpen() const { return mOpen; }
    bool IsWritable() const { return mOpen && mWritable; }
    // Flushes when writable, then closes whatever happened; the result is the flush's.
    bool Close();
    // Closes without writing anything more: for a file being given up (a failed save's new file,
    // which goes), so that what it holds is let go of even with no memory left. Allocates nothing.
    void Abandon();
    // Writes the compressed set, index and hole records and the header, in an order that keeps the
    // file valid at every step. Compacts first when that is allowed, worthwhile and `mayCompact`.
    bool Flush(bool mayCompact);
    // Whether the file is a new one that its owner syncs whole and renames into place once it is
    // closed (as cJNFile::CommitReplacementFile does): its flushes then leave syncing to that
    // commit. A store over any other file must keep this off (the default), or a crash could leave
    // a header pointing at data that never reached the disk.
    void SetReplacementFile(bool on) { mReplacementFile = on; }
    eDBPFError GetLastError() const { return mLastError; }
    // The system's error number behind the last call that failed since the store was opened (a
    // full disk, a file grown past its limit, no descriptor left, no memory), 0 when no call to the
    // system was behind that failure: each failed call tells its own reason, never one an earlier
    // call met. Calls that succeed leave it as it is, and it outlives the close, so that a failed
    // save can tell the player why once it has closed its file.
    int GetSystemError() const { return mSystemError; }

    // The header as read at open (or as made for a new file).
    const cKWDBPFHeaderRecord& Header() const { return mHeader; }
    void SetNextUserVersion(uint32 major, uint32 minor) {
        mNextUserMajor = major;
        mNextUserMinor = minor;
    }
    void GetNextUserVersion(uint32& major, uint32& minor) const {
        major = mNextUserMajor;
        minor = mNextUserMinor;
    }

    // The index. The compressed set record is in it like every record.
    const cKWDBPFIndexMap& Index() const { return mIndex; }
    bool Find(const cKWDBPFKeyTGI& key, cKWDBPFRecordDataInfo& data) const;
    // Every key but that of the compressed set record, in key order.
    std::vector<cKWDBPFKeyTGI> Keys() const;
    uint32 RecordCount() const;

    // The compressed set.
    bool IsCompressed(const cKWDBPFKeyTGI& key, uint32* uncompressedSize = nullptr) const;
    void SetRecordCompressed(const cKWDBPFKeyTGI& key, bool compressed, uint32 uncompressedSize);
    // Compression settings for records stored through StoreRecord with compression asked.
    void EnableCompressionForAllRecords(bool on) { mCompressAll = on; }
    void EnableCompressionByType(uint32 type, bool on);
    void EnableCompressionByGroup(uint32 group, bool on);
    bool ShouldRecordBeCompressed(const cKWDBPFKeyTGI& key, uint32 size) const;

    // The record's size as callers see it (uncompressed), or kJNInvalidSize when absent.
    uint32 GetRecordSize(const cKWDBPFKeyTGI& key) const;
    // Reads the stored bytes of a compressed record and decompresses them into `out` (which holds
    // `capacity` bytes); outLength is the number of bytes delivered, 0 on failure.
    eDBPFError DecompressRecord(const cKWDBPFKeyTGI& key, void* out, uint32 capacity, uint32& outLength);
    // The whole record, decompressed when it is stored compressed.
    bool ReadRecord(const cKWDBPFKeyTGI& key, std::vector<uint8>& out);

    // File access, offsets from the database start. Reading needs the whole length.
    bool ReadFileSpan(void* buffer, uint32 offset, uint32 length);
    bool ReadFileSpanWithCount(void* buffer, uint32 offset, uint32& length);
    bool WriteFileSpan(const void* data, uint32 offset, uint32 length);
    uint32 FileLength();

    // Stores the bytes under the key, compressed when `compress` is set and the policy says so. The
    // old record of the key, if any, stays whole until the new bytes are written; a failed store
    // leaves it in place.
    bool StoreRecord(const cKWDBPFKeyTGI& key, const void* data, uint32 size, bool compress);
    // Stores the records in order, each as StoreRecord with compression asked would (the same bytes
    // in the same places), but compresses those the policy compresses side by side first. Stops at
    // the first record that fails (those before it are stored) and returns false. `ahead`, when not
    // null, gives for each record the spans of it encoded ahead, or null (see cJNRefSpansAhead).
    // `quick` compresses every record in quick mode, whatever its size: a little larger, much sooner,
    // for records that must be written while the player waits; `fast` in the compressor's fast mode
    // (see kJNRefFast), larger still on some data, sooner still.
    bool StoreRecords(const cKWDBPFKeyTGI* keys, const void* const* data, const uint32* sizes, uint32 count,
                      cJNRefSpansAhead* const* ahead = nullptr, bool quick = false, bool fast = false);
    // The same, for bytes that `write` puts into the file itself: it is called with the offset of
    // `size` allocated bytes and returns whether it wrote them all. With `uncompressedSize`, the
    // bytes are the record compressed from that many, and the record is marked compressed with them.
    bool StoreRecordWith(const cKWDBPFKeyTGI& key, uint32 size,
                         const std::function<bool(uint32 offset)>& write,
                         uint32 uncompressedSize = kJNInvalidSize);
    bool DeleteRecord(const cKWDBPFKeyTGI& key);

    // Free space.
    bool AllocateSpace(uint32& offset, uint32 size);
    bool FreeSpace(uint32 offset, uint32 size);
    bool GetFreeSpaceMetrics(uint32& count, uint32& total) const;
    void SetHoleUseFlags(int32 flags) { mHoleUseFlags = flags; }
    int32 GetHoleUseFlags() const { return mHoleUseFlags; }
    void SetHoleCompactionMinimumRatio(float ratio) { mCompactionRatio = ratio; }
    bool ShouldCompactDatabase();
    // True when the database has no free space and no hole record.
    bool IsCompact() const;
    // Rewrites the database into a new file with no free space and renames it over the old one.
    // The store stays open; on failure the old file and the store are as they were. A database
    // that is already compact gives true at once, also when it is read-only.
    bool CompactDatabase();

    // Use counts of types and groups. Without counting, the distinct types (groups) of the index
    // and of `extra` are counted on demand. False when counting could not be turned on for want of
    // memory: it stays off.
    bool EnableUsedTypeAndGroupCounting(bool on);
    uint32 GetUsedTypeCount(const std::vector<cKWDBPFKeyTGI>& extra) const;
    uint32 GetUsedGroupCount(const std::vector<cKWDBPFKeyTGI>& extra) const;

    // The clock that stamps header times (seconds since 1970); null restores time().
    using Clock = uint32 (*)();
    static void SetClock(Clock clock);

private:
    // Marks one public call while it runs (the calls it makes itself are part of it), so that the
    // reason told for its failure is its own.
    class cCall;

    void Reset();
    // A failure: its reason is the error of the system call that failed in this call, noted as it
    // failed (see Kept), or none.
    bool Fail(eDBPFError error);
    // A failure for want of memory: ENOMEM is the reason told, as no file call failed.
    bool FailForMemory(eDBPFError error);
    // Takes the open file's last system error as the reason of this call's failure, when it has one.
    void KeepSystemError();
    // The result of a call on the file, its error kept when it failed.
    bool Kept(bool ok);
    // Notes `error` (0: none) as the reason of this call's failure: the first failure of a call
    // replaces the reason an earlier call left, and a system error met later in the same call
    // replaces none with itself.
    void NoteSystemError(int error);
    eDBPFError OpenFile(bool write);
    // Gives up the store's hold on its file as the one writer of it.
    void ReleaseWriteClaim();
    bool ReadHeaderRecord(uint64 fileLength);
    bool ReadIndexRecord(uint64 fileLength);
    bool ReadHoleRecord(uint64 fileLength);
    bool ReadCompressedSetRecord();
    bool WriteEmptyHeaderRecord(bool commit);
    bool WriteHeaderRecord();
    bool WriteCompressedSetRecord();
    bool WriteIndexRecord();
    bool WriteHoleRecord();
    // What the committed state is once a flush's header is on disk: the holes (those freed since
    // the last one among them) and the areas it uses. Made before the header is written, so that
    // taking it on after needs no memory.
    struct cCommitted {
        cKWDBPFHoleList holes;
        std::unordered_set<uint32> areas;
    };
    cCommitted PrepareCommit() const;
    void Commit(cCommitted&& next) noexcept;
    void Commit();
    bool FlushOnce(bool mayCompact);
    bool CompactEmptyDatabase();
    bool CopyInto(cKWDBPFStore& target);
    void RemoveEntry(const cKWDBPFKeyTGI& key);
    void CountUse(const cKWDBPFKeyTGI& key, bool up);
    bool FilePosition(uint32 offset, uint32 length, uint32& position) const;
    // Moves the file to `position` unless it stands there already (a seek writes out the file's
    // buffer).
    bool MoveTo(uint32 position);
    // Sets the file's length on disk and the store's to `length`.
    bool SetFileLength(uint32 length);
    // Makes the file on disk as long as the store's length.
    bool ExtendToLength();
    // The areas of the header's index and hole records.
    cKWDBPFRecordDataInfo IndexRecordArea() const;
    cKWDBPFRecordDataInfo HoleRecordArea() const;

    cJNString mPath;
    std::unique_ptr<cJNFile> mFile;
    // The file's length as the store sees it (every allocated byte counted), and how far the file
    // on disk certainly reaches. Space is allocated at the end without asking the system each time;
    // the file is extended to the allocated length before a flush commits it, or sooner when a read
    // reaches past what has been written.
    uint32 mLength = kJNInvalidSize;
    uint32 mWrittenLength = 0;
    uint32 mStart = 0;
    uint32 mReadBuffer = kJNInvalidSize;
    uint32 mWriteBuffer = kJNInvalidSize;
    bool mOpen = false;
    bool mWritable = false;
    // The file this store holds as its one writer (see Open), by device and inode.
    bool mClaimed = false;
    uint64 mClaimDevice = 0;
    uint64 mClaimInode = 0;
    eDBPFError mLastError = eDBPFError::kNone;
    int mSystemError = 0;
    // Public calls under way (nested), and whether the outermost one has noted a failure's reason.
    uint32 mCallDepth = 0;
    bool mReasonNoted = false;

    cKWDBPFHeaderRecord mHeader;
    uint32 mNextUserMajor = 0;
    uint32 mNextUserMinor = 0;

    cKWDBPFIndexMap mIndex;
    bool mIndexDirty = false;

    int32 mHoleUseFlags = kHoleUseCompact | kHoleUseReuse;
    float mCompactionRatio = 0.15f;
    cKWDBPFHoleList mHoles;
    // Areas the committed state still uses, free once the next header is on disk.
    std::vector<cKWDBPFHoleRecord> mPendingFree;
    // Offsets of the areas the committed state uses.
    std::unordered_set<uint32> mCommitted;
    // A flush wrote its header but the disk did not confirm it: the file may hold that header or
    // the one before. Until a later header is confirmed, all space freed waits as the committed
    // state's does, since either header may name it.
    bool mHeaderUnconfirmed = false;
    bool mHolesDirty = false;
    bool mCompacting = false;
    // The compacted file took the name but the folder's sync after the rename failed: a power cut
    // could bring the old file back, without what was written since. Each flush syncs the folder
    // again and fails until it is synced.
    bool mRenameUnconfirmed = false;

    cKWDBPFCompressedSet mCompressed;
    bool mCompressedDirty = false;
    bool mCompressAll = true;
    bool mReplacementFile = false;
    std::unordered_set<uint32> mCompressedTypes;
    std::unordered_set<uint32> mCompressedGroups;

    bool mCountUse = false;
    std::unordered_map<uint32, int32> mTypeUse;
    std::unordered_map<uint32, int32> mGroupUse;
};
