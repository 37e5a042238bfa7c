#include "persist/records/kw_persist_db_record_base.h"

#include "persist/records/kw_persist_db_segment.h"
#include "util/data/jn_atomic_add.h"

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
    return ThreadSafeIncrementReturn(mRefCount, 1);
}

uint32 cKWPersistDBRecord::Release() {
    const uint32 count = ThreadSafeReleaseReference(mRefCount);
    if (count == 0)
        delete this;
    return count;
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
