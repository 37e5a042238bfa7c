// cKWDBSegmentDirectoryFiles: a folder of loose files served as a database segment. Every file of the
// folder (not of its subfolders) whose name and extension convert to a resource key is one record;
// opening the record opens the file (kw_dbsdf_record.h).
//
// Names and keys: the extension gives the type through the segment's extension map; the name's
// hexadecimal fields give the instance and the group (at the start of the name, or at its end when
// that is allowed); a name without them can stand for a key made from its text when that is allowed.
// A record created for a key is named by the instance ("%8.8x"), followed by the group when it is not
// the segment's own, a dot and the type's first extension.
//
// Confinement: record files are always single names inside the folder. Names with a separator, "."
// or "..", and files whose resolved path (after following links) lies outside the folder are never
// records and are never opened, written or deleted.
//
// Change detection: when on, a one-shot timer of the main loop checks the folder between one and two
// periods after the previous check, adding files that appeared and dropping records whose files went
// away (unless they are open). The check runs on the main thread.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "persist/records/kw_persist_db_segment_base.h"
#include "persist/resources/kw_resid_to_extension_map.h"
#include "util/system/random/jn_random.h"
#include "util/system/time/jn_callback_timer.h"
#include "util/text/jn_string.h"

class cJNDirectory;
class cKWDBSDFRecord;

inline constexpr uint32 kIKWPersistDBSegmentDirectoryFilesIID = 0x856C8CF7;

// Categories of the string registry: folder-segment extension associations, resource factory entries
// and segment entries.
inline constexpr const char* kKWCATNAME_cKWPersistDBSegmentDirectoryFiles = "CN_DBSDF";
inline constexpr const char* kKWCATNAME_cKWPersistResourceFactory = "CN_PRF";
inline constexpr const char* kKWCATNAME_cKWPersistDBSegment = "CN_PDBS";

class cIKWPersistDBSegmentDirectoryFiles : public cIKWUnknown {
public:
    virtual cIKWPersistDBSegment* AsIDBSegment() = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool Init(uint32 segmentId, const cIKWString* path, bool flag) = 0;
    virtual const cJNString& Path() const = 0;
    virtual bool GetPath(cIKWString& path) const = 0;
    virtual bool SetPath(const cIKWString& path) = 0;
    virtual void SetDefaultGroupId(uint32 group) = 0;
    virtual uint32 GroupId() const = 0;
    // The segment's own map; no reference is added.
    virtual cKWRESIDtoExtensionMap& ExtensionMap() = 0;
    // A new map holding a copy of the associations; the caller owns its one reference.
    virtual bool GetRESIDtoExtensionMap(cIKWPersistRESIDtoExtensionMap** out) = 0;
    virtual bool AddExtensionAssociation(uint32 type, const cIKWString& extension) = 0;
    virtual void SetAllowedIDPositions(bool atStart, bool atEnd) = 0;
    virtual void SetAllowTextAsKey(bool allow) = 0;
    // The file name of a known record; false for an unknown key.
    virtual bool GetFileNameFromKey(const cKWPersistResourceKey& key, cIKWString& name) = 0;
    // Folder path + file name of a known record; false for an unknown key.
    virtual bool GetFilePathFromKey(const cKWPersistResourceKey& key, cIKWString& path) = 0;
    // `name` without its extension, `extension` without its dot.
    virtual bool GetKeyFromFileName(const cIKWString& name, const cIKWString& extension,
                                    cKWPersistResourceKey& key) = 0;
    virtual bool IsFileNameValid(const cIKWString& fileName) = 0;
    // The next unused key (type, group id, n) counting n up from the segment's next instance.
    virtual bool GenerateNewKey(uint32 type, cKWPersistResourceKey& key) = 0;
    // With a null array: the number of records. Otherwise copies the file names in key order into
    // the array's strings, at most `max` and stopping at a null entry; returns the number copied.
    virtual uint32 EnumerateRecordFiles(cIKWString** names, uint32 max) = 0;
    virtual bool GetFileChangeDetection() const = 0;
    // Switches the check on or off; the period is at least 15 seconds. True.
    virtual bool SetFileChangeDetection(bool on, uint32 seconds) = 0;
    // Compares the folder with the records now; true when records were added or dropped.
    virtual bool DoFileChangeCheck() = 0;

protected:
    ~cIKWPersistDBSegmentDirectoryFiles() = default;
};

class cKWDBSegmentDirectoryFiles : public cIKWPersistDBSegmentDirectoryFiles, public cKWPersistDBSegment {
public:
    static constexpr uint32 kDefaultCheckPeriodSeconds = 120;
    static constexpr uint32 kMinimumCheckPeriodSeconds = 15;

    struct RecordData {
        cJNString fileName;                       // relative to the folder, with its extension
        std::vector<cKWDBSDFRecord*> openRecords; // counted, in opening order
    };

    cKWDBSegmentDirectoryFiles();
    ~cKWDBSegmentDirectoryFiles() override;

    // kIKWPersistDBSegmentDirectoryFilesIID gives the folder face; other ids are the segment base's.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistDBSegment::AddRef(); }
    uint32 Release() override { return cKWPersistDBSegment::Release(); }

    cIKWPersistDBSegment* AsIDBSegment() override { return this; }
    bool Init() override;
    bool Shutdown() override;
    // Initialises, takes the id and the path (with "%DataDirectory%" and "%Language%" replaced),
    // reads the associations of the registry and opens the folder for reading and writing; writing
    // then needs the folder to exist. A failure shuts the segment down again. The flag is unused.
    bool Init(uint32 segmentId, const cIKWString* path, bool flag) override;
    const cJNString& Path() const override { return mPath; }
    bool GetPath(cIKWString& path) const override;
    // False while open. Backslashes become '/', and the path ends in '/'.
    bool SetPath(const cIKWString& path) override;
    void SetDefaultGroupId(uint32 group) override { mGroupId = group; }
    uint32 GroupId() const override { return mGroupId; }
    cKWRESIDtoExtensionMap& ExtensionMap() override { return mExtensionMap; }
    bool GetRESIDtoExtensionMap(cIKWPersistRESIDtoExtensionMap** out) override;
    bool AddExtensionAssociation(uint32 type, const cIKWString& extension) override;
    void SetAllowedIDPositions(bool atStart, bool atEnd) override;
    void SetAllowTextAsKey(bool allow) override { mTextAsKeyAllowed = allow; }
    bool GetFileNameFromKey(const cKWPersistResourceKey& key, cIKWString& name) override;
    bool GetFilePathFromKey(const cKWPersistResourceKey& key, cIKWString& path) override;
    bool GetKeyFromFileName(const cIKWString& name, const cIKWString& extension,
                            cKWPersistResourceKey& key) override;
    bool IsFileNameValid(const cIKWString& fileName) override;
    bool GenerateNewKey(uint32 type, cKWPersistResourceKey& key) override;
    uint32 EnumerateRecordFiles(cIKWString** names, uint32 max) override;
    bool GetFileChangeDetection() const override { return mChangeDetection; }
    bool SetFileChangeDetection(bool on, uint32 seconds) override;
    bool DoFileChangeCheck() override;

    // Lists the folder and builds the records. A failed open leaves the segment closed.
    bool Open(bool read, bool write) override;
    bool IsOpen() const override { return mOpenMode != 0; }
    // Closes every open record (committing what they wrote), forgets the records and the
    // associations.
    bool Close() override;
    bool Flush() override { return true; }
    uint32 GetSegmentID() const override { return mSegmentId; }
    // Also the group id while that is 0.
    bool SetSegmentID(const uint32& id) override;
    uint32 GetRecordCount(cIKWPersistResourceKeyFilter* filter) override;
    uint32 GetResourceKeyList(cIKWPersistResourceKeyList* list,
                              cIKWPersistResourceKeyFilter* filter) override;
    using cKWPersistDBSegment::GetResourceKeyList;

    // A callback of the string registry's category enumeration: when the entry's key (hexadecimal)
    // is the group id of the segment given as context, adds the associations of its value, a list
    // of "type:extension" items separated by ","; an extension with the suffix
    // ":filenameasinstanceid" also lets names stand for keys made from their text.
    static void CreateDBSegmentDirectoryFilesCallback(const cIKWString& key, const cIKWString& value,
                                                      void* context);

    // The check period in seconds and whether the check timer is waiting.
    uint32 GetCheckPeriod() const { return mCheckPeriod; }
    bool IsCheckTimerRunning() const { return mCheckTimer.IsRunning(); }
    // Replaces the generator that spreads the check times (tests).
    void SetRandomSeed(uint32 seed) { mRandom = cJNRandom(seed); }

protected:
    void FinalRelease() override;

    bool DoTestForRecord(const cKWPersistResourceKey& key) override;
    uint32 DoGetRecordSize(const cKWPersistResourceKey& key) override;
    bool DoOpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, uint32 mode) override;
    bool DoOpenRecordForWrite(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out);
    bool DoCreateNewRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out) override;
    bool DoCloseRecord(cIKWPersistDBRecord* record) override;
    bool DoAbortRecord(cIKWPersistDBRecord* record) override;
    bool DoDeleteRecord(const cKWPersistResourceKey& key) override;
    uint32 DoReadRecord(const cKWPersistResourceKey& key, void* buffer, uint32& size) override;
    // Always false: records of a folder are written through OpenRecord or CreateNewRecord.
    bool DoWriteRecord(const cKWPersistResourceKey& key, const void* buffer, uint32 size) override;

private:
    bool OpenRecordInternal(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, uint32 flags);
    // Finishes one open record (close or abort) and takes it off its key's list.
    bool FinishRecord(cIKWPersistDBRecord* record, bool abort);
    void CloseOpenRecords();
    // Drops the record of a key that has no open record and no file (an aborted creation).
    void ForgetIfGone(std::map<cKWPersistResourceKey, RecordData>::iterator entry);
    bool BuildKeyList();
    // With add false: removes the first record without open records whose lower-cased file name is
    // `name`. With add true: adds the file as a record when its key is new. True when the record
    // map changed.
    bool AddFile(const cJNString& name, bool add);
    // The folder's record candidates in byte order of their names: plain file names inside the
    // folder. False when the folder cannot be listed.
    bool ListFolder(std::vector<cJNString>& names) const;
    bool getFileNameFromKey(const cKWPersistResourceKey& key, cJNString& name, cJNString& extension);
    bool createFileNameFromKey(const cKWPersistResourceKey& key, cJNString& fileName);
    // Whether `fileName` is a single name whose file, when it exists, resolves inside the folder.
    bool IsConfinedFileName(const cJNString& fileName) const;
    bool EnumerateRegistryAssociations();
    void StartBackgroundThread();
    void EndBackgroundThread();
    static void StaticBackgroundThreadFunction(void* context);

    bool mInitialised = false;
    bool mFolderMustExistForWriting = false;
    uint32 mNextInstance = 1;
    uint32 mOpenMode = 0;
    cJNString mPath;
    std::unique_ptr<cJNDirectory> mpDirectory;
    uint32 mGroupId = 0;
    uint32 mSegmentId = 0;
    bool mIdAtStartAllowed = true;
    bool mIdAtEndAllowed = false;
    bool mTextAsKeyAllowed = false;
    cKWRESIDtoExtensionMap mExtensionMap;
    std::map<cKWPersistResourceKey, RecordData> mRecords;
    bool mChangeDetection = false;
    uint32 mCheckPeriod = kDefaultCheckPeriodSeconds;
    cJNCallbackTimer mCheckTimer;
    cJNRandom mRandom;
};
