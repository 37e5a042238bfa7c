#include "persist/records/kw_persist_db_record_base.h"

#include "persist/records/kw_persist_db_segment.h"

cKWPersistDBRecord::cKWPersistDBRecord(cIKWPersistDBSegment* segment) : mpSegment(segment) {
    if (mpSegment)
        mpSegment->AddRef();
}

cKWPersistDBRecord::cKWPersistDBRecord(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment)
    : mKey(key), mpSegment(segment) {
    if (mpSegment)
        mpSegment->AddRef();
}

cKWPersistDBRecord::~cKWPersistDBRecord() {
    ReleaseSegment();
}

bool cKWPersistDBRecord::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistDBRecordIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWPersistDBRecord*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWPersistDBRecord::AddRef() {
    return ++mRefCount;
}

uint32 cKWPersistDBRecord::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWPersistDBRecord::Close() {
    cIKWPersistDBSegment* segment = mpSegment;
    if (!segment)
        return false;
    // The segment may take its reference back while closing (its records drop their segment when
    // they are finished); hold one of our own across the call so that neither the segment nor the
    // count is released twice.
    segment->AddRef();
    const bool ok = segment->CloseRecord(static_cast<cIKWPersistDBRecord*>(this));
    ReleaseSegment();
    segment->Release();
    return ok;
}

void cKWPersistDBRecord::ReleaseSegment() {
    cIKWPersistDBSegment* segment = mpSegment;
    mpSegment = nullptr;
    if (segment)
        segment->Release();
}
