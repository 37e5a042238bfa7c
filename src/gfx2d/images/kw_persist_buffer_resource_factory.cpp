#include "gfx2d/images/kw_persist_buffer_resource_factory.h"

#include "gfx2d/images/image_buffer_record.h"
#include "gfx2d/images/kw_buffer_resource.h"
#include "gfx2d/images/kw_persist_buffer_resource.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "persist/records/kw_persist_db_serial_record.h"

cIKWUnknown* CreatePersistBufferResourceFactory() {
    return static_cast<cIKWPersistBufferResourceFactory*>(new cKWPersistBufferResourceFactory);
}

cKWBufferColorType cKWPersistBufferResourceFactory::ColorTypeOf(uint32 type) {
    uint32 bits = 0;
    if (type == 2)
        bits = 8;
    else if (type >= 3 && type <= 7)
        bits = 16;
    else if (type == 8 || type == 9)
        bits = 32;
    return cKWBufferColorType(static_cast<cKWBufferColorType::eColorType>(type), bits);
}

bool cKWPersistBufferResourceFactory::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIKWPersistBufferResourceFactoryIID) {
        *out = static_cast<cIKWPersistBufferResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceFactory::QueryInterface(iid, out);
}

bool cKWPersistBufferResourceFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    return CreateInstance(type, iid, out, uint32(mColorType.type), nullptr);
}

bool cKWPersistBufferResourceFactory::CreateInstance(uint32 type, uint32 iid, void** out, uint32 creationWord,
                                                     cIKWUnknown*) {
    if (type != kKWPersistBufferResourceType || out == nullptr)
        return false;
    auto* resource = new cKWPersistBufferResource(ColorTypeOf(creationWord & 0xFFFF));
    resource->AddRef();
    const bool answered = resource->QueryInterface(iid, out);
    resource->Release();
    return answered;
}

bool cKWPersistBufferResourceFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    void* out = nullptr;
    if (resource.GetType() != kKWPersistBufferResourceType ||
        !resource.QueryInterface(kIKWPersistBufferResourceIID, &out))
        return false;
    auto* target = static_cast<cIKWPersistBufferResource*>(out);
    cIKWBuffer* buffer = target->GetBuffer();
    const cKWBufferColorType colorType = target->GetColorType();
    target->Release();
    if (buffer == nullptr)
        return false;
    auto* loaded = new cKWPersistBufferResource(colorType);
    loaded->AddRef();
    cIKWBuffer* picture = loaded->LoadFromRecord(record, 0) ? loaded->GetBuffer() : nullptr;
    bool ok = false;
    if (picture != nullptr) {
        buffer->Shutdown();
        const cJNRect area = *picture->GetBufferArea();
        if (buffer->Init(picture->Width(), picture->Height(), picture->GetColorType()) &&
            buffer->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert)) {
            ok = buffer->Blt(picture, area, area, nullptr);
            buffer->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert);
        }
        picture->Release();
    }
    loaded->Release();
    buffer->Release();
    return ok;
}

bool cKWPersistBufferResourceFactory::LoadFromFile(const cIKWString& path, cIKWBuffer** out, uint32 flag,
                                                   cKWBufferColorType colorType, uint32 flag2) {
    if (out == nullptr)
        return false;
    *out = nullptr;
    auto* resource = new cKWPersistBufferResource(cKWBufferColorType(cKWBufferColorType::kColorTypeUnspecified, 0));
    resource->AddRef();
    const bool ok = resource->LoadFromFile(path, flag, colorType, flag2) &&
                    resource->GetBuffer(kIKWBufferIID, reinterpret_cast<void**>(out));
    resource->Release();
    return ok;
}

bool cKWPersistBufferResourceFactory::LoadFromSerialRecord(cIKWBuffer** out, cIKWPersistDBSerialRecord* record,
                                                           uint32) {
    if (out == nullptr || record == nullptr)
        return false;
    *out = nullptr;
    uint32 first = 0, second = 0;
    if (!record->GetFieldUint32(first) || !record->GetFieldUint32(second))
        return false;
    cIKWBuffer* buffer = MakeImageBuffer();
    bool ok = false;
    if (first == gfx2d::kImageRecordVersion1 || first == gfx2d::kImageRecordVersion2)
        ok = gfx2d::LoadImageRecordVersion12(*record, first, second, buffer);
    else if (first == kKWPersistBufferResourceType)
        ok = gfx2d::LoadImageRecordVersion0(*record, second, buffer,
                                            cKWBufferColorType(cKWBufferColorType::kColorTypeDefault16, 16));
    if (!ok) {
        buffer->Release();
        return false;
    }
    *out = buffer;
    return true;
}

bool cKWPersistBufferResourceFactory::SaveToSerialRecord(cIKWBuffer* buffer, cIKWPersistDBSerialRecord* record,
                                                         bool compress) {
    return buffer != nullptr && record != nullptr && gfx2d::SaveImageRecord(*record, buffer, compress);
}

bool cKWPersistBufferResourceFactory::SetColorType(cKWBufferColorType colorType) {
    mColorType = colorType;
    return true;
}
