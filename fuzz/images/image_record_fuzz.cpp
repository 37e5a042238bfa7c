// Feeds arbitrary bytes, as a database record, to the readers of pictures held in records: the image
// buffer resource (versions 0, 1 and 2 and the bitmap form), the bitmap and Targa image resource,
// its factory's record reader, and the image factory probing every format. Each must refuse or
// load, never read or write outside its buffers.
#include <cstdint>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/images/kw_buffer_resource.h"
#include "gfx2d/images/kw_persist_buffer_resource.h"
#include "gfx2d/images/kw_persist_buffer_resource_factory.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "imagelib/factory/kw_dravo_reader.h"
#include "persist/ram_record.h"

namespace {

template <typename T> T* Hold(T* object) {
    object->AddRef();
    return object;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8> bytes(data, data + size);
    const cKWBufferColorType argb(cKWBufferColorType::kColorTypeARGB8888, 32);

    auto* record = Hold(new cRamRecord(bytes));
    auto* bufferResource = Hold(new cKWBufferResource);
    bufferResource->LoadFromSerialRecord(record, argb);
    bufferResource->Release();
    record->Release();

    record = Hold(new cRamRecord(bytes));
    auto* imageResource = Hold(new cKWPersistBufferResource(argb));
    imageResource->LoadFromRecord(*record, 0);
    imageResource->Release();
    record->Release();

    record = Hold(new cRamRecord(bytes));
    auto* resourceFactory = Hold(new cKWPersistBufferResourceFactory);
    cIKWBuffer* loaded = nullptr;
    if (resourceFactory->LoadFromSerialRecord(&loaded, record, 0))
        loaded->Release();
    resourceFactory->Release();
    record->Release();

    record = Hold(new cRamRecord(bytes));
    auto* factory = Hold(new cKWDravoFactory);
    auto* buffer = Hold(new cKWBuffer);
    factory->LoadFromSerialRecord(record, kDravoFormatProbe, buffer, 7);
    buffer->Release();
    factory->Release();
    record->Release();
    return 0;
}
