// cKWPersistDBSegmentMultiPackedFiles: every packed database file of a folder tree served as one
// read-only segment. Opening lists the matching files ("*.dat" unless another filter is set), opens
// each as a packed file segment and keeps it open, and maps every key to the file that supplies it;
// each record request is then forwarded to that file with one lookup.
//
// Files are taken in a fixed order that does not depend on how the file system lists a folder: the
// files of a folder in ascending byte order of their names, then each subfolder, in ascending byte
// order, in the same way. A key held by several files is served by the last of them in that order.
// Each folder is visited once, so folder links that lead back up are not followed again.
//
// A file that cannot be opened (missing access, no descriptor left, not a valid packed database) is
// left out without affecting the others; it is written to the console and kept in the list of
// failures (GetFileFailures), and AllFilesOpened turns false. The segment opens when at least one
// file opened.
#pragma once

#include <unordered_map>
#include <vector>

#include "persist/records/kw_persist_db_segment_base.h"
#include "util/text/jn_string.h"

inline constexpr uint32 kIKWDBSegmentMultiPackedFilesIID = 0xE90F85F3;

class cIKWDBSegmentMultiPackedFiles : public cIKWUnknown {
public:
    // The wildcard for file names ("*" any run, "?" one character, letter case ignored); used from
    // the next Open on.
    virtual bool SetPathFilter(const cIKWString& filter) = 0;
    // Copies the records of every file, in file order, into the target; returns the number copied.
    // A key held by several files is written once per file, so the last file's record remains.
    virtual uint32 ConsolidateDatabaseRecords(cIKWPersistDBSegment* target,
                                              cIKWPersistResourceKeyFilter* filter) = 0;
    // The same into a packed file at the path; kJNInvalidSize when that file cannot be prepared or
    // finished.
    virtual uint32 ConsolidateDatabaseRecords(const cIKWString& path, cIKWPersistResourceKeyFilter* filter) = 0;
    // The file segment that supplies the key, with one reference for the caller; false when closed
    // or the key is not served.
    virtual bool FindDBSegment(const cKWPersistResourceKey& key, cIKWPersistDBSegment** out) = 0;
    virtual uint32 GetSegmentCount() = 0;
    // No reference added; null when the index is not below the count.
    virtual cIKWPersistDBSegment* GetSegmentByIndex(uint32 index) = 0;
    // Serves the key from the segment from now on (null: nothing changes).
    virtual bool AddedResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment) = 0;
    // Stops serving the key, whichever segment supplied it.
    virtual bool RemovedResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment) = 0;

protected:
    ~cIKWDBSegmentMultiPackedFiles() = default;
};

class cKWPersistDBSegmentMultiPackedFiles : public cKWPersistDBSegment, public cIKWDBSegmentMultiPackedFiles {
public:
    // For the key map; never decides an order.
    struct ResourceKeyHash {
        std::size_t operator()(const cKWPersistResourceKey& key) const noexcept {
            return std::hash<cKWPersistResourceKey>()(key);
        }
    };

    // A file of the tree that could not be opened, and why.
    struct FileFailure {
        cJNString path;
        cJNString reason;
    };

    cKWPersistDBSegmentMultiPackedFiles();
    ~cKWPersistDBSegmentMultiPackedFiles() override;

    // Answers kIKWDBSegmentMultiPackedFilesIID with the second face, everything else as the base.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistDBSegment::AddRef(); }
    uint32 Release() override { return cKWPersistDBSegment::Release(); }

    bool Init() override;
    // The path must be given.
    bool Init(uint32 segmentId, const cIKWString* path, bool flag) override;
    bool Shutdown() override;
    // Read only: fails unless read is asked and write is not, when the folder path is empty, when
    // already open, or when no file of the tree opened.
    bool Open(bool read, bool write) override;
    bool IsOpen() const override { return mOpen; }
    // Closes, shuts down and lets go of every file segment; true.
    bool Close() override;
    bool Flush() override { return true; }
    bool GetPath(cIKWString& path) const override;
    // Refused while open.
    bool SetPath(const cIKWString& path) override;
    uint32 GetSegmentID() const override { return mSegmentID; }
    bool SetSegmentID(const uint32& id) override {
        mSegmentID = id;
        return true;
    }
    // The number of keys served; the filter is not applied.
    uint32 GetRecordCount(cIKWPersistResourceKeyFilter* filter) override;
    // Each file's keys in turn, in file order: a key held by several files is listed once per file.
    uint32 GetResourceKeyList(cIKWPersistResourceKeyList* list,
                              cIKWPersistResourceKeyFilter* filter) override;
    using cKWPersistDBSegment::GetResourceKeyList;

    bool SetPathFilter(const cIKWString& filter) override;
    uint32 ConsolidateDatabaseRecords(cIKWPersistDBSegment* target, cIKWPersistResourceKeyFilter* filter) override;
    uint32 ConsolidateDatabaseRecords(const cIKWString& path, cIKWPersistResourceKeyFilter* filter) override;
    bool FindDBSegment(const cKWPersistResourceKey& key, cIKWPersistDBSegment** out) override;
    uint32 GetSegmentCount() override;
    cIKWPersistDBSegment* GetSegmentByIndex(uint32 index) override;
    bool AddedResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment) override;
    bool RemovedResource(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment) override;

    // The files of the last Open that could not be opened, in file order.
    const std::vector<FileFailure>& GetFileFailures() const { return mFailures; }
    // False when the last Open left out a file of the tree.
    bool AllFilesOpened() const { return mFailures.empty(); }

    // The matching files below the folder, in the order described at the top of this file.
    static void ListPackedFiles(const cJNString& folder, const cJNString& filter, std::vector<cJNString>& out);

protected:
    // Closes the files first.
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

private:
    // The segment serving the key, or null.
    cIKWPersistDBSegment* Lookup(const cKWPersistResourceKey& key) const;
    void CloseFiles();

    bool mInitialised = false;
    uint32 mSegmentID = 0;
    cJNString mFolderPath;
    cJNString mFilter;
    bool mOpen = false;
    // Each holds one reference, in file order.
    std::vector<cIKWPersistDBSegment*> mFileSegments;
    // No references held; every segment named is in mFileSegments (or was handed in by AddedResource).
    std::unordered_map<cKWPersistResourceKey, cIKWPersistDBSegment*, ResourceKeyHash> mKeyMap;
    std::vector<FileFailure> mFailures;
};
