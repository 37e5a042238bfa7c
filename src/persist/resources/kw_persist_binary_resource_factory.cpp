#include "persist/resources/kw_persist_binary_resource_factory.h"

#include <memory>
#include <new>

#include "persist/resources/kw_persist_binary_resource.h"
#include "persist/records/kw_persist_db_serial_record.h"

namespace {

// The binary face with a reference, or null when the resource is not a script resource.
cIKWPersistBinaryResource* BinaryFace(cIKWPersistResource& resource) {
    if (resource.GetType() != kKWPersistScriptResourceType)
        return nullptr;
    void* face = nullptr;
    if (!resource.QueryInterface(kIKWPersistBinaryResourceIID, &face))
        return nullptr;
    return static_cast<cIKWPersistBinaryResource*>(face);
}

} // namespace

bool cKWPersistBinaryResourceFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    if (type != kKWPersistScriptResourceType || out == nullptr)
        return false;
    auto* resource = new cKWPersistBinaryResource;
    resource->AddRef();
    const bool ok = resource->QueryInterface(iid, out);
    resource->Release();
    return ok;
}

bool cKWPersistBinaryResourceFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    cIKWPersistBinaryResource* binary = BinaryFace(resource);
    if (binary == nullptr)
        return false;
    bool ok = true;
    const uint32 size = record.GetSize();
    if (size == 0 || size == 0xFFFFFFFFu) {
        // An empty record (or one whose size cannot be told) holds nothing.
        ok = size == 0;
        if (ok)
            binary->SetData(nullptr, 0);
    } else {
        // The size comes from the record itself, which has those bytes to give; a record too large
        // for memory fails the read.
        std::unique_ptr<uint8[]> bytes(new (std::nothrow) uint8[size]);
        ok = bytes != nullptr && record.GetFieldVoid(bytes.get(), size) && binary->SetData(bytes.get(), size);
    }
    binary->Release();
    return ok;
}

bool cKWPersistBinaryResourceFactory::SerialWrite(cIKWPersistResource& resource,
                                                  cIKWPersistDBSerialRecord& record) {
    cIKWPersistBinaryResource* binary = BinaryFace(resource);
    if (binary == nullptr)
        return false;
    bool ok = true;
    if (binary->GetData() != nullptr && binary->GetDataLength() != 0)
        ok = record.SetFieldVoid(binary->GetData(), binary->GetDataLength());
    binary->Release();
    return ok;
}
