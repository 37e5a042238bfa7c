#include "persist/records/kw_persist_db_segment_base.h"

#include "persist/records/kw_persist_db_record.h"
#include "util/data/jn_atomic_add.h"

cKWPersistDBSegment::~cKWPersistDBSegment() = default;

bool cKWPersistDBSegment::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistDBSegmentIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWPersistDBSegment*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWPersistDBSegment::AddRef() {
    return ThreadSafeIncrementReturn(mRefCount, 1);
}

uint32 cKWPersistDBSegment::Release() {
    const uint32 count = ThreadSafeReleaseReference(mRefCount);
    if (count == 0)
        FinalRelease();
    return count;
}

void cKWPersistDBSegment::FinalRelease() {
    delete this;
}

bool cKWPersistDBSegment::Lock() {
    mLock.Lock();
    return true;
}

bool cKWPersistDBSegment::Unlock() {
    mLock.Unlock();
    return true;
}

uint32 cKWPersistDBSegment::GetResourceKeyList(cIKWPersistResourceKeyList*, cIKWPersistResourceKeyFilter*) {
    return 0;
}

bool cKWPersistDBSegment::GetResourceKeyList(cIKWPersistResourceKeyList& list) {
    return GetResourceKeyList(&list, nullptr) != 0;
}

bool cKWPersistDBSegment::TestForRecord(const cKWPersistResourceKey& key) {
    cJNLock lock(mLock);
    return DoTestForRecord(key);
}

uint32 cKWPersistDBSegment::GetRecordSize(const cKWPersistResourceKey& key) {
    cJNLock lock(mLock);
    return DoGetRecordSize(key);
}

bool cKWPersistDBSegment::OpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out,
                                     uint32 mode) {
    cJNLock lock(mLock);
    return DoOpenRecord(key, out, mode);
}

bool cKWPersistDBSegment::CreateNewRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out) {
    cJNLock lock(mLock);
    return DoCreateNewRecord(key, out);
}

bool cKWPersistDBSegment::CloseRecord(cIKWPersistDBRecord* record) {
    cJNLock lock(mLock);
    return DoCloseRecord(record);
}

bool cKWPersistDBSegment::CloseRecord(cIKWPersistDBRecord** record) {
    if (!record || !*record)
        return false;
    cIKWPersistDBSegment* self = this;
    if (!self->CloseRecord(*record))
        return false;
    (*record)->Release();
    return true;
}

bool cKWPersistDBSegment::AbortRecord(cIKWPersistDBRecord* record) {
    cJNLock lock(mLock);
    return DoAbortRecord(record);
}

bool cKWPersistDBSegment::AbortRecord(cIKWPersistDBRecord** record) {
    if (!record || !*record)
        return false;
    cIKWPersistDBSegment* self = this;
    if (!self->AbortRecord(*record))
        return false;
    (*record)->Release();
    return true;
}

bool cKWPersistDBSegment::DeleteRecord(const cKWPersistResourceKey& key) {
    cJNLock lock(mLock);
    return DoDeleteRecord(key);
}

uint32 cKWPersistDBSegment::ReadRecord(const cKWPersistResourceKey& key, void* buffer, uint32& size) {
    cJNLock lock(mLock);
    return DoReadRecord(key, buffer, size);
}

bool cKWPersistDBSegment::WriteRecord(const cKWPersistResourceKey& key, const void* buffer, uint32 size) {
    cJNLock lock(mLock);
    return DoWriteRecord(key, buffer, size);
}
