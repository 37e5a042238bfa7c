// cKWDBSegmentPackedFile: the database segment over one packed database file. Every packed file of
// the data and plug-in folders, the preferences file and every saved city is read and written
// through it. The file itself (format, free space, flushing, compaction, crash safety) is the
// store's (dbpf_store.h); this class adds the segment interface, the open records and the copying
// of records between segments.
#pragma once

#include <map>
#include <string>

#include "persist/packed/dbpf_store.h"
#include "persist/records/kw_persist_db_segment_base.h"

class cIKWFile;
class cKWDBRecordPackedFile;
class cKWPersistDBSerialRecord;

inline constexpr uint32 kIKWDBSegmentPackedFileIID = 0x286D4A6A;

class cIKWDBSegmentPackedFile : public cIKWUnknown {
public:
    virtual cIKWPersistDBSegment* AsIKWPersistDBSegment() = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual uint32 GetFileStartingOffset() = 0;
    virtual bool SetFileStartingOffset(uint32 offset) = 0;
    virtual bool GetPath(cIKWString& path) const = 0;
    virtual bool SetPath(const cIKWString& path) = 0;
    virtual bool GetCurrentUserVersion(uint32& major, uint32& minor) = 0;
    virtual bool GetNextUserVersion(uint32& major, uint32& minor) = 0;
    virtual bool SetNextUserVersion(uint32 major, uint32 minor) = 0;
    virtual bool SetFileBuffering(uint32 readSize, uint32 writeSize) = 0;
    virtual bool SetHoleUseFlags(int32 flags) = 0;
    virtual bool SetHoleCompactionMinimumRatio(float ratio) = 0;
    virtual bool IsRecordOpen(const cKWPersistResourceKey& key) = 0;
    // Wraps an open record of this segment in a new record-as-file adapter and hands out its file
    // face with one reference. False when the record is null, closed or not open here.
    virtual bool GetRecordAsIKWFile(cIKWPersistDBRecord* record, cIKWFile** out) = 0;
    virtual uint32 GetRecordSizeRaw(const cKWPersistResourceKey& key) = 0;
    virtual uint32 ReadRecordRaw(const cKWPersistResourceKey& key, void* buffer, uint32& size) = 0;
    virtual bool WriteRecordRaw(const cKWPersistResourceKey& key, const void* data, uint32 size) = 0;
    virtual uint32 GetRecordPosition(const cKWPersistResourceKey& key) = 0;
    virtual uint32 GetUsedTypeCount() = 0;
    virtual uint32 GetUsedGroupCount() = 0;
    virtual bool EnableUsedTypeAndGroupCounting(bool on) = 0;
    virtual uint32 CopyDatabaseRecords(cIKWPersistDBSegment* other, cIKWPersistResourceKeyFilter* filter,
                                       bool fromOther, bool keepSource) = 0;
    virtual uint32 CopyDatabaseRecords(const cIKWString& path, cIKWPersistResourceKeyFilter* filter,
                                       bool fromOther, bool keepSource) = 0;
    virtual bool CompactDatabase() = 0;
    virtual bool VerifyDatabase() = 0;
    virtual bool EnableCompressionForAllRecords(bool on) = 0;
    virtual bool EnableCompressionByType(uint32 type, bool on) = 0;
    virtual bool EnableCompressionByGroup(uint32 group, bool on) = 0;
    virtual bool GetRecordCompressed(const cKWPersistResourceKey& key) = 0;
    virtual bool SetRecordCompressed(const cKWPersistResourceKey& key, bool compressed,
                                     uint32 uncompressedSize) = 0;
    virtual uint32 GetCompressedRecordLength(const cKWPersistResourceKey& key) = 0;
    virtual bool AllocateSpace(uint32& offset, uint32 size) = 0;
    virtual bool FreeSpace(uint32 offset, uint32 size) = 0;
    virtual bool ReallocateSpace(const cKWPersistResourceKey& key, uint32& offset, uint32 size) = 0;
    virtual bool GetFreeSpaceMetrics(uint32& count, uint32& total) = 0;

protected:
    ~cIKWDBSegmentPackedFile() = default;
};

class cKWDBSegmentPackedFile : public cIKWDBSegmentPackedFile, public cKWPersistDBSegment {
public:
    // The in-memory forms of the format.
    using KeyTGI = cKWDBPFKeyTGI;
    using KeyTGIHash = cKWDBPFKeyTGIHash;
    using RecordDataInfo = cKWDBPFRecordDataInfo;
    using IndexRecordTGI = cKWDBPFIndexRecordTGI;
    using HoleRecord = cKWDBPFHoleRecord;

    // Plain records of at most this many stored bytes are read whole when opened.
    static constexpr uint32 kInMemoryReadLimit = 512;

    cKWDBSegmentPackedFile();
    ~cKWDBSegmentPackedFile() override;

    // Answers kIKWDBSegmentPackedFileIID with the packed-file face, everything else as the base.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistDBSegment::AddRef(); }
    uint32 Release() override { return cKWPersistDBSegment::Release(); }

    cIKWPersistDBSegment* AsIKWPersistDBSegment() override { return this; }
    bool Init() override;
    bool Init(uint32 segmentId, const cIKWString* path, bool flag) override;
    bool Shutdown() override;
    // A failed open leaves the segment closed; GetLastError says why.
    bool Open(bool read, bool write) override;
    bool IsOpen() const override { return mStore.IsOpen(); }
    // Commits open write records, flushes, closes. False when a commit or the flush failed.
    bool Close() override;
    // Gives the file up: open records are dropped uncommitted and the file is closed without
    // anything more written to it (see cKWDBPFStore::Abandon). For a new file that is to go.
    void Abandon();
    bool Flush() override;
    bool GetPath(cIKWString& path) const override;
    bool SetPath(const cIKWString& path) override;
    uint32 GetSegmentID() const override { return mSegmentID; }
    bool SetSegmentID(const uint32& id) override {
        mSegmentID = id;
        return true;
    }
    uint32 GetRecordCount(cIKWPersistResourceKeyFilter* filter) override;
    // In key order.
    uint32 GetResourceKeyList(cIKWPersistResourceKeyList* list,
                              cIKWPersistResourceKeyFilter* filter) override;
    using cKWPersistDBSegment::GetResourceKeyList;

    uint32 GetFileStartingOffset() override { return mStore.GetStartOffset(); }
    bool SetFileStartingOffset(uint32 offset) override { return mStore.SetStartOffset(offset); }
    bool GetCurrentUserVersion(uint32& major, uint32& minor) override;
    bool GetNextUserVersion(uint32& major, uint32& minor) override;
    bool SetNextUserVersion(uint32 major, uint32 minor) override;
    bool SetFileBuffering(uint32 readSize, uint32 writeSize) override;
    bool SetHoleUseFlags(int32 flags) override;
    bool SetHoleCompactionMinimumRatio(float ratio) override;
    bool IsRecordOpen(const cKWPersistResourceKey& key) override;
    bool GetRecordAsIKWFile(cIKWPersistDBRecord* record, cIKWFile** out) override;
    uint32 GetRecordSizeRaw(const cKWPersistResourceKey& key) override;
    uint32 ReadRecordRaw(const cKWPersistResourceKey& key, void* buffer, uint32& size) override;
    bool WriteRecordRaw(const cKWPersistResourceKey& key, const void* data, uint32 size) override;
    // Writes the records in order, as WriteRecord would one after another (the same bytes in the same
    // places), but compresses those it compresses side by side first. Stops at the first record that
    // cannot be written (those before it are) and returns false. `ahead`, when not null, gives for
    // each record the spans of it encoded ahead, or null (see cJNRefSpansAhead). `quick` compresses
    // every record in quick mode, `fast` in fast mode (see cKWDBPFStore::StoreRecords).
    bool WriteRecords(const cKWPersistResourceKey* keys, const void* const* data, const uint32* sizes,
                      uint32 count, cJNRefSpansAhead* const* ahead = nullptr, bool quick = false,
                      bool fast = false);
    // Whether WriteRecord would compress a record of `size` bytes under the key (when the block is
    // small enough).
    bool WouldCompressRecord(const cKWPersistResourceKey& key, uint32 size);
    uint32 GetRecordPosition(const cKWPersistResourceKey& key) override;
    uint32 GetUsedTypeCount() override;
    uint32 GetUsedGroupCount() override;
    bool EnableUsedTypeAndGroupCounting(bool on) override;
    // Within one file (the segment itself, or another segment open over this segment's file, or a
    // path naming it) a move, or any copy while this segment is writable, is refused: nothing is
    // copied (0, or kJNInvalidSize for a path). A move there would delete every record it copied,
    // and a second store writing into the file would take the space of records this one has not
    // flushed yet. A read-only segment may still copy its records into a segment being written over
    // its own file (as merging a folder's packed files into one of them does).
    // A move deletes the source's records only once the target has been flushed with the copies; a
    // target that cannot be flushed leaves the source whole, and the answer is 0. A record that runs
    // out of memory is not copied, and not counted.
    uint32 CopyDatabaseRecords(cIKWPersistDBSegment* other, cIKWPersistResourceKeyFilter* filter,
                               bool fromOther, bool keepSource) override;
    uint32 CopyDatabaseRecords(const cIKWString& path, cIKWPersistResourceKeyFilter* filter, bool fromOther,
                               bool keepSource) override;
    // One record; a move (keepSource false) flushes the target before it deletes the source's record.
    // Refused (false) within the segment's own file as the copy of many records is.
    bool CopyDatabaseRecord(cIKWPersistDBSegment* other, const cKWPersistResourceKey& key, bool fromOther,
                            bool keepSource);
    // Stores `block`, the record compressed from `uncompressedSize` bytes, under the key and marks it
    // compressed, both in one step; the old record of the key stays until the block is written.
    bool WriteCompressedBlock(const cKWPersistResourceKey& key, const void* block, uint32 size,
                              uint32 uncompressedSize);
    // Refused while records are open.
    bool CompactDatabase() override;
    bool VerifyDatabase() override { return IsOpen(); }
    bool EnableCompressionForAllRecords(bool on) override;
    bool EnableCompressionByType(uint32 type, bool on) override;
    bool EnableCompressionByGroup(uint32 group, bool on) override;
    bool GetRecordCompressed(const cKWPersistResourceKey& key) override;
    bool SetRecordCompressed(const cKWPersistResourceKey& key, bool compressed,
                             uint32 uncompressedSize) override;
    uint32 GetCompressedRecordLength(const cKWPersistResourceKey& key) override;
    bool AllocateSpace(uint32& offset, uint32 size) override { return mStore.AllocateSpace(offset, size); }
    bool FreeSpace(uint32 offset, uint32 size) override { return mStore.FreeSpace(offset, size); }
    bool ReallocateSpace(const cKWPersistResourceKey&, uint32&, uint32) override { return false; }
    bool GetFreeSpaceMetrics(uint32& count, uint32& total) override {
        return mStore.GetFreeSpaceMetrics(count, total);
    }

    // Whether the segment's file is a new one that its owner syncs whole and renames over its
    // target once the segment is closed (as cJNFile::CommitReplacementFile does): flushes then
    // leave waiting for the disk to that commit. Off by default; see
    // cKWDBPFStore::SetReplacementFile.
    void SetReplacementFile(bool on) { mStore.SetReplacementFile(on); }
    // The system's error number behind the file's last failure since it was opened, 0 for none.
    int GetSystemError() const { return mStore.GetSystemError(); }

    // Exports one record to a file (written beside it and renamed into place).
    bool DoReadRecord(const cKWPersistResourceKey& key, const cIKWString& path);
    // Imports a whole file as a record.
    bool DoWriteRecord(const cKWPersistResourceKey& key, const cIKWString& path);
    bool GetModificationTime(uint32& created, uint32& modified);
    bool ReadFileSpan(void* buffer, uint32 offset, uint32 length);
    bool ReadFileSpanWithCount(void* buffer, uint32 offset, uint32& length);
    bool WriteFileSpan(const void* data, uint32 offset, uint32 length);

    // The database start within the file at path (0 for an ordinary file), or kJNInvalidSize.
    static uint32 IsDatabaseFile(const cIKWString& path, bool search);

    // Why the last open failed (or a read of a compressed record).
    eDBPFError GetLastError() const { return mLastError; }

protected:
    void FinalRelease() override;

    bool DoTestForRecord(const cKWPersistResourceKey& key) override;
    uint32 DoGetRecordSize(const cKWPersistResourceKey& key) override;
    bool DoOpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, uint32 mode) override;
    bool DoCreateNewRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out) override;
    bool DoCloseRecord(cIKWPersistDBRecord* record) override;
    bool DoAbortRecord(cIKWPersistDBRecord* record) override;
    bool DoDeleteRecord(const cKWPersistResourceKey& key) override;
    uint32 DoReadRecord(const cKWPersistResourceKey& key, void* buffer, uint32& size) override;
    bool DoWriteRecord(const cKWPersistResourceKey& key, const void* buffer, uint32 size) override;
    virtual bool DoOpenRecordForWrite(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out);

private:
    bool HandOut(cKWDBRecordPackedFile* record, cIKWPersistDBRecord** out);
    // Copies the record to or from `other` (both locks held), keeping the source's.
    bool CopyRecord(cIKWPersistDBSegment& other, const cKWPersistResourceKey& key, bool fromOther);
    bool FinishRecord(cIKWPersistDBRecord* record, bool commit);
    bool WriteRecordInternal(cKWDBRecordPackedFile* record, const cKWPersistResourceKey& key);
    bool CloseOpenRecords();
    cKWDBRecordPackedFile* FindOpenRecord(const cKWPersistResourceKey& key);
    // Whether `other` is this segment, or a packed file segment open over this segment's file.
    bool HoldsFileOf(cIKWPersistDBSegment& other);

    bool mInitialised = false;
    uint32 mSegmentID = 0;
    cKWDBPFStore mStore;
    // Each holds one reference.
    std::multimap<cKWPersistResourceKey, cKWDBRecordPackedFile*> mOpenRecords;
    eDBPFError mLastError = eDBPFError::kNone;
};

// Why `segment`, a segment over the packed file at `path`, did not open: the store's own reason
// (for a packed-file segment; "the file was refused" for any other), with the system's reason
// added when the file itself cannot be opened now. `systemError` receives that error number, 0
// when the file opens; a file refused for want of a free descriptor is not damaged, and callers
// tell the player so.
std::string PackedFileOpenFailureText(cIKWPersistDBSegment& segment, const cJNString& path,
                                      int* systemError = nullptr);
