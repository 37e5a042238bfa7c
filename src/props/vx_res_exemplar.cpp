#include "props/vx_res_exemplar.h"

bool cVXResExemplar::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVXPropertyHolderIID) {
        *out = static_cast<cIVXPropertyHolder*>(this);
    } else if (iid == kIVXResExemplarIID) {
        *out = static_cast<cIVXResExemplar*>(this);
    } else if (iid == kIKWPersistResourceIID) {
        *out = static_cast<cIKWPersistResource*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

bool cVXResExemplar::GetKey(cKWPersistResourceKey& key) const {
    key = mKey;
    return true;
}
