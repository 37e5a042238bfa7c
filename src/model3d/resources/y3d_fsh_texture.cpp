#include "model3d/resources/y3d_fsh_texture.h"

#include <algorithm>

#include "framework/object/game_class_ids.h"
#include "persist/records/kw_persist_db_serial_record.h"

bool Y3DShapeCodeToTextureFormat(uint32 code, int16 offsetField, const cY3DShapeFile::cPaletteInfo* palette,
                                 uint32* format, uint32* dataType) {
    uint32 f = 0;
    uint32 t = kGDTypeByte;
    switch (code) {
    case 0x60:
        f = offsetField != 0 ? kGDTexFormatDXT1A : kGDTexFormatDXT1;
        break;
    case 0x61:
        f = kGDTexFormatDXT3;
        break;
    case 0x62:
        f = kGDTexFormatDXT5;
        break;
    case 0x64:
        f = 4;
        break; // 8-bit forms the driver does not take
    case 0x65:
        f = 6;
        break;
    case 0x6D:
        f = kGDTexFormatBGRA;
        t = kGDTypeUnsignedShort4444Rev;
        break;
    case 0x78:
        f = kGDTexFormatBGR;
        t = kGDTypeUnsignedShort565Rev;
        break;
    case 0x7B:
        if (!palette || palette->width != 256 || palette->height != 1)
            return false;
        f = 5; // indices into the palette
        break;
    case 0x7D:
        f = kGDTexFormatBGRA;
        t = kGDTypeUnsignedByte;
        break;
    case 0x7E:
        f = kGDTexFormatBGRA;
        t = kGDTypeUnsignedShort1555Rev;
        break;
    case 0x7F:
        f = kGDTexFormatBGR;
        t = kGDTypeUnsignedByte;
        break;
    default:
        return false;
    }
    *format = f;
    *dataType = t;
    return true;
}

bool cY3DFSHTexture::QueryInterface(uint32 iid, void** out) {
    if (iid == kIY3DResTextureIID) {
        *out = static_cast<cIY3DResTexture*>(this);
        AddRef();
        return true;
    }
    if (iid == kIKWPersistResourceIID) {
        *out = static_cast<cIKWPersistResource*>(this);
        AddRef();
        return true;
    }
    *out = nullptr;
    return false;
}

bool cY3DFSHTexture::Read(cIKWPersistDBSerialRecord& record) {
    mShape.Close();
    mPixels.clear();
    mInfo = cY3DTextureBufferInfo();
    auto fail = [this] {
        mShape.Close();
        mPixels.clear();
        mInfo = cY3DTextureBufferInfo();
        return false;
    };
    if (!mShape.Open(&record))
        return fail();
    const uint32 frames = mShape.GetNumFrames();
    if (frames == 0)
        return fail();

    cY3DShapeFile::cFrameInfo first;
    cY3DShapeFile::cPaletteInfo palette;
    mShape.SetCurrentFrameByIndex(0);
    mShape.GetCurrentFrameInfo(first);
    const bool hasPalette = mShape.GetCurrentFramePaletteInfo(palette);
    uint32 format = 0;
    uint32 dataType = 0;
    if (!Y3DShapeCodeToTextureFormat(first.code, first.offsetField, hasPalette ? &palette : nullptr, &format,
                                     &dataType))
        return fail();
    const int32 smallest = first.code >= 0x60 && first.code <= 0x62 ? 4 : 1;
    // The height must be a power of two; neither side may be empty or negative.
    if (first.width < 1 || first.height < 1 || (first.height & -first.height) != first.height)
        return fail();
    const int32 width = first.width < smallest ? smallest : first.width;
    const int32 height = first.height < smallest ? smallest : first.height;
    const uint32 levels = first.mipCount + 1;

    mInfo.frameCount = frames;
    mInfo.levelCount = levels;
    mInfo.width = uint32(width);
    mInfo.height = uint32(height);
    mInfo.format = format;
    mInfo.dataType = dataType;
    if (mInfoOnly)
        return true;

    const uint32 bytesMul2 = cY3DShapeFile::PixelWidthMul2(first.code);
    // Each frame becomes a driver texture of its own. Entries may point at the same pixels (a frame
    // shown twice in an animation), so a small record could otherwise ask for any number of
    // full-size textures: the frames' levels together may hold no more bytes than the record does,
    // as distinct frames always do, or than kSharedFrameBytes where frames share their pixels.
    constexpr uint64 kSharedFrameBytes = uint64(32) << 20;
    const uint32 recordBytes = record.GetSize();
    uint64 frameBytes = 0;
    mPixels.resize(size_t(frames) * levels);
    for (uint32 f = 0; f < frames; ++f) {
        cY3DShapeFile::cFrameInfo entry;
        mShape.SetCurrentFrameByIndex(f);
        mShape.GetCurrentFrameInfo(entry);
        if (entry.height != first.height || entry.code != first.code || entry.mipCount != first.mipCount)
            return fail();
        // Every level of every entry lies inside the record (the sizes follow the first entry's).
        const uint64 available = mShape.BytesAfterCurrentPixels();
        uint64 w = uint64(width);
        uint64 h = uint64(height);
        uint64 size = w * h * bytesMul2 / 2;
        uint64 offset = 0;
        for (uint32 level = 0; level < levels; ++level) {
            if (offset + size > available)
                return fail();
            frameBytes += size;
            if (recordBytes == kJNInvalidSize || frameBytes > std::max<uint64>(recordBytes, kSharedFrameBytes))
                return fail();
            mPixels[size_t(f) * levels + level] = entry.pixels + offset;
            offset = (offset + size + 15) & ~uint64(15);
            if (w > uint64(smallest)) {
                w /= 2;
                size /= 2;
            }
            if (h > uint64(smallest)) {
                h /= 2;
                size /= 2;
            }
        }
    }
    mInfo.pixels = mPixels.data();
    return true;
}

bool cY3DFSHTextureFactory::CreateInstance(uint32 type, uint32 iid, void** out, uint32 creationWord,
                                           cIKWUnknown*) {
    if (!out)
        return false;
    *out = nullptr;
    if (type != kY3DFSHTextureType)
        return false;
    auto* texture = new cY3DFSHTexture(creationWord != 0);
    texture->AddRef();
    const bool ok = texture->QueryInterface(iid, out);
    texture->Release();
    return ok;
}

bool cY3DFSHTextureFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    return CreateInstance(type, iid, out, 0, nullptr);
}

bool cY3DFSHTextureFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    if (resource.GetType() != kY3DFSHTextureType && resource.GetType() != kY3DFSHTextureAltType)
        return false;
    void* face = nullptr;
    if (!resource.QueryInterface(kIY3DResTextureIID, &face) || !face)
        return false;
    auto* texture = dynamic_cast<cY3DFSHTexture*>(static_cast<cIY3DResTexture*>(face));
    const bool ok = texture && texture->Read(record);
    static_cast<cIY3DResTexture*>(face)->Release();
    return ok;
}

bool cY3DFSHTextureFactory::SerialWrite(cIKWPersistResource&, cIKWPersistDBSerialRecord&) {
    return false;
}

cIKWUnknown* KWCOM_CreatecY3DFSHTextureFactory() {
    return static_cast<cIKWPersistResourceFactory*>(new cY3DFSHTextureFactory());
}

uint32 KWCOM_cY3DFSHTextureFactoryCLSID() {
    return kY3DFSHTextureFactoryCLSID;
}
