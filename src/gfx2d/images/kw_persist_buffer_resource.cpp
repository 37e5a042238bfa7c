#include "gfx2d/images/kw_persist_buffer_resource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/color/rgb_color_converter.h"
#include "gfx2d/images/image_bitmap.h"
#include "gfx2d/images/kw_buffer_resource.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "softrender/native_pixel.h"
#include "util/io/jn_file.h"

namespace {

constexpr uint32 kImageResourceLockConvert = cIKWBuffer::kLockWrite | cIKWBuffer::kLockEngine;
constexpr uint32 kImageResourceLockLoad = cIKWBuffer::kLockWrite | cIKWBuffer::kLockLoad;
constexpr uint32 kImageResourceHeaderBlock = 40 + 256 * 4;

uint32 RecordRemaining(cIKWPersistDBSerialRecord& record) {
    const uint32 size = record.GetSize();
    const uint32 position = record.GetPosition();
    return size == kJNInvalidSize || position == kJNInvalidSize || position > size ? 0 : size - position;
}

// RGB555 and XRGB8888 pixels carry their unused top bits set, as the buffer's own colours and every
// blit into them write them (the texture cache uploads 555 as 1555, so a clear bit would be drawn
// transparent); the mask converter leaves bits no channel covers clear.
void SetUnusedTopBits(uint8* bits, int32 stride, uint32 pixelBytes, int32 width, int32 height, uint32 type) {
    uint32 top = 0;
    if (type == cKWBufferColorType::kColorTypeRGB555 && pixelBytes == 2)
        top = 0x8000;
    else if (type == cKWBufferColorType::kColorTypeXRGB8888 && pixelBytes == 4)
        top = 0xFF000000u;
    if (top == 0)
        return;
    for (int32 y = 0; y < height; ++y) {
        uint8* p = bits + int64(y) * stride;
        for (int32 x = 0; x < width; ++x, p += pixelBytes)
            StoreNativePixel(p, pixelBytes, LoadNativePixel(p, pixelBytes) | top);
    }
}

// The buffer of a new resource: the plug-in's when the object model can make one, else the plain
// buffer. One reference for the caller.
cIKWBuffer* MakeResourceBuffer() {
    void* made = nullptr;
    cIKWCOM* com = KWCOM();
    if (com != nullptr && com->GetClassObject(kKWPlugInImageBufferCLSID, kIKWBufferIID, &made) && made != nullptr)
        return static_cast<cIKWBuffer*>(made);
    return MakeImageBuffer();
}

} // namespace

cKWPersistBufferResource::cKWPersistBufferResource(cKWBufferColorType colorType)
    : mpBuffer(MakeResourceBuffer()), mColorType(colorType) {}

cKWPersistBufferResource::~cKWPersistBufferResource() {
    if (mpBuffer != nullptr)
        mpBuffer->Release();
}

bool cKWPersistBufferResource::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIKWPersistBufferResourceIID) {
        *out = static_cast<cIKWPersistBufferResource*>(this);
        AddRef();
        return true;
    }
    if (cKWPersistResource::QueryInterface(iid, out))
        return true;
    return mpBuffer != nullptr && mpBuffer->QueryInterface(iid, out);
}

bool cKWPersistBufferResource::GetBuffer(uint32 iid, void** out) {
    return mpBuffer != nullptr && out != nullptr && mpBuffer->QueryInterface(iid, out);
}

cIKWBuffer* cKWPersistBufferResource::GetBuffer() {
    if (mpBuffer != nullptr)
        mpBuffer->AddRef();
    return mpBuffer;
}

void cKWPersistBufferResource::SetBuffer(cIKWBuffer* buffer) {
    if (buffer != nullptr)
        buffer->AddRef();
    if (mpBuffer != nullptr)
        mpBuffer->Release();
    mpBuffer = buffer;
}

bool cKWPersistBufferResource::DebugClassTag(cIKWString& text) const {
    text.FromChar("cPQ3Buffer : ");
    return true;
}

bool cKWPersistBufferResource::PutBitmap(const uint8* header40, const uint8 (*palette)[4], const uint8* rows,
                                         cKWBufferColorType colorType) {
    const gfx2d::tBitmapInfo info = gfx2d::ParseBitmapInfo(header40);
    mpBuffer->Shutdown();
    if (!mpBuffer->Init(uint32(info.width), uint32(info.Rows()), colorType) || !mpBuffer->Lock(kImageResourceLockConvert))
        return false;
    const gfx2d::tBitmapTranslation how{
        .allow8To32 = true, .allow24To24 = true, .dither = mColorType.type == cKWBufferColorType::kColorTypeUnspecified};
    // A run-length bitmap's rows were decoded as 8-bit pixels of its stated depth.
    const bool ok = gfx2d::TranslateBitmap(mpBuffer, info, rows, palette, how, mErrors);
    mpBuffer->Unlock(kImageResourceLockConvert);
    return ok;
}

bool cKWPersistBufferResource::LoadFromFile(const cIKWString& path, uint32, cKWBufferColorType colorType, uint32) {
    if (mpBuffer == nullptr || path.ToChar() == nullptr || path.ToChar()[0] == '\0')
        return false;
    cJNFile file(path);
    if (!file.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead))
        return false;
    uint8 fileHeader[14];
    uint8 block[kImageResourceHeaderBlock] = {};
    uint32 got = kImageResourceHeaderBlock;
    bool ok = file.Read(fileHeader, 14) && fileHeader[0] == 'B' && fileHeader[1] == 'M' &&
              file.ReadWithCount(block, got) && got >= 40;
    const gfx2d::tBitmapInfo info = gfx2d::ParseBitmapInfo(block);
    ok = ok && gfx2d::VerifyBitmap(info, true);
    std::vector<uint8> image;
    if (ok) {
        const uint32 rowSize = gfx2d::BitmapRowSize(info.width, info.bitCount);
        const uint64 imageSize = uint64(rowSize) * info.Rows();
        const uint32 offset = load_le32(fileHeader + 10);
        // The picture is made only once the file is known to hold its pixels (or some runs).
        const uint32 length = file.Length();
        const uint64 held = length != kJNInvalidSize && length > offset ? length - offset : 0;
        try {
            if (info.compression == 1) {
                // Up to twice the image, but never more than the file holds after the offset.
                std::vector<uint8> packed(size_t(std::min<uint64>(imageSize * 2, held)));
                uint32 read = uint32(packed.size());
                ok = file.SeekToPosition(offset) == offset && file.ReadWithCount(packed.data(), read) && read > 0;
                // Pairs that run out before the picture does fail the load, when it is the file that
                // ended; a stream cut by the limit of twice the image is decoded as far as it goes.
                if (ok) {
                    image.assign(size_t(imageSize), 0);
                    ok = gfx2d::DecodeRLE8(packed.data(), read, image.data(), rowSize, uint32(info.Rows()),
                                           gfx2d::BitmapUsedRowBytes(info), false) ||
                         (read == packed.size() && packed.size() < held);
                }
            } else if (held < imageSize) {
                ok = false;
            } else {
                image.assign(size_t(imageSize), 0);
                ok = file.SeekToPosition(offset) == offset && file.Read(image.data(), uint32(imageSize));
            }
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    file.Close();
    if (!ok)
        return false;
    const uint8 (*palette)[4] = reinterpret_cast<const uint8(*)[4]>(block + 40);
    return PutBitmap(block, palette, image.data(), colorType);
}

bool cKWPersistBufferResource::LoadFromRecord(cIKWPersistDBSerialRecord& record, uint32) {
    if (mpBuffer == nullptr)
        return false;
    if (LoadBMPFromRecord(record))
        return true;
    return record.SeekAbsolute(0) && LoadTGAFromRecord(record);
}

bool cKWPersistBufferResource::LoadBMPFromRecord(cIKWPersistDBSerialRecord& record) {
    uint8 fileHeader[14];
    uint8 header[40];
    if (!record.GetFieldVoid(fileHeader, 14) || fileHeader[0] != 'B' || fileHeader[1] != 'M' ||
        !record.GetFieldVoid(header, 40))
        return false;
    const gfx2d::tBitmapInfo info = gfx2d::ParseBitmapInfo(header);
    if (!gfx2d::VerifyBitmap(info, true))
        return false;
    const uint32 rowSize = gfx2d::BitmapRowSize(info.width, info.bitCount);
    const uint64 imageSize = uint64(rowSize) * info.Rows();
    uint8 palette[256][4] = {};
    if (info.colorsUsed != 0 || info.compression == 1 || info.bitCount == 4 || info.bitCount == 8) {
        const uint32 entries = info.colorsUsed != 0 ? info.colorsUsed : (info.bitCount == 4 ? 16 : 256);
        const uint32 kept = entries < 256 ? entries : 256;
        if (!record.GetFieldVoid(palette, kept * 4))
            return false;
        // The entries past the table are skipped to a place within the record (a skip of 2 GiB or
        // more as a relative seek would be a step back).
        const uint64 skip = uint64(entries - kept) * 4;
        if (entries > kept &&
            (skip > RecordRemaining(record) || !record.SeekAbsolute(record.GetPosition() + uint32(skip))))
            return false;
    }
    const uint32 fileSize = load_le32(fileHeader + 2);
    const uint32 offset = load_le32(fileHeader + 10);
    if (uint64(offset) + 14 < 54)
        return false;
    // The picture is made only once the record is known to hold its pixels (or their runs): a header
    // alone must not cost the hundreds of megabytes its size may claim.
    std::vector<uint8> image;
    try {
        if (info.compression == 1) {
            const uint32 packedSize = info.imageSize != 0 ? info.imageSize : fileSize - offset;
            if (offset > fileSize || packedSize >= fileSize || packedSize > RecordRemaining(record))
                return false;
            std::vector<uint8> packed(packedSize);
            if (!record.GetFieldVoid(packed.data(), packedSize))
                return false;
            image.assign(size_t(imageSize), 0);
            if (!gfx2d::DecodeRLE8(packed.data(), packed.size(), image.data(), rowSize, uint32(info.Rows()),
                                   gfx2d::BitmapUsedRowBytes(info), true))
                return false;
        } else {
            if (imageSize > RecordRemaining(record))
                return false;
            image.assign(size_t(imageSize), 0);
            if (!record.GetFieldVoid(image.data(), uint32(imageSize)))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return PutBitmap(header, palette, image.data(), mColorType);
}

bool cKWPersistBufferResource::LoadTGAFromRecord(cIKWPersistDBSerialRecord& record) {
    uint8 h[18];
    if (!record.SeekAbsolute(0) || !record.GetFieldVoid(h, 18))
        return false;
    const uint32 idLength = h[0];
    const uint32 mapType = h[1];
    const uint32 imageType = h[2];
    const uint32 mapLength = load_le16(h + 5);
    const uint32 mapBits = h[7];
    const int32 width = load_le16(h + 12);
    const int32 height = load_le16(h + 14);
    const uint32 depth = h[16];
    const uint32 descriptor = h[17];
    const uint32 skip = idLength + (mapType != 0 ? mapLength * ((mapBits + 7) / 8) : 0);
    if ((imageType & ~8u) != 2 || (depth != 16 && depth != 24 && depth != 32) || width == 0 || height == 0 ||
        skip > RecordRemaining(record) || !record.SeekRelative(int32(skip)))
        return false;
    const uint32 bytes = (depth + 7) / 8;
    const uint64 imageBytes = uint64(bytes) * uint32(width) * uint32(height);
    if (imageBytes > uint64(gfx2d::kImageMaxBytes))
        return false;
    // As for bitmaps, the picture is made only once the record can hold it: its bytes, or packets
    // enough (one gives at most 128 pixels for its header and one pixel).
    std::vector<uint8> image;
    try {
        if ((imageType & 8) == 0) {
            if (imageBytes > RecordRemaining(record))
                return false;
            image.resize(size_t(imageBytes));
            if (!record.GetFieldVoid(image.data(), uint32(imageBytes)))
                return false;
        } else {
            std::vector<uint8> packed(RecordRemaining(record));
            if (packed.empty() || !record.GetFieldVoid(packed.data(), uint32(packed.size())))
                return false;
            if (imageBytes / (128 * bytes) > packed.size() / (1 + bytes))
                return false;
            image.resize(size_t(imageBytes));
            size_t in = 0;
            uint64 out = 0;
            while (out < imageBytes && in < packed.size()) {
                const uint8 header = packed[in++];
                if (in + bytes > packed.size())
                    break;
                const uint8* pixel = packed.data() + in;
                std::memcpy(image.data() + out, pixel, bytes);
                out += bytes;
                in += bytes;
                const uint32 more = header & 0x7F;
                if ((header & 0x80) != 0) {
                    for (uint32 i = 0; i < more && out < imageBytes; ++i, out += bytes)
                        std::memcpy(image.data() + out, pixel, bytes);
                } else {
                    const uint64 copy = std::min<uint64>({uint64(more) * bytes, imageBytes - out, packed.size() - in});
                    std::memcpy(image.data() + out, packed.data() + in, size_t(copy));
                    out += copy;
                    in += size_t(copy);
                }
            }
            // Packets that end before the picture is full leave its rest missing: the load fails.
            if (out < imageBytes)
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    mpBuffer->Shutdown();
    if (!mpBuffer->Init(uint32(width), uint32(height), mColorType) || !mpBuffer->Lock(kImageResourceLockLoad))
        return false;
    const uint32 alphaBits = descriptor & 0xF;
    const int64 rowBytes = int64(width) * bytes;
    const bool topDown = (descriptor & 0x20) != 0;
    const uint8* first = topDown ? image.data() : image.data() + (height - 1) * rowBytes;
    const int32 step = int32(topDown ? rowBytes : -rowBytes);
    uint8* bits = mpBuffer->GetColorSurfaceBits();
    const int32 stride = mpBuffer->GetColorSurfaceStride();
    const cKWBufferColorType target = mpBuffer->GetColorType();
    bool ok = bits != nullptr;
    if (ok && depth == 32 && mColorType.type == cKWBufferColorType::kColorTypeUnspecified &&
        target.type == cKWBufferColorType::kColorTypeARGB4444) {
        gfx2d::DitherToARGB4444(first, step, 4, bits, stride, width, height, mErrors);
    } else if (ok) {
        cJNRGBColorConverter::Format source;
        if (depth == 24)
            source = cJNRGBColorConverter::Format(24, 0, 0xFF0000, 0xFF00, 0xFF);
        else if (depth == 16)
            source = cJNRGBColorConverter::Format(16, alphaBits != 0 ? 0x8000 : 0, 0x7C00, 0x3E0, 0x1F);
        else
            source = cJNRGBColorConverter::Format(32, alphaBits >= 8 ? 0xFF000000u : (alphaBits == 0 ? 0u : ((1u << alphaBits) - 1) << (32 - alphaBits)),
                                                  0xFF0000, 0xFF00, 0xFF);
        const cJNRGBColorConverter::Format destination(target);
        ok = destination.bitsPerPixel != 0;
        if (ok) {
            cJNRGBColorConverter(destination, source).Convert(bits, stride, first, step, uint32(width), uint32(height));
            SetUnusedTopBits(bits, stride, destination.bitsPerPixel / 8, width, height, target.type);
        }
    }
    mpBuffer->Unlock(kImageResourceLockLoad);
    return ok;
}
