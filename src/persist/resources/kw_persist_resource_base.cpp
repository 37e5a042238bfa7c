#include "persist/resources/kw_persist_resource_base.h"

#include "util/data/jn_atomic_add.h"

bool cKWPersistResource::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistResourceIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWPersistResource*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWPersistResource::AddRef() {
    return ThreadSafeIncrementReturn(mRefCount, 1);
}

uint32 cKWPersistResource::Release() {
    const uint32 count = ThreadSafeIncrementReturn(mRefCount, -1);
    if (count != 0)
        return count;
    delete this;
    return 0;
}

bool cKWPersistResource::SetKey(const cKWPersistResourceKey& key) {
    mKey = key;
    return true;
}

bool cKWPersistResource::SetType(uint32 type) {
    mKey.mType = type;
    return true;
}

bool cKWPersistResource::SetGroup(uint32 group) {
    mKey.mGroup = group;
    return true;
}

bool cKWPersistResource::SetInstance(uint32 instance) {
    mKey.mInstance = instance;
    return true;
}

bool cKWPersistResource::DebugInstanceTag(cIKWString&) const {
    return false;
}

bool cKWPersistResource::DebugTypeTag(cIKWString&) const {
    return false;
}
