#include "gdriver/driver/pixel_copy.h"

#include <cstring>

namespace nKGLDX7 {
namespace {

inline uint32 Load16(const uint8* p) {
    uint16 h;
    std::memcpy(&h, p, 2);
    return h;
}

inline uint32 Scale5(uint32 c) {
    return c * 255 / 31;
}
inline uint32 Scale6(uint32 c) {
    return c * 255 / 63;
}

template <typename F>
void Copy16(const void* source, uint32* dest, uint32 count, F pixel) {
    const auto* in = static_cast<const uint8*>(source);
    for (uint32 i = 0; i < count; ++i)
        dest[i] = pixel(Load16(in + size_t(i) * 2));
}

} // namespace

void PixelCopy32_32_8888_8888(const void* source, uint32* dest, uint32 count) {
    std::memcpy(dest, source, size_t(count) * 4);
}

void PixelCopy24_32_888_8888(const void* source, uint32* dest, uint32 count) {
    const auto* in = static_cast<const uint8*>(source);
    for (uint32 i = 0; i < count; ++i, in += 3)
        dest[i] = 0xff000000u | uint32(in[2]) << 16 | uint32(in[1]) << 8 | in[0];
}

void PixelCopy16_32_565_8888(const void* source, uint32* dest, uint32 count) {
    Copy16(source, dest, count, [](uint32 p) {
        return 0xff000000u | Scale5(p >> 11) << 16 | Scale6((p >> 5) & 63) << 8 | Scale5(p & 31);
    });
}

void PixelCopy16_32_555_8888(const void* source, uint32* dest, uint32 count) {
    Copy16(source, dest, count, [](uint32 p) {
        return 0xff000000u | Scale5((p >> 10) & 31) << 16 | Scale5((p >> 5) & 31) << 8 | Scale5(p & 31);
    });
}

void PixelCopy16_32_1555_8888(const void* source, uint32* dest, uint32 count) {
    Copy16(source, dest, count, [](uint32 p) {
        return (p >> 15) * 0xff000000u | Scale5((p >> 10) & 31) << 16 | Scale5((p >> 5) & 31) << 8 |
               Scale5(p & 31);
    });
}

void PixelCopy16_32_5551_8888(const void* source, uint32* dest, uint32 count) {
    Copy16(source, dest, count, [](uint32 p) {
        return (p & 1) * 0xff000000u | Scale5(p >> 11) << 16 | Scale5((p >> 6) & 31) << 8 | Scale5((p >> 1) & 31);
    });
}

tPixelCopy FindPixelCopy(uint32 bits, uint32 redMask, uint32 greenMask, uint32 blueMask, uint32 alphaMask) {
    if (bits == 32)
        return &PixelCopy32_32_8888_8888;
    if (bits == 24)
        return &PixelCopy24_32_888_8888;
    if (bits != 16)
        return nullptr;
    if (redMask == 0xf800 && greenMask == 0x7e0 && blueMask == 0x1f)
        return &PixelCopy16_32_565_8888;
    if (redMask == 0x7c00 && greenMask == 0x3e0 && blueMask == 0x1f)
        return alphaMask == 0x8000 ? &PixelCopy16_32_1555_8888 : alphaMask == 0 ? &PixelCopy16_32_555_8888 : nullptr;
    if (redMask == 0xf800 && greenMask == 0x7c0 && blueMask == 0x3e && alphaMask == 0x1)
        return &PixelCopy16_32_5551_8888;
    return nullptr;
}

} // namespace nKGLDX7
