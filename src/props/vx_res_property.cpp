#include "props/vx_res_property.h"

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"

cVXResProperty::cVXResProperty(uint32 id, const cKWPersistResourceKey& key) : cVXProperty(id) {
    mKey = key;
}

bool cVXResProperty::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVXPropertyIID) {
        *out = static_cast<cIVXProperty*>(this);
        AddRef();
        return true;
    }
    if (iid == kIVXResPropertyIID) {
        *out = static_cast<cIVXResProperty*>(this);
        AddRef();
        return true;
    }
    return cVXProperty::QueryInterface(iid, out) || cKWPersistResource::QueryInterface(iid, out);
}

cIKWVariant* cVXResProperty::GetPropertyValue() {
    if (GetValUnknown() == nullptr && QP::spRM) {
        // Asked as a persistent resource, which every resource answers (exemplars refuse id 1).
        cJNAutoRefCount<cIKWPersistResource> resource;
        if (QP::spRM->GetResource(mKey, kIKWPersistResourceIID, resource.AsPPVoidParam(), 0, nullptr))
            SetValUnknown(resource.get());
    }
    return static_cast<cJNVariant*>(this);
}

bool cVXResProperty::SetPropertyKey(const cKWPersistResourceKey& key) {
    mKey = key;
    return true;
}

bool cVXResProperty::SetPropertyValue(cIKWPersistResource* resource) {
    if (!resource)
        return false;
    SetValUnknown(resource);
    mKey = resource->GetKey();
    return true;
}

bool cVXResProperty::SetPropertyValue(const cIKWVariant& value) {
    cJNAutoRefCount<cIKWPersistResource> resource;
    if (!value.GetValUnknown(kIKWPersistResourceIID, resource.AsPPVoidParam()) || !resource)
        return false;
    return SetPropertyValue(resource.get());
}
