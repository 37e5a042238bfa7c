#include "occupants/props/vx9_prop_placement_properties.h"

#include <algorithm>
#include <cstring>

#include "persist/kw_persist_db_serial_record.h"

namespace {

cVX9PropPlacementProperties* PlacementFace(cIKWPersistResource& resource) {
    void* face = nullptr;
    if (resource.GetType() != kVX9PropPlacementPropertiesType ||
        !resource.QueryInterface(kIVX9PropPlacementPropertiesIID, &face))
        return nullptr;
    auto* properties = static_cast<cVX9PropPlacementProperties*>(face);
    properties->Release(); // the caller's reference to `resource` keeps it
    return properties;
}

} // namespace

bool cVX9PropPlacementProperties::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9PropPlacementPropertiesIID) {
        *out = this;
        AddRef();
        return true;
    }
    return cKWPersistResource::QueryInterface(iid, out);
}

bool cVX9PropPlacementPropertiesFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    if (type != kVX9PropPlacementPropertiesType || !out)
        return false;
    if (iid != kIVX9PropPlacementPropertiesIID && iid != kIKWPersistResourceIID && iid != kIKWUnknownIID)
        return false;
    auto* resource = new cVX9PropPlacementProperties;
    resource->AddRef();
    const bool ok = resource->QueryInterface(iid, out);
    resource->Release();
    return ok;
}

bool cVX9PropPlacementPropertiesFactory::SerialRead(cIKWPersistResource& resource,
                                                    cIKWPersistDBSerialRecord& record) {
    cVX9PropPlacementProperties* target = PlacementFace(resource);
    const uint32 size = record.GetSize();
    if (!target || size == 0xFFFFFFFFu || size < cVX9PropPlacementProperties::kRecordSize)
        return false;
    cVX9PropPlacementProperties read;
    bool ok = record.GetFieldUint8(read.mHeader, 2) && record.GetFieldUint8(read.mBytes, 4);
    for (auto& vector : read.mVectors)
        ok = ok && record.GetFieldFloat32(vector, 3);
    ok = ok && record.GetFieldFloat32(read.mValues, 4) && record.GetFieldUint32(read.mWords, 20);
    if (!ok)
        return false;
    std::memcpy(target->mHeader, read.mHeader, sizeof read.mHeader);
    std::memcpy(target->mBytes, read.mBytes, sizeof read.mBytes);
    std::memcpy(target->mVectors, read.mVectors, sizeof read.mVectors);
    std::memcpy(target->mValues, read.mValues, sizeof read.mValues);
    std::memcpy(target->mWords, read.mWords, sizeof read.mWords);
    return true;
}

bool cVX9PropPlacementPropertiesFactory::SerialWrite(cIKWPersistResource& resource,
                                                     cIKWPersistDBSerialRecord& record) {
    cVX9PropPlacementProperties* source = PlacementFace(resource);
    if (!source)
        return false;
    bool ok = record.SetFieldUint8(source->mHeader, 2) && record.SetFieldUint8(source->mBytes, 4);
    for (const auto& vector : source->mVectors)
        ok = ok && record.SetFieldFloat32(vector, 3);
    return ok && record.SetFieldFloat32(source->mValues, 4) && record.SetFieldUint32(source->mWords, 20);
}

cIKWUnknown* KWCOM_CreatecVX9PropPlacementPropertiesFactory() {
    return static_cast<cIKWPersistResourceFactory*>(new cVX9PropPlacementPropertiesFactory);
}
