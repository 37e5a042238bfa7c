#include "persist/resources/kw_persist_resource_factory_base.h"

#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/resources/kw_persist_resource.h"
#include "util/data/jn_atomic_add.h"

cKWPersistResourceFactory::~cKWPersistResourceFactory() = default;

bool cKWPersistResourceFactory::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistResourceFactoryIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWPersistResourceFactory*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWPersistResourceFactory::AddRef() {
    return ThreadSafeIncrementReturn(mRefCount, 1);
}

uint32 cKWPersistResourceFactory::Release() {
    const uint32 count = ThreadSafeReleaseReference(mRefCount);
    if (count == 0)
        delete this;
    return count;
}

bool cKWPersistResourceFactory::CreateInstance(uint32 type, uint32 iid, void** out, uint32, cIKWUnknown*) {
    return CreateInstance(type, iid, out);
}

bool cKWPersistResourceFactory::CreateInstance(cIKWPersistDBRecord& record, uint32 iid, void** out) {
    return CreateInstance(record, iid, out, 0, nullptr);
}

bool cKWPersistResourceFactory::CreateInstance(cIKWPersistDBRecord& record, uint32 iid, void** out,
                                               uint32 creationWord, cIKWUnknown* creationObject) {
    cJNLock lock(mLock);
    const cKWPersistResourceKey key = record.GetKey();
    cIKWPersistResource* resource = nullptr;
    void** slot = reinterpret_cast<void**>(&resource);
    const bool made =
        (creationWord != 0 || creationObject != nullptr)
            ? CreateInstance(key.mType, kIKWPersistResourceIID, slot, creationWord, creationObject)
            : CreateInstance(key.mType, kIKWPersistResourceIID, slot);
    if (!made || !resource)
        return false;
    // A resource that could not be read (or lacks the interface, or ran out of memory while it was
    // read) goes with this last reference.
    const cJNAutoRefCount<cIKWPersistResource> held(resource);
    resource->Release();
    resource->SetKey(key);
    return Read(*resource, record) && resource->QueryInterface(iid, out);
}

bool cKWPersistResourceFactory::Read(cIKWPersistResource& resource, cIKWPersistDBRecord& record) {
    cJNLock lock(mLock);
    cIKWPersistDBSerialRecord* serial = nullptr;
    if (!record.QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)) || !serial)
        return false;
    // Held so that a read that runs out of memory lets go of the record too.
    const cJNAutoRefCount<cIKWPersistDBSerialRecord> held(serial);
    serial->Release();
    return SerialRead(resource, *serial);
}

bool cKWPersistResourceFactory::Write(const cIKWPersistResource& resource, cIKWPersistDBRecord& record) {
    cJNLock lock(mLock);
    cIKWPersistDBSerialRecord* serial = nullptr;
    if (!record.QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)) || !serial)
        return false;
    const cJNAutoRefCount<cIKWPersistDBSerialRecord> held(serial);
    serial->Release();
    // Writing does not change the resource; concrete factories take it through their own
    // (non-const) interfaces.
    return SerialWrite(const_cast<cIKWPersistResource&>(resource), *serial);
}
