// cKWDBSerialRecordAsIKWFile: an open serial record seen as a file, so that code written for files
// (sound banks, images) can read and write a record's bytes. Reads, writes, seeks and the length go
// to the record; the operations that only make sense for a file on disk (open, rename, copy, paths)
// fail or do nothing. Closing the file hands the record back to its segment.
#pragma once

#include "persist/records/kw_persist_db_serial_record.h"
#include "util/io/jn_file.h"

inline constexpr uint32 kIKWDBSerialRecordAsIKWFileIID = 0x8A32C0AC;

class cIKWDBSerialRecordAsIKWFile : public cIKWUnknown {
public:
    // Holds the record (one reference), letting go of the one held before; null holds nothing.
    virtual bool SetDBSerialRecord(cIKWPersistDBSerialRecord* record) = 0;
    // The record held, without an added reference; null when there is none.
    virtual cIKWPersistDBSerialRecord* GetDBSerialRecord() = 0;
    // The file face of the same object, without an added reference.
    virtual cIKWFile* AsIKWFile() = 0;

protected:
    ~cIKWDBSerialRecordAsIKWFile() = default;
};

class cKWDBSerialRecordAsIKWFile : public cIKWDBSerialRecordAsIKWFile, public cIKWFile {
public:
    explicit cKWDBSerialRecordAsIKWFile(cIKWPersistDBSerialRecord* record = nullptr);
    cKWDBSerialRecordAsIKWFile(const cKWDBSerialRecordAsIKWFile&) = delete;
    cKWDBSerialRecordAsIKWFile& operator=(const cKWDBSerialRecordAsIKWFile&) = delete;
    // Closes a record still held.
    virtual ~cKWDBSerialRecordAsIKWFile();

    // Answers kIKWFileIID with the file face, kIKWDBSerialRecordAsIKWFileIID and kIKWUnknownIID with
    // the adapter face.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // The last reference closes a record still held and deletes the object.
    uint32 Release() override;

    bool SetDBSerialRecord(cIKWPersistDBSerialRecord* record) override;
    cIKWPersistDBSerialRecord* GetDBSerialRecord() override { return mpRecord; }
    cIKWFile* AsIKWFile() override { return this; }

    // Open while a record is held.
    bool IsOpen() const override { return mpRecord != nullptr; }
    bool Exists() override { return mpRecord != nullptr; }
    // Hands the record back to its segment (which commits what was written) and lets go of it.
    // False without a record, or when the segment reports that the record could not be finished.
    bool Close() override;

    // kJNInvalidSize without a record.
    uint32 Position() const override;
    // 0 without a record.
    uint32 Length() override;
    bool SetLength(uint32 length) override;
    // Each returns the new position, or kJNInvalidSize when the record refuses it. Records that
    // only read refuse a position at their end, so SeekToEnd fails on them.
    uint32 SeekToBegin() override;
    uint32 SeekToEnd() override;
    uint32 SeekToRelativePosition(int32 offset) override;
    uint32 SeekToPosition(uint32 position) override;
    // Origin 0 from the start, 1 from the position, 2 from the end (fails on an empty record).
    uint32 Seek(int32 offset, int32 origin) override;

    // True only when all bytes were read; a failed read leaves the position where it was.
    bool Read(void* buffer, uint32 count) override;
    // Reads what is left up to count; reaching the end is not a failure.
    bool ReadWithCount(void* buffer, uint32& count) override;
    // True only when the record took every byte. A record that cannot hold them (a read record, or a
    // memory record that would have to grow) refuses the write as a whole.
    bool Write(const void* data, uint32 count) override;
    // As Write; on failure count becomes 0 and the result is false.
    bool WriteWithCount(const void* data, uint32& count) override;
    bool Flush() override { return true; }

    // A record has no path and cannot be opened, removed, renamed or copied as a file.
    bool Open(int32, int32, int32) override { return false; }
    bool Remove() override { return false; }
    bool Rename(const cIKWString&) override { return false; }
    bool Copy(const cIKWString&, bool) override { return false; }
    bool Copy(const cIKWFile&, bool) override { return false; }
    bool GetPath(cIKWString&) const override { return false; }
    // An empty text kept for the whole run.
    const cIKWString& GetPath() const override;
    const char* GetPathCStr() const override { return nullptr; }
    bool SetPath(const cIKWString&) override { return false; }
    bool SetPath(const char*) override { return false; }
    // Access from the record's access flags (1 read, 2 write), creation 3, share 1; false without a
    // record.
    bool GetOpenModes(int32& access, int32& creation, int32& share) const override;
    // No buffering of its own: both sizes 0, false.
    bool GetBuffering(uint32& readSize, uint32& writeSize) const override;
    bool SetBuffering(uint32, uint32) override { return true; }

private:
    uint32 mRefCount = 0;
    cIKWPersistDBSerialRecord* mpRecord = nullptr;
};

// Wraps an open record in a new adapter and hands out its file face with one reference for the
// caller; the adapter holds its own reference to the record. False (and *out untouched) when the
// record is null, already closed, or not a serial record.
bool GetRecordAsIKWFile(cIKWPersistDBRecord* record, cIKWFile** out);
