#include "persist/resources/jn_string_resource_factory.h"

#include "persist/resources/jn_string_resource.h"
#include "persist/records/kw_persist_db_serial_record.h"

namespace {

// The resource's string face with a reference, or null when it is not a string resource.
cIKWString* StringFace(cIKWPersistResource& resource) {
    if (resource.GetType() != kJNStringResourceType)
        return nullptr;
    void* face = nullptr;
    if (!resource.QueryInterface(kIKWStringIID, &face))
        return nullptr;
    return static_cast<cIKWString*>(face);
}

} // namespace

bool cJNStringResourceFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    if (type != kJNStringResourceType || !out)
        return false;
    auto* resource = new cJNStringResource;
    resource->AddRef();
    const bool ok = resource->QueryInterface(iid, out);
    resource->Release();
    return ok;
}

bool cJNStringResourceFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    cIKWString* text = StringFace(resource);
    if (!text)
        return false;
    // Into a scratch string first, so a failed read leaves the resource's text as it was.
    cJNString read;
    const bool ok = record.GetFieldString(read);
    if (ok)
        text->Copy(read);
    text->Release();
    return ok;
}

bool cJNStringResourceFactory::SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    cIKWString* text = StringFace(resource);
    if (!text)
        return false;
    const bool ok = record.SetFieldString(*text);
    text->Release();
    return ok;
}
