// Scope-bound record and stream objects through which city components, the application and the
// preferences file read and write their own records. Every such record starts with a u16 version
// word chosen by its writer; the owner compares the version it reads with the ones it understands.
// The objects close their record when they go out of scope, so an output record is committed
// however the owner's code leaves.
//
// The records work on any database segment; the streams need a saved-city segment (they carry
// object references).
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWIStream;
class cIKWOStream;
class cIKWPersistDBSegment;
class cIKWPersistDBSerialRecord;
class cIVX9DBSegment;
class cIVX9DBSegmentIStream;
class cIVX9DBSegmentOStream;

inline constexpr uint16 kVX9NoVersion = 0xFFFF;

class cVX9AutoLoadRecord {
public:
    cVX9AutoLoadRecord(cIKWPersistDBSegment* segment, uint32 type, uint32 group, uint32 instance);
    // Through the segment of a saved-city input stream; any other stream opens nothing.
    cVX9AutoLoadRecord(cIKWIStream& stream, uint32 type, uint32 group, uint32 instance);
    virtual ~cVX9AutoLoadRecord();
    cVX9AutoLoadRecord(const cVX9AutoLoadRecord&) = delete;
    cVX9AutoLoadRecord& operator=(const cVX9AutoLoadRecord&) = delete;

    virtual void Close();
    virtual bool IsOpen() const { return mRecord != nullptr; }
    // The record after the version word, without an added reference.
    cIKWPersistDBSerialRecord* GetRecord() const { return mRecord; }
    uint16 GetVersion() const { return mVersion; }

private:
    void Open(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key);

    cIKWPersistDBSegment* mSegment = nullptr;
    cIKWPersistDBSerialRecord* mRecord = nullptr;
    uint16 mVersion = kVX9NoVersion;
};

class cVX9AutoSaveRecord {
public:
    // Opens the record for writing (made when missing) and writes the version word.
    cVX9AutoSaveRecord(cIKWPersistDBSegment* segment, uint32 type, uint32 group, uint32 instance, uint16 version);
    cVX9AutoSaveRecord(cIKWOStream& stream, uint32 type, uint32 group, uint32 instance, uint16 version);
    virtual ~cVX9AutoSaveRecord();
    cVX9AutoSaveRecord(const cVX9AutoSaveRecord&) = delete;
    cVX9AutoSaveRecord& operator=(const cVX9AutoSaveRecord&) = delete;

    virtual bool IsOpen() const { return mRecord != nullptr; }
    // Commits the record; false when committing failed (or nothing was open).
    virtual bool Close();
    cIKWPersistDBSerialRecord* GetRecord() const { return mRecord; }
    uint16 GetVersion() const { return mVersion; }

private:
    void Open(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key);

    cIKWPersistDBSegment* mSegment = nullptr;
    cIKWPersistDBSerialRecord* mRecord = nullptr;
    uint16 mVersion;
};

class cVX9AutoLoadStream {
public:
    // Opens an input stream over the record of a saved-city segment and reads the version word.
    cVX9AutoLoadStream(cIKWPersistDBSegment* segment, uint32 type, uint32 group, uint32 instance);
    virtual ~cVX9AutoLoadStream();
    cVX9AutoLoadStream(const cVX9AutoLoadStream&) = delete;
    cVX9AutoLoadStream& operator=(const cVX9AutoLoadStream&) = delete;

    bool IsOpen() const { return mSegment && mStream; }
    cIVX9DBSegmentIStream* GetStream() const { return mStream; }
    uint16 GetVersion() const { return mVersion; }

private:
    cIVX9DBSegment* mSegment = nullptr;
    cIVX9DBSegmentIStream* mStream = nullptr;
    uint16 mVersion = kVX9NoVersion;
};

class cVX9AutoSaveStream {
public:
    // Opens an output stream over the record from offset 0 and writes the version word.
    cVX9AutoSaveStream(cIKWPersistDBSegment* segment, uint32 type, uint32 group, uint32 instance, uint16 version);
    // Closes (commits) the record.
    virtual ~cVX9AutoSaveStream();
    cVX9AutoSaveStream(const cVX9AutoSaveStream&) = delete;
    cVX9AutoSaveStream& operator=(const cVX9AutoSaveStream&) = delete;

    bool IsOpen() const { return mSegment && mStream; }
    cIVX9DBSegmentOStream* GetStream() const { return mStream; }
    uint16 GetVersion() const { return mVersion; }
    // Commits now; false when the commit failed or nothing was open. The destructor then does nothing.
    bool Close();

private:
    cIVX9DBSegment* mSegment = nullptr;
    cIVX9DBSegmentOStream* mStream = nullptr;
    uint16 mVersion;
};
