#include "persist/savegame/vx9_auto_records.h"

#include "framework/object/ref_slot.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"

namespace {

// The persist face of the segment a saved-city stream was opened on, or null.
template <typename Stream> cIKWPersistDBSegment* SegmentOf(cIKWUnknown& stream, uint32 iid) {
    void* face = nullptr;
    if (!stream.QueryInterface(iid, &face))
        return nullptr;
    auto* typed = static_cast<Stream*>(face);
    cIVX9DBSegment* segment = typed->GetSegment();
    cIKWPersistDBSegment* persist = segment ? segment->AsIKWPersistDBSegment() : nullptr;
    typed->Release();
    return persist;
}

// Opens the record and takes its serial face; the record's own reference is dropped (the face keeps
// it alive). Null when either fails; a record without the face is closed again.
cIKWPersistDBSerialRecord* OpenSerial(cIKWPersistDBSegment& segment, const cKWPersistResourceKey& key, uint32 mode) {
    cIKWPersistDBRecord* record = nullptr;
    if (!segment.OpenRecord(key, &record, mode) || !record)
        return nullptr;
    void* face = nullptr;
    if (!record->QueryInterface(kIKWPersistDBSerialRecordIID, &face)) {
        segment.CloseRecord(record);
        record->Release();
        return nullptr;
    }
    record->Release();
    return static_cast<cIKWPersistDBSerialRecord*>(face);
}

// Closes the record on the segment; the serial reference is released when that succeeds, and the
// segment reference in any case. True when the close succeeded.
bool CloseSerial(cIKWPersistDBSegment*& segment, cIKWPersistDBSerialRecord*& record) {
    bool ok = false;
    if (segment && record) {
        ok = segment->CloseRecord(record->AsIKWPersistDBRecord());
        if (ok)
            JNReleaseSlot(record);
    }
    // A record that could not be closed is let go of all the same: nothing can use it any more.
    JNReleaseSlot(record);
    JNReleaseSlot(segment);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------

cVX9AutoLoadRecord::cVX9AutoLoadRecord(cIKWPersistDBSegment* segment, uint32 type, uint32 group, uint32 instance) {
    Open(segment, cKWPersistResourceKey(type, group, instance));
}

cVX9AutoLoadRecord::cVX9AutoLoadRecord(cIKWIStream& stream, uint32 type, uint32 group, uint32 instance) {
    Open(SegmentOf<cIVX9DBSegmentIStream>(stream, kIVX9DBSegmentIStreamIID),
         cKWPersistResourceKey(type, group, instance));
}

cVX9AutoLoadRecord::~cVX9AutoLoadRecord() { cVX9AutoLoadRecord::Close(); }

void cVX9AutoLoadRecord::Open(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key) {
    if (!segment)
        return;
    segment->AddRef();
    mSegment = segment;
    try {
        mRecord = OpenSerial(*segment, key, kKWPersistOpenModeRead);
    } catch (...) { // out of memory: the constructor throws, and no destructor lets go of the segment
        JNReleaseSlot(mSegment);
        throw;
    }
    if (!mRecord)
        return; // the segment stays held until Close
    uint16 version = kVX9NoVersion;
    if (!mRecord->GetFieldUint16(version)) {
        CloseSerial(mSegment, mRecord);
        return;
    }
    mVersion = version;
}

void cVX9AutoLoadRecord::Close() {
    if (mSegment)
        CloseSerial(mSegment, mRecord);
    else
        JNReleaseSlot(mRecord);
}

// ---------------------------------------------------------------------------------------------

cVX9AutoSaveRecord::cVX9AutoSaveRecord(cIKWPersistDBSegment* segment, uint32 type, uint32 group, uint32 instance,
                                       uint16 version)
    : mVersion(version) {
    Open(segment, cKWPersistResourceKey(type, group, instance));
}

cVX9AutoSaveRecord::cVX9AutoSaveRecord(cIKWOStream& stream, uint32 type, uint32 group, uint32 instance,
                                       uint16 version)
    : mVersion(version) {
    Open(SegmentOf<cIVX9DBSegmentOStream>(stream, kIVX9DBSegmentOStreamIID),
         cKWPersistResourceKey(type, group, instance));
}

cVX9AutoSaveRecord::~cVX9AutoSaveRecord() { cVX9AutoSaveRecord::Close(); }

void cVX9AutoSaveRecord::Open(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key) {
    if (!segment)
        return;
    segment->AddRef();
    mSegment = segment;
    try {
        mRecord = OpenSerial(*segment, key, kKWPersistOpenModeRead | kKWPersistOpenModeWrite);
    } catch (...) { // out of memory: the constructor throws, and no destructor lets go of the segment
        JNReleaseSlot(mSegment);
        throw;
    }
    if (!mRecord) {
        JNReleaseSlot(mSegment);
        return;
    }
    if (!mRecord->SetFieldUint16(mVersion)) {
        // Nothing of a record that could not even take its version is committed.
        mSegment->AbortRecord(mRecord->AsIKWPersistDBRecord());
        JNReleaseSlot(mRecord);
        JNReleaseSlot(mSegment);
    }
}

bool cVX9AutoSaveRecord::Close() {
    if (!mSegment) {
        JNReleaseSlot(mRecord);
        return false;
    }
    return CloseSerial(mSegment, mRecord);
}

// ---------------------------------------------------------------------------------------------

cVX9AutoLoadStream::cVX9AutoLoadStream(cIKWPersistDBSegment* segment, uint32 type, uint32 group, uint32 instance) {
    void* face = nullptr;
    if (!segment || !segment->QueryInterface(kIVX9DBSegmentIID, &face))
        return;
    auto* city = static_cast<cIVX9DBSegment*>(face);
    cIVX9DBSegmentIStream* stream = nullptr;
    bool opened = false;
    try {
        opened = city->OpenIStream(cKWPersistResourceKey(type, group, instance), &stream);
    } catch (...) { // out of memory: the constructor throws, and no destructor gives the reference back
        city->Release();
        throw;
    }
    if (opened) {
        uint16 version = kVX9NoVersion;
        stream->GetUint16(version);
        if (stream->GetError()) {
            city->CloseIStream(stream);
            stream->Release();
        } else {
            mVersion = version;
            mStream = stream;
            mSegment = city;
            return; // the reference QueryInterface added is the one held
        }
    }
    city->Release();
}

cVX9AutoLoadStream::~cVX9AutoLoadStream() {
    if (IsOpen())
        mSegment->CloseIStream(mStream);
    JNReleaseSlot(mStream);
    JNReleaseSlot(mSegment);
}

cVX9AutoSaveStream::cVX9AutoSaveStream(cIKWPersistDBSegment* segment, uint32 type, uint32 group, uint32 instance,
                                       uint16 version)
    : mVersion(version) {
    void* face = nullptr;
    if (!segment || !segment->QueryInterface(kIVX9DBSegmentIID, &face))
        return;
    auto* city = static_cast<cIVX9DBSegment*>(face);
    cIVX9DBSegmentOStream* stream = nullptr;
    bool opened = false;
    try {
        opened = city->OpenOStream(cKWPersistResourceKey(type, group, instance), &stream, true);
    } catch (...) { // out of memory: the constructor throws, and no destructor gives the reference back
        city->Release();
        throw;
    }
    if (opened) {
        stream->SetUint16(version);
        if (stream->GetError()) {
            city->CloseOStream(stream);
            stream->Release();
        } else {
            mStream = stream;
            mSegment = city;
            return;
        }
    }
    city->Release();
}

bool cVX9AutoSaveStream::Close() {
    const bool ok = IsOpen() && !mStream->GetError() && mSegment->CloseOStream(mStream);
    // A stream that failed is given back uncommitted: left open, its record would block the key and
    // be committed, half written, when the segment closes.
    if (IsOpen() && !ok && mStream->GetRecord()) {
        if (cIKWPersistDBSegment* persist = mSegment->AsIKWPersistDBSegment())
            persist->AbortRecord(mStream->GetRecord()->AsIKWPersistDBRecord());
    }
    JNReleaseSlot(mStream);
    JNReleaseSlot(mSegment);
    return ok;
}

cVX9AutoSaveStream::~cVX9AutoSaveStream() { Close(); }
