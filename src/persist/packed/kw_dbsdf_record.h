// cKWDBSDFRecord: one loose file of a folder segment, opened as a serial record for reading, for
// rewriting an existing file, or for creating a new one.
//
// Writing never touches the file itself until the record is closed: the new content goes to a
// temporary file beside it, which closing commits to the disk and renames over the file in one step.
// Aborting a rewrite or a creation removes the temporary file, so the folder is left exactly as it
// was. A reader reads the file in place.
#pragma once

#include "persist/records/kw_persist_db_serial_record_base.h"
#include "util/io/jn_file.h"

inline constexpr uint32 kIKWPersistDBSDFRecordIID = 0x856C8D04;

class cIKWPersistDBSDFRecord : public cIKWUnknown {
public:
    // Open flags.
    enum dbsdfFlags : uint32 { kFlagsNone = 0, kFlagsRead = 1, kFlagsWrite = 2, kFlagsCreate = 3 };
    // Passed to the file unchanged.
    enum eSeekMethod : int32 { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

    virtual uint32 GetSize() = 0;
    virtual bool GetFieldVoid(void* buffer, uint32 n) = 0;
    virtual bool SetFieldVoid(const void* buffer, uint32 n) = 0;
    // Up to n bytes; the number read (0 when not reading).
    virtual uint32 Read(void* buffer, uint32 n) = 0;
    // The number of bytes written (0 when reading).
    virtual uint32 Write(const void* buffer, uint32 n) = 0;
    virtual bool Tell(uint32& position) = 0;
    virtual bool Seek(uint32 offset, eSeekMethod method) = 0;
    virtual bool Flush() = 0;
    // A new string holding the file's full path, its name with extension, or its extension; the
    // caller owns its one reference. False when not open.
    virtual bool GetPath(cIKWString** out) = 0;
    virtual bool GetName(cIKWString** out) = 0;
    virtual bool GetExtension(cIKWString** out) = 0;
    virtual bool Init(const cKWPersistResourceKey& key, const cIKWString& path, dbsdfFlags flags) = 0;
    // Finishes the record: a reader closes its file; a writer commits its content. True only when
    // the record was open and, for a writer, the new content is in place.
    virtual bool CloseInternal() = 0;
    // Finishes the record dropping what was written. True when the record was open and nothing it
    // wrote is left behind.
    virtual bool AbortInternal() = 0;

protected:
    ~cIKWPersistDBSDFRecord() = default;
};

class cKWDBSDFRecord : public cIKWPersistDBSDFRecord, public cKWPersistDBSerialRecord {
public:
    static constexpr uint32 kBufferSize = 4096;

    explicit cKWDBSDFRecord(cIKWPersistDBSegment* segment);
    // An open record is aborted first.
    ~cKWDBSDFRecord() override;

    // kIKWPersistDBSDFRecordIID, otherwise the serial record's ids.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistDBSerialRecord::AddRef(); }
    uint32 Release() override { return cKWPersistDBSerialRecord::Release(); }

    uint32 GetSize() override;
    bool GetFieldVoid(void* buffer, uint32 n) override;
    bool SetFieldVoid(const void* buffer, uint32 n) override;
    uint32 Read(void* buffer, uint32 n) override;
    uint32 Write(const void* buffer, uint32 n) override;
    bool Tell(uint32& position) override;
    bool Seek(uint32 offset, eSeekMethod method) override;
    bool Flush() override;
    bool GetPath(cIKWString** out) override;
    bool GetName(cIKWString** out) override;
    bool GetExtension(cIKWString** out) override;
    bool Init(const cKWPersistResourceKey& key, const cIKWString& path, dbsdfFlags flags) override;
    bool CloseInternal() override;
    bool AbortInternal() override;
    // The stream bases' byte-order set-up stays reachable.
    using cJNIStream::Init;
    using cJNOStream::Init;

    cIKWPersistDBRecord* AsIKWPersistDBRecord() override {
        return cKWPersistDBSerialRecord::AsIKWPersistDBRecord();
    }
    // Does nothing; false.
    bool SetSize(uint32 size) override;
    uint32 GetPosition() override;
    // Only while reading.
    bool SeekAbsolute(uint32 position) override;
    bool SeekRelative(int32 delta) override;

    bool IsOpen() const { return mOpen; }
    dbsdfFlags GetFlags() const { return mFlags; }
    bool IsWriter() const { return mFlags == kFlagsWrite || mFlags == kFlagsCreate; }
    // The file the record stands for (not the temporary file a writer fills).
    const cJNString& GetFilePath() const { return mTargetPath; }

private:
    // Closes the file and removes a writer's temporary file; true when none is left.
    bool DropTemporary();

    // The segment whose lock each operation holds, referenced for the record's whole life: the
    // segment closes its records under that lock, also on another thread, and a closed record may
    // still be asked.
    cIKWPersistDBSegment* mpLockOwner;
    bool mOpen = false;
    cJNFile mFile;
    cJNString mTargetPath;
    cJNString mTemporaryPath;
    dbsdfFlags mFlags = kFlagsNone;
};
