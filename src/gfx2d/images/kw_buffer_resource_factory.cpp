#include "gfx2d/images/kw_buffer_resource_factory.h"

#include <vector>

#include "gfx2d/images/kw_buffer_resource.h"
#include "gfx2d/images/kw_db_record_bitmap_res.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "persist/savegame/vx9_memory_record.h"
#include "util/io/jn_file.h"

namespace {

// Record files larger than this are not read: no picture within the limits needs more.
constexpr uint32 kMostRecordFileBytes = (uint32(512) << 20);

} // namespace

cIKWUnknown* CreateBufferResourceFactory() {
    return static_cast<cIKWBufferResourceFactory*>(new cKWBufferResourceFactory);
}

cKWBufferResourceFactory::cKWBufferResourceFactory() = default;

bool cKWBufferResourceFactory::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIKWBufferResourceFactoryIID) {
        *out = static_cast<cIKWBufferResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceFactory::QueryInterface(iid, out);
}

bool cKWBufferResourceFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    if (type != kKWBufferResourceType || out == nullptr)
        return false;
    auto* resource = new cKWBufferResource;
    resource->AddRef();
    const bool answered = resource->QueryInterface(iid, out);
    resource->Release();
    return answered;
}

bool cKWBufferResourceFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    void* out = nullptr;
    if (resource.GetType() != kKWBufferResourceType || !resource.QueryInterface(kIKWBufferResourceIID, &out))
        return false;
    auto* image = static_cast<cIKWBufferResource*>(out);
    const bool result = image->LoadFromSerialRecord(&record, mColorType);
    image->Release();
    return result;
}

bool cKWBufferResourceFactory::SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    void* out = nullptr;
    if (resource.GetType() != kKWBufferResourceType || !resource.QueryInterface(kIKWBufferResourceIID, &out))
        return false;
    auto* image = static_cast<cIKWBufferResource*>(out);
    const bool result = image->SaveToSerialRecord(&record, GetWriteVersion());
    image->Release();
    return result;
}

bool cKWBufferResourceFactory::LoadThroughResource(cIKWPersistDBSerialRecord& record, cKWBufferColorType colorType,
                                                   cIKWBuffer** out) {
    auto* resource = new cKWBufferResource;
    resource->AddRef();
    const bool result = resource->LoadFromSerialRecord(&record, colorType) && resource->GetBuffer(out);
    resource->Release();
    return result;
}

bool cKWBufferResourceFactory::LoadFromFile(const cIKWString& path, cIKWBuffer** out, uint32,
                                            cKWBufferColorType colorType, uint32) {
    if (out == nullptr)
        return false;
    *out = nullptr;
    cJNFile file(path);
    if (!file.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead))
        return false;
    const uint32 length = file.Length();
    std::vector<uint8> bytes;
    bool ok = length != kJNInvalidSize && length <= kMostRecordFileBytes;
    if (ok) {
        bytes.resize(length);
        ok = file.Read(bytes.data(), length);
    }
    file.Close();
    if (!ok)
        return false;
    auto* record = new cKWDBRecordBitmapRes;
    record->AddRef();
    record->SetBlock(std::move(bytes));
    const bool result = LoadThroughResource(*record, colorType, out);
    record->Release();
    return result;
}

bool cKWBufferResourceFactory::SaveToFile(const cIKWString& path, cIKWBuffer* buffer) {
    if (buffer == nullptr)
        return false;
    auto block = std::make_shared<cVX9RecordBytes>();
    auto* record = new cVX9MemoryRecord(block);
    record->AddRef();
    const bool written = SaveToSerialRecord(buffer, record);
    const uint32 size = record->GetSize();
    record->Release();
    // The file is replaced whole: a failure leaves the previous one as it was.
    return written && cJNFile::WriteFileAtomically(path, block->data(), size);
}

bool cKWBufferResourceFactory::LoadFromResourceId(uint32, cIKWBuffer** out, uint32, cKWBufferColorType, uint32) {
    if (out != nullptr)
        *out = nullptr;
    return false;
}

bool cKWBufferResourceFactory::LoadFromResourceId(void* instance, uint32 id, cIKWBuffer** out) {
    if (out == nullptr)
        return false;
    *out = nullptr;
    auto* record = new cKWDBRecordBitmapRes;
    record->AddRef();
    const bool result = record->InitFromBitmapResource(instance, id) && LoadThroughResource(*record, mColorType, out);
    record->Release();
    return result;
}

bool cKWBufferResourceFactory::LoadFromSerialRecord(cIKWBuffer** out, cIKWPersistDBSerialRecord* record, uint32) {
    if (out == nullptr || record == nullptr)
        return false;
    *out = nullptr;
    return LoadThroughResource(*record, mColorType, out);
}

bool cKWBufferResourceFactory::SaveToSerialRecord(cIKWBuffer* buffer, cIKWPersistDBSerialRecord* record) {
    if (buffer == nullptr || record == nullptr)
        return false;
    auto* resource = new cKWBufferResource;
    resource->AddRef();
    resource->SetBuffer(buffer);
    const bool result = resource->SaveToSerialRecord(record, GetWriteVersion());
    resource->Release();
    return result;
}

bool cKWBufferResourceFactory::SetColorType(cKWBufferColorType colorType) {
    mColorType = colorType;
    return true;
}

bool cKWBufferResourceFactory::PushWriteVersion(uint32 version) {
    mWriteVersions.push_back(version);
    return true;
}

bool cKWBufferResourceFactory::PopWriteVersion() {
    if (mWriteVersions.size() < 2)
        return false;
    mWriteVersions.pop_back();
    return true;
}

uint32 cKWBufferResourceFactory::GetWriteVersion() {
    return mWriteVersions.empty() ? 2 : mWriteVersions.back();
}
