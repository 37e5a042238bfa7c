// cJNStringResource: a localised text served by the resource manager, at once a string and a
// resource. One reference count governs the object: AddRef and Release of the string face go to the
// resource's count, and the object is deleted once, when it reaches zero.
#pragma once

#include "persist/resources/kw_persist_resource_base.h"
#include "util/text/jn_string.h"

// The resource type of text strings.
inline constexpr uint32 kJNStringResourceType = 0x2026960B;

class cJNStringResource : public cJNString, public cKWPersistResource {
public:
    cJNStringResource() = default;

    // kIKWPersistResourceIID gives the resource face; every other id is answered as a string
    // (kIKWStringIID and kIKWUnknownIID).
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    ~cJNStringResource() override = default;
};
