#include "persist/resources/kw_persist_resource_key_filters.h"

bool cKWPersistResourceKeyFilter::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistResourceKeyFilterIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWPersistResourceKeyFilter*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWPersistResourceKeyFilter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}
