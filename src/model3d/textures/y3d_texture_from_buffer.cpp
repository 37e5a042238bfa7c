#include "model3d/textures/y3d_texture_from_buffer.h"

#include <cstring>

#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/resources/y3d_texture_buffer_info.h"
#include "util/data/jn_geometry.h"

namespace nY3D {

uint32 CeilPow2(int32 n) {
    uint32 p = 1;
    while (int64(p) < n && p < (1u << 30))
        p <<= 1;
    return p;
}

bool TranslateBufferToDriverFormat(uint32 colorType, uint32* format, uint32* dataType) {
    uint32 f = kGDTexFormatBGRA;
    uint32 t = 0;
    switch (colorType) {
    case 0:
    case 3:
    case 5:
        // 565 texels carry no alpha: the driver takes them as a three-channel format.
        f = kGDTexFormatBGR;
        t = kGDTypeUnsignedShort565Rev;
        break;
    case 4:
    case 6:
        t = kGDTypeUnsignedShort1555Rev;
        break;
    case 7:
        t = kGDTypeUnsignedShort4444Rev;
        break;
    case 8:
    case 9:
        t = kGDTypeUnsignedByte;
        break;
    default:
        return false;
    }
    *format = f;
    *dataType = t;
    return true;
}

bool TranslateBufferToDriverFormat(cKWBufferColorType type, eGDTextureFormat* format, eGDType* dataType) {
    uint32 f = 0, t = 0;
    if (format == nullptr || dataType == nullptr || !TranslateBufferToDriverFormat(type.type, &f, &t))
        return false;
    *format = eGDTextureFormat(f);
    *dataType = eGDType(t);
    return true;
}

bool BuildAlphaOnlyDXT3(const uint8* pixels, uint32 width, uint32 height, uint32 stride,
                        std::vector<uint8>& blocks) {
    if (width == 0 || height == 0 || width % 4 != 0 || height % 4 != 0 || stride < width * 4)
        return false;
    blocks.assign(size_t(width / 4) * (height / 4) * 16, 0);
    uint8* out = blocks.data();
    for (uint32 by = 0; by < height; by += 4) {
        for (uint32 bx = 0; bx < width; bx += 4) {
            for (uint32 row = 0; row < 4; ++row) {
                const uint8* p = pixels + size_t(by + row) * stride + size_t(bx) * 4;
                uint16 alphas = 0;
                for (uint32 i = 0; i < 4; ++i) {
                    uint32 argb;
                    std::memcpy(&argb, p + i * 4, 4);
                    alphas = static_cast<uint16>(alphas | ((argb >> 28) << (4 * i)));
                }
                store_le16(out + row * 2, alphas);
            }
            store_le16(out + 8, 0x0000);
            store_le16(out + 10, 0xFFFF);
            store_le32(out + 12, 0x55555555);
            out += 16;
        }
    }
    return true;
}

namespace {

constexpr uint32 kLockForTexture = 0x8040;

// Locks the buffer for the life of the object.
class cBufferLock {
public:
    explicit cBufferLock(cIKWBuffer* buffer) : mBuffer(buffer), mLocked(buffer->Lock(kLockForTexture)) {}
    ~cBufferLock() {
        if (mLocked)
            mBuffer->Unlock(kLockForTexture);
    }
    bool Locked() const { return mLocked; }

private:
    cIKWBuffer* mBuffer;
    bool mLocked;
};

} // namespace

bool CreateTextureFromBuffer(cIKWBuffer* buffer, cY3DTextureBinding** out, const cJNRect* rect) {
    if (!out)
        return false;
    *out = nullptr;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (!buffer || !factory)
        return false;
    cBufferLock lock(buffer);
    const uint8* bits = buffer->GetColorSurfaceBits();
    const int32 stride = buffer->GetColorSurfaceStride();
    const uint32 bytesPerPixel = buffer->GetBytesPerPixel();
    if (!lock.Locked() || !bits || stride <= 0 || bytesPerPixel == 0)
        return false;
    uint32 width = buffer->Width();
    uint32 height = buffer->Height();
    if (rect) {
        // Only a rectangle inside the buffer: its pixels are read through the buffer's rows.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
            uint32(rect->right) > width || uint32(rect->bottom) > height)
            return false;
        bits += size_t(rect->top) * uint32(stride) + size_t(rect->left) * bytesPerPixel;
        width = uint32(rect->right - rect->left);
        height = uint32(rect->bottom - rect->top);
    }
    cY3DTextureBufferInfo info;
    if (!TranslateBufferToDriverFormat(buffer->GetColorType().type, &info.format, &info.dataType))
        return false;
    const uint8* levels[1] = {bits};
    info.frameCount = 1;
    info.levelCount = 1;
    info.width = width;
    info.height = height;
    info.rowLength = uint32(stride) / bytesPerPixel;
    info.pixels = levels;
    return factory->GetBinding(&info, out) && *out;
}

bool CreateCompressedTextureFromTextBuffer(cIKWBuffer* buffer, cY3DTextureBinding** out) {
    if (!out)
        return false;
    *out = nullptr;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (!buffer || !factory || buffer->GetColorType().type != 9)
        return false;
    const uint32 width = buffer->Width();
    const uint32 height = buffer->Height();
    if (width == 0 || height == 0 || width % 4 != 0 || height % 4 != 0)
        return false;
    cBufferLock lock(buffer);
    const int32 stride = buffer->GetColorSurfaceStride();
    std::vector<uint8> blocks;
    if (!lock.Locked() || !buffer->GetColorSurfaceBits() || stride <= 0 ||
        !BuildAlphaOnlyDXT3(buffer->GetColorSurfaceBits(), width, height, uint32(stride), blocks))
        return false;
    const uint8* levels[1] = {blocks.data()};
    cY3DTextureBufferInfo info;
    info.frameCount = 1;
    info.levelCount = 1;
    info.width = width;
    info.height = height;
    info.rowLength = width;
    info.format = kGDTexFormatDXT3;
    info.dataType = kGDTypeByte;
    info.pixels = levels;
    return factory->GetBinding(&info, out) && *out;
}

} // namespace nY3D
