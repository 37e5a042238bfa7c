#include "gfx2d/images/kw_buffer_resource.h"

#include <cstring>
#include <new>

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/images/image_bitmap.h"
#include "gfx2d/images/image_buffer_record.h"
#include "persist/records/kw_persist_db_serial_record.h"

namespace {

constexpr uint32 kBufferResourceLockLoad = cIKWBuffer::kLockWrite | cIKWBuffer::kLockLoad;

// A requested colour type the loaded pixels are converted into: a concrete type other than the
// stored one. Types resolved from the screen (1, 3) keep the stored type.
bool BufferResourceWantsConversion(cKWBufferColorType requested, cIKWBuffer* buffer) {
    const uint32 t = requested.type;
    const bool concrete = t == cKWBufferColorType::kColorType8Bit || (t >= 4 && t <= 9);
    return concrete && t != uint32(buffer->GetColorType().type);
}

} // namespace

cIKWBuffer* MakeImageBuffer() {
    void* made = nullptr;
    cIKWCOM* com = KWCOM();
    if (com != nullptr && com->GetClassObject(kKWBufferCLSID, kIKWBufferIID, &made))
        return static_cast<cIKWBuffer*>(made);
    auto* buffer = new cKWBuffer;
    buffer->AddRef();
    return buffer;
}

cKWBufferResource::cKWBufferResource() : mpBuffer(MakeImageBuffer()) {}

cKWBufferResource::~cKWBufferResource() {
    if (mpBuffer != nullptr)
        mpBuffer->Release();
}

bool cKWBufferResource::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (mpBuffer != nullptr && mpBuffer->QueryInterface(iid, out))
        return true;
    if (iid == kIKWBufferResourceIID) {
        *out = static_cast<cIKWBufferResource*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResource::QueryInterface(iid, out);
}

bool cKWBufferResource::SetBuffer(cIKWBuffer* buffer) {
    if (buffer != nullptr)
        buffer->AddRef();
    if (mpBuffer != nullptr)
        mpBuffer->Release();
    mpBuffer = buffer;
    return true;
}

bool cKWBufferResource::GetBuffer(cIKWBuffer** out) {
    return GetBufferAs(kIKWBufferIID, reinterpret_cast<void**>(out));
}

bool cKWBufferResource::GetBufferAs(uint32 iid, void** out) {
    return mpBuffer != nullptr && out != nullptr && mpBuffer->QueryInterface(iid, out);
}

bool cKWBufferResource::LoadFromSerialRecord(cIKWPersistDBSerialRecord* record, cKWBufferColorType colorType) {
    if (record == nullptr || mpBuffer == nullptr)
        return false;
    uint8 first[8];
    if (!record->GetFieldVoid(first, 8))
        return false;
    if (first[0] == 'B' && first[1] == 'M') {
        uint8 rest[6];
        return record->GetFieldVoid(rest, 6) && LoadBitmap(*record, colorType);
    }
    const uint32 version = load_le32(first);
    if (version == gfx2d::kImageRecordVersion1 || version == gfx2d::kImageRecordVersion2) {
        if (!gfx2d::LoadImageRecordVersion12(*record, version, load_le32(first + 4), mpBuffer))
            return false;
        return !BufferResourceWantsConversion(colorType, mpBuffer) ||
               gfx2d::ConvertBufferFromFormatToFormat(mpBuffer, colorType.type);
    }
    if (version == kKWBufferResourceType)
        return gfx2d::LoadImageRecordVersion0(*record, load_le32(first + 4), mpBuffer, colorType);
    return false;
}

bool cKWBufferResource::LoadBitmap(cIKWPersistDBSerialRecord& record, cKWBufferColorType colorType) {
    uint8 header[40];
    if (!record.GetFieldVoid(header, 40))
        return false;
    const gfx2d::tBitmapInfo info = gfx2d::ParseBitmapInfo(header);
    if (!gfx2d::VerifyBitmap(info, false))
        return false;
    uint8 palette[256][4] = {};
    const uint32 entries = gfx2d::BitmapPaletteEntries(info);
    const uint32 kept = entries < 256 ? entries : 256;
    if (!record.GetFieldVoid(palette, kept * 4))
        return false;
    if (entries > kept) {
        // Entries past the table are skipped, and only when the record holds them: a count near
        // 2^32 must not wrap the skip round to a step back, nor a skip of 2 GiB or more turn into
        // one as a relative seek. The place past them is within the record, so it fits 32 bits.
        const uint64 skip = uint64(entries - kept) * 4;
        const uint32 size = record.GetSize(), position = record.GetPosition();
        if (size == kJNInvalidSize || position == kJNInvalidSize || position > size || skip > size - position ||
            !record.SeekAbsolute(position + uint32(skip)))
            return false;
    }
    const uint32 rowSize = gfx2d::BitmapRowSize(info.width, info.bitCount);
    // The rows are made only once the record is known to hold them.
    const uint32 size = record.GetSize(), position = record.GetPosition();
    if (size == kJNInvalidSize || position == kJNInvalidSize || position > size ||
        uint64(rowSize) * info.Rows() > size - position)
        return false;
    std::vector<uint8> rows;
    try {
        rows.resize(size_t(rowSize) * size_t(info.Rows()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!record.GetFieldVoid(rows.data(), uint32(rows.size())))
        return false;
    mpBuffer->Shutdown();
    if (!mpBuffer->Init(uint32(info.width), uint32(info.Rows()), colorType) || !mpBuffer->Lock(kBufferResourceLockLoad))
        return false;
    const gfx2d::tBitmapTranslation how{.allow8To32 = false, .allow24To24 = true, .dither = false};
    const bool ok = gfx2d::TranslateBitmap(mpBuffer, info, rows.data(), palette, how, mErrors);
    mpBuffer->Unlock(kBufferResourceLockLoad);
    return ok;
}

bool cKWBufferResource::SaveToSerialRecord(cIKWPersistDBSerialRecord* record, uint32 version) {
    if (record == nullptr || mpBuffer == nullptr)
        return false;
    if (version == kKWBufferResourceWriteBitmap24)
        return gfx2d::SaveImageRecordBitmap24(*record, mpBuffer);
    if (version == kKWBufferResourceWriteVersion2)
        return gfx2d::SaveImageRecord(*record, mpBuffer, true);
    return false;
}
