// One open record of a database segment: raw bytes at a position, a size, a key and access flags.
//
// Typed reading and writing is the serial record's (kw_persist_db_serial_record.h); every concrete
// record is one. A record belongs to one thread at a time and takes no lock.
#pragma once

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"

inline constexpr uint32 kIKWPersistDBRecordIID = 0xE56B8F03;

// Access flags of an open record.
inline constexpr uint16 kKWPersistRecordAccessRead = 1;
inline constexpr uint16 kKWPersistRecordAccessWrite = 2;

class cIKWPersistDBRecord : public cIKWUnknown {
public:
    virtual cKWPersistResourceKey GetKey() const = 0;
    // kKWPersistRecordAccessRead / kKWPersistRecordAccessWrite; 0 once the record is closed.
    virtual uint16 GetAccessFlags() const = 0;
    // Hands the record back to its segment, which commits what was written. False when the record
    // has no segment (any more): a record closes at most once this way.
    virtual bool Close() = 0;
    // Reads n bytes at the position and advances; true only when all n bytes were read. A failed
    // read leaves the position where it was.
    virtual bool GetFieldVoid(void* buffer, uint32 n) = 0;
    // Writes n bytes at the position and advances; true on success.
    virtual bool SetFieldVoid(const void* buffer, uint32 n) = 0;
    // Size in bytes; kJNInvalidSize when it cannot be given (a closed record).
    virtual uint32 GetSize() = 0;
    virtual bool SetSize(uint32 size) = 0;
    // Position in bytes; kJNInvalidSize when it cannot be given (a closed record).
    virtual uint32 GetPosition() = 0;
    virtual bool SeekAbsolute(uint32 position) = 0;
    virtual bool SeekRelative(int32 delta) = 0;

protected:
    ~cIKWPersistDBRecord() = default;
};
