#include "model3d/textures/y3d_texture_from_buffer.h"

#include <cstring>

#include "gdriver/kw_gdriver_types.h"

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
    case 2:
    case 3:
    case 5:
        // 565 texels carry no alpha: the driver takes them as a three-channel format.
        f = kGDTexFormatBGR;
        t = kGDTypeUnsignedShort565Rev;
        break;
    case 4:
    case 6: t = kGDTypeUnsignedShort1555Rev; break;
    case 7: t = kGDTypeUnsignedShort4444Rev; break;
    case 8:
    case 9: t = kGDTypeUnsignedByte; break;
    default: return false;
    }
    *format = f;
    *dataType = t;
    return true;
}

bool BuildAlphaOnlyDXT3(const uint8* pixels, uint32 width, uint32 height, uint32 stride, std::vector<uint8>& blocks) {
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

} // namespace nY3D
