#include "props/vx_res_exemplar_cohort.h"

bool cVXResExemplarCohort::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVXPropertyHolderIID) {
        *out = static_cast<cIVXPropertyHolder*>(this);
    } else if (iid == kIVXResExemplarCohortIID) {
        *out = static_cast<cIVXResExemplarCohort*>(this);
    } else if (iid == kIKWPersistResourceIID) {
        *out = static_cast<cIKWPersistResource*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

bool cVXResExemplarCohort::GetKey(cKWPersistResourceKey& key) const {
    key = mKey;
    return true;
}
