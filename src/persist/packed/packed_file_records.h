// The records a packed file segment hands out: read-through records that read their bytes from the
// file on demand, memory records that hold a whole record (shared between the records of one key),
// and write records that collect a record's new bytes in memory or, past 2,000,000 bytes, in a
// temporary file until the segment commits them at close.
#pragma once

#include <memory>
#include <vector>

#include "persist/records/kw_persist_db_serial_record_base.h"

class cKWDBSegmentPackedFile;
class cJNFile;

class cKWDBRecordPackedFile : public cKWPersistDBSerialRecord {
public:
    enum Kind : uint32 { kReadThrough = 1, kMemory = 2, kWrite = 3 };

    cKWDBRecordPackedFile(Kind kind, const cKWPersistResourceKey& key, cKWDBSegmentPackedFile* segment);
    ~cKWDBRecordPackedFile() override;

    Kind GetKind() const { return mKind; }
    // Called by the segment when it takes the record back (closing or aborting): the record becomes
    // unusable and lets go of the segment.
    virtual void DoPostClose();

protected:
    bool IsUsable() const { return mAccessFlags != 0 && mpPackedFile != nullptr; }

    // The segment whose lock each operation of the record holds (cKWSegmentLockHold). The segment
    // takes its records back (DoPostClose) under that lock, also when it closes on another thread:
    // an operation under way ends on the record's bytes first, and later ones find it closed.
    cIKWPersistDBSegment* LockOwner() const { return mpLockOwner; }

    Kind mKind;
    // The segment, valid while the record holds its reference (until DoPostClose).
    cKWDBSegmentPackedFile* mpPackedFile;

private:
    // The segment whose lock the record's operations take: referenced for the record's whole life,
    // as a closed record may still be asked on another thread.
    cIKWPersistDBSegment* mpLockOwner;
};

// Reads its bytes through the segment, from the record's stored offset, on demand.
class cKWDBReadRecordPackedFile : public cKWDBRecordPackedFile {
public:
    cKWDBReadRecordPackedFile(uint32 offset, uint32 size, const cKWPersistResourceKey& key,
                              cKWDBSegmentPackedFile* segment);

    bool GetFieldVoid(void* buffer, uint32 n) override;
    bool SetFieldVoid(const void* buffer, uint32 n) override;
    uint32 GetSize() override;
    bool SetSize(uint32 size) override;
    uint32 GetPosition() override;
    // A position must lie inside the record: a seek to its end fails.
    bool SeekAbsolute(uint32 position) override;
    bool SeekRelative(int32 delta) override;
    void DoPostClose() override;

    uint32 GetOffset() const { return mOffset; }
    using cKWPersistDBSerialRecord::GetFieldVoid;
    using cKWPersistDBSerialRecord::SetFieldVoid;

private:
    uint32 mOffset;
    uint32 mPosition = 0;
    uint32 mSize;
};

// The whole record in memory. Memory records of one key share one block; a write into it is seen by
// all of them (the file is not changed) and the record never grows.
using SharedMemoryPointer = std::shared_ptr<std::vector<uint8>>;

class cKWDBReadRecordRAM : public cKWDBRecordPackedFile {
public:
    // Shares the block (null: an empty block).
    cKWDBReadRecordRAM(SharedMemoryPointer block, const cKWPersistResourceKey& key,
                       cKWDBSegmentPackedFile* segment);

    bool GetFieldVoid(void* buffer, uint32 n) override;
    bool SetFieldVoid(const void* buffer, uint32 n) override;
    uint32 GetSize() override;
    bool SetSize(uint32 size) override;
    uint32 GetPosition() override;
    bool SeekAbsolute(uint32 position) override;
    bool SeekRelative(int32 delta) override;
    void DoPostClose() override;

    const SharedMemoryPointer& GetBlock() const { return mBlock; }
    using cKWPersistDBSerialRecord::GetFieldVoid;
    using cKWPersistDBSerialRecord::SetFieldVoid;

private:
    SharedMemoryPointer mBlock;
    uint32 mPosition = 0;
};

// A record being written.
class cKWDBWriteRecordPackedFile : public cKWDBRecordPackedFile {
public:
    // Records of more bytes are kept in a temporary file.
    static constexpr uint32 kMemoryLimit = 2000000;

    // An empty record.
    cKWDBWriteRecordPackedFile(const cKWPersistResourceKey& key, cKWDBSegmentPackedFile* segment);
    // Starts from a copy of the bytes.
    cKWDBWriteRecordPackedFile(const uint8* data, uint32 size, const cKWPersistResourceKey& key,
                               cKWDBSegmentPackedFile* segment);
    ~cKWDBWriteRecordPackedFile() override;

    // Loads the stored bytes of an existing plain record; false (and an empty record) when they
    // cannot be read, so that a failed read is never committed as zeros.
    bool Load(uint32 offset, uint32 size);

    bool GetFieldVoid(void* buffer, uint32 n) override;
    bool SetFieldVoid(const void* buffer, uint32 n) override;
    uint32 GetSize() override;
    bool SetSize(uint32 size) override;
    uint32 GetPosition() override;
    bool SeekAbsolute(uint32 position) override;
    bool SeekRelative(int32 delta) override;
    void DoPostClose() override;

    // Copies the record's `size` bytes into the segment's file at `offset` (the commit).
    virtual bool WriteRecordToParent(uint32 offset, uint32 size);
    // The whole record.
    bool ReadAll(std::vector<uint8>& out);
    bool IsSpilled() const { return mFile != nullptr; }
    using cKWPersistDBSerialRecord::GetFieldVoid;
    using cKWPersistDBSerialRecord::SetFieldVoid;

private:
    bool Spill();
    void DropFile();

    std::vector<uint8> mBuffer;
    uint32 mPosition = 0;
    std::unique_ptr<cJNFile> mFile;
    bool mSpillTried = false;
};
