// A database segment: a store of records addressed by resource key (a packed database file, a
// folder of loose files, a set of packed files, a saved city).
//
// The record operations (test, size, open, create, close, abort, delete, read, write) take the
// segment's recursive lock around the segment's own work. Open, Close, Flush, key listing and the
// accessors are the concrete segment's and lock only where it says so; a caller that needs several
// calls to be atomic with respect to other threads brackets them with Lock and Unlock.
#pragma once

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWString;
class cIKWPersistDBRecord;
class cIKWPersistResourceKeyList;
class cIKWPersistResourceKeyFilter;

inline constexpr uint32 kIKWPersistDBSegmentIID = 0x656B8F0C;

// Record open modes for OpenRecord. A mode with the write bit opens for writing (also when the read
// bit is set); otherwise a mode with the read bit opens for reading; a mode with neither opens nothing.
inline constexpr uint32 kKWPersistOpenModeRead = 1;
inline constexpr uint32 kKWPersistOpenModeWrite = 2;

class cIKWPersistDBSegment : public cIKWUnknown {
public:
    // Prepares the segment for use; true on success.
    virtual bool Init() = 0;
    // Closes the segment if open and returns it to the constructed state.
    virtual bool Shutdown() = 0;
    // Opens the backing store for reading and/or writing.
    virtual bool Open(bool read, bool write) = 0;
    virtual bool IsOpen() const = 0;
    // Closes the backing store, finishing open records.
    virtual bool Close() = 0;
    // Writes pending changes.
    virtual bool Flush() = 0;
    // The backing file or folder.
    virtual bool GetPath(cIKWString& path) const = 0;
    virtual bool SetPath(const cIKWString& path) = 0;
    // Take or release the segment's recursive lock; always true.
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
    // The id under which the resource manager knows the segment.
    virtual uint32 GetSegmentID() const = 0;
    virtual bool SetSegmentID(const uint32& id) = 0;
    // The number of records whose key the filter accepts (null filter: all).
    virtual uint32 GetRecordCount(cIKWPersistResourceKeyFilter* filter) = 0;
    // Inserts every accepted key into the list (null list: counts only); returns the number of
    // accepted keys. The order is the segment's own.
    virtual uint32 GetResourceKeyList(cIKWPersistResourceKeyList* list,
                                      cIKWPersistResourceKeyFilter* filter) = 0;
    // All keys into the list; true when at least one key was listed.
    virtual bool GetResourceKeyList(cIKWPersistResourceKeyList& list) = 0;
    virtual bool TestForRecord(const cKWPersistResourceKey& key) = 0;
    // Size in bytes, kJNInvalidSize when there is no such record.
    virtual uint32 GetRecordSize(const cKWPersistResourceKey& key) = 0;
    // Opens a record (mode: kKWPersistOpenMode*); on success *out holds a reference for the caller.
    // Whether writing a missing key creates it is the segment's.
    virtual bool OpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, uint32 mode) = 0;
    // Creates a new record for writing; on success *out holds a reference for the caller.
    virtual bool CreateNewRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out) = 0;
    // Finishes an open record, committing what was written.
    virtual bool CloseRecord(cIKWPersistDBRecord* record) = 0;
    // As above; on success also releases the caller's reference (the variable is not cleared). On
    // failure the caller keeps its reference.
    virtual bool CloseRecord(cIKWPersistDBRecord** record) = 0;
    // Discards an open record's changes.
    virtual bool AbortRecord(cIKWPersistDBRecord* record) = 0;
    virtual bool AbortRecord(cIKWPersistDBRecord** record) = 0;
    // True when the record was removed.
    virtual bool DeleteRecord(const cKWPersistResourceKey& key) = 0;
    // With a buffer: reads at most `size` bytes, stores the count read in `size` and returns it.
    // With a null buffer: reads nothing, stores 0 in `size` and returns the record's size.
    // kJNInvalidSize on failure.
    virtual uint32 ReadRecord(const cKWPersistResourceKey& key, void* buffer, uint32& size) = 0;
    // Writes a whole record in one call.
    virtual bool WriteRecord(const cKWPersistResourceKey& key, const void* buffer, uint32 size) = 0;
    // One-call set-up: initialise, take the id and (when given) the path; the flag is the segment's.
    virtual bool Init(uint32 segmentId, const cIKWString* path, bool flag) = 0;

protected:
    ~cIKWPersistDBSegment() = default;
};
