#include "gfx2d/images/image_buffer_record.h"

#include <cstring>
#include <new>
#include <vector>

#include "gfx2d/images/image_bitmap.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "util/data/ref_compression.h"

namespace gfx2d {

namespace {

constexpr uint32 kImageRecordLockConvert = cIKWBuffer::kLockWrite | cIKWBuffer::kLockEngine;
constexpr uint32 kImageRecordLockLoad = cIKWBuffer::kLockWrite | cIKWBuffer::kLockLoad;

uint32 ImageRecordRemaining(cIKWPersistDBSerialRecord& record) {
    const uint32 size = record.GetSize();
    const uint32 position = record.GetPosition();
    if (size == kJNInvalidSize || position == kJNInvalidSize || position > size)
        return 0;
    return size - position;
}

bool ImageRecordSizeAllowed(uint32 width, uint32 height, uint32 bytesPerPixel) {
    return width > 0 && height > 0 && width <= uint32(kImageMaxSide) && height <= uint32(kImageMaxSide) &&
           int64(width) * height * bytesPerPixel <= kImageMaxBytes;
}

// Copies packed rows into the buffer's rows, or the buffer's rows into packed rows.
void ImageRecordCopyRows(uint8* packed, uint8* bits, int32 stride, uint32 rowBytes, uint32 height, bool intoBuffer) {
    for (uint32 y = 0; y < height; ++y) {
        uint8* row = bits + int64(y) * stride;
        uint8* flat = packed + uint64(y) * rowBytes;
        if (intoBuffer)
            std::memcpy(row, flat, rowBytes);
        else
            std::memcpy(flat, row, rowBytes);
    }
}

} // namespace

uint32 ImageRecordBytesPerPixel(int32 colorType) {
    if (colorType == cKWBufferColorType::kColorType8Bit)
        return 1;
    if (colorType >= 3 && colorType <= 7)
        return 2;
    if (colorType == 8 || colorType == 9)
        return 4;
    return 0;
}

bool LoadImageRecordVersion12(cIKWPersistDBSerialRecord& record, uint32 version, uint32 blockSize,
                              cIKWBuffer* buffer) {
    uint32 width = 0, height = 0;
    int32 colorType = 0;
    if (!record.GetFieldUint32(width) || !record.GetFieldUint32(height) || !record.GetFieldSint32(colorType))
        return false;
    const uint32 bytesPerPixel = ImageRecordBytesPerPixel(colorType);
    if (bytesPerPixel == 0 || !ImageRecordSizeAllowed(width, height, bytesPerPixel) || blockSize > ImageRecordRemaining(record))
        return false;
    const uint32 rowBytes = width * bytesPerPixel;
    const uint32 total = rowBytes * height;
    if (version == kImageRecordVersion1 ? blockSize != total : blockSize < 4)
        return false;
    // A packed block's stream gives at most 1028 bytes for every 4 it holds: a picture it cannot fill
    // is refused before the buffer is made.
    const uint32 stream = blockSize - 4;
    if (version != kImageRecordVersion1 && uint64(total) > uint64(stream / 4) * kJNRefMaxCopyLength + stream % 4)
        return false;
    const cKWBufferColorType stored(static_cast<cKWBufferColorType::eColorType>(colorType), bytesPerPixel * 8);
    buffer->Shutdown();
    if (!buffer->Init(width, height, stored))
        return false;
    // A type the buffer resolves otherwise (from the screen) cannot hold the stored pixels.
    if (buffer->GetBitsPerPixel() != bytesPerPixel * 8 || !buffer->Lock(kImageRecordLockConvert))
        return false;
    uint8* bits = buffer->GetColorSurfaceBits();
    const int32 stride = buffer->GetColorSurfaceStride();
    const bool direct = stride == int32(rowBytes);
    bool ok = bits != nullptr;
    std::vector<uint8> temporary;
    if (ok) {
        try {
            if (version == kImageRecordVersion1) {
                if (direct) {
                    ok = record.GetFieldVoid(bits, total);
                } else {
                    temporary.resize(total);
                    ok = record.GetFieldVoid(temporary.data(), total);
                    if (ok)
                        ImageRecordCopyRows(temporary.data(), bits, stride, rowBytes, height, true);
                }
            } else {
                std::vector<uint8> block(blockSize);
                ok = record.GetFieldVoid(block.data(), blockSize);
                uint8* target = bits;
                if (ok && !direct) {
                    temporary.resize(total);
                    target = temporary.data();
                }
                if (ok) {
                    int32 consumed = 0;
                    const uint32 unpacked = decoderef(reinterpret_cast<const char*>(block.data()) + 4, blockSize - 4,
                                                      &consumed, reinterpret_cast<char*>(target), total);
                    ok = unpacked != kJNInvalidSize && unpacked != 0 && unpacked == total;
                }
                if (ok && !direct)
                    ImageRecordCopyRows(temporary.data(), bits, stride, rowBytes, height, true);
            }
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    buffer->Unlock(kImageRecordLockConvert);
    return ok;
}

bool LoadImageRecordVersion0(cIKWPersistDBSerialRecord& record, uint32 width, cIKWBuffer* buffer,
                             cKWBufferColorType colorType) {
    uint32 height = 0;
    if (!record.GetFieldUint32(height) || !ImageRecordSizeAllowed(width, height, 4) ||
        uint64(width) * height * 4 > ImageRecordRemaining(record))
        return false;
    buffer->Shutdown();
    if (!buffer->Init(width, height, colorType) || !buffer->Lock(kImageRecordLockLoad))
        return false;
    std::vector<uint32> words;
    bool ok = false;
    try {
        words.resize(size_t(width) * height);
        ok = record.GetFieldUint32(words.data(), uint32(words.size()));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok)
        for (uint32 y = 0; y < height; ++y)
            for (uint32 x = 0; x < width; ++x)
                buffer->SetPixel(int32(x), int32(y), words[size_t(y) * width + x]);
    buffer->Unlock(kImageRecordLockLoad);
    return ok;
}

bool SaveImageRecord(cIKWPersistDBSerialRecord& record, cIKWBuffer* buffer, bool compress) {
    if (buffer == nullptr || !buffer->Lock(kImageRecordLockConvert))
        return false;
    const uint32 width = buffer->Width();
    const uint32 height = buffer->Height();
    const uint32 bytesPerPixel = buffer->GetBytesPerPixel();
    const int32 colorType = int32(buffer->GetColorType().type);
    const uint32 rowBytes = width * bytesPerPixel;
    const uint32 total = rowBytes * height;
    uint8* bits = buffer->GetColorSurfaceBits();
    bool ok = bits != nullptr && total > 0;
    std::vector<uint8> packed;
    std::vector<uint8> block;
    const uint8* raw = bits;
    uint32 version = kImageRecordVersion1;
    uint32 blockSize = total;
    try {
        if (ok && buffer->GetColorSurfaceStride() != int32(rowBytes)) {
            packed.resize(total);
            ImageRecordCopyRows(packed.data(), bits, buffer->GetColorSurfaceStride(), rowBytes, height, false);
            raw = packed.data();
        }
        if (ok && compress && total < kJNRefMaxInputLength) {
            block.resize(size_t(total) * 15 / 10 + 1024 + 4);
            const int32 length =
                encoderef(reinterpret_cast<const char*>(raw), int32(total), reinterpret_cast<char*>(block.data()) + 4,
                          nullptr);
            if (length > 0) {
                version = kImageRecordVersion2;
                blockSize = uint32(length) + 4;
                store_le32(block.data(), blockSize);
                raw = block.data();
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && record.SetFieldUint32(version) && record.SetFieldUint32(blockSize) && record.SetFieldUint32(width) &&
         record.SetFieldUint32(height) && record.SetFieldSint32(colorType) && record.SetFieldVoid(raw, blockSize);
    buffer->Unlock(kImageRecordLockConvert);
    return ok;
}

bool SaveImageRecordBitmap24(cIKWPersistDBSerialRecord& record, cIKWBuffer* buffer) {
    if (buffer == nullptr || buffer->GetBitsPerPixel() != 16 || !buffer->Lock(kImageRecordLockConvert))
        return false;
    const int32 width = int32(buffer->Width());
    const int32 height = int32(buffer->Height());
    const uint32 rowSize = BitmapRowSize(width, 24);
    const uint32 imageSize = rowSize * uint32(height);
    uint8 headers[54] = {'B', 'M'};
    store_le32(headers + 2, imageSize + 54);
    store_le32(headers + 10, 54);
    store_le32(headers + 14, 40);
    store_le32(headers + 18, uint32(width));
    store_le32(headers + 22, uint32(height));
    store_le16(headers + 26, 1);
    store_le16(headers + 28, 24);
    store_le32(headers + 34, imageSize);
    std::vector<uint8> image(imageSize, 0);
    for (int32 y = 0; y < height; ++y) {
        uint8* row = image.data() + size_t(height - 1 - y) * rowSize;
        for (int32 x = 0; x < width; ++x) {
            uint8 r = 0, g = 0, b = 0;
            buffer->ConvertNativeValueToRGB(buffer->GetPixel(x, y), r, g, b);
            row[x * 3] = b;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = r;
        }
    }
    buffer->Unlock(kImageRecordLockConvert);
    return record.SetFieldVoid(headers, 14) && record.SetFieldVoid(headers + 14, 40) &&
           record.SetFieldVoid(image.data(), imageSize);
}

} // namespace gfx2d
