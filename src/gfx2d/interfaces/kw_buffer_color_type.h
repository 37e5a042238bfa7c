// The colour-type record every pixel buffer, blitter and span renderer shares, the facts of each
// colour type (colour mask, blitter row, bytes per pixel), and the description of a locked pixel
// surface as the blitters and span renderers see it.
//
// They live here, beside the buffer's face and beneath the software renderer, because its routines
// are written against them, the buffers (gfx2d/) blit through those routines, and the terrain reads
// pictures through the buffer's face. A type value above 9 behaves like 0 in every table.
#pragma once

#include "ground/types.h"

struct cKWBufferColorType {
    enum eColorType : uint32 {
        kColorTypeNone = 0,
        kColorTypeUnspecified = 1,  // resolved from the screen when the pixels are made
        kColorType8Bit = 2,         // one byte per pixel, no channel layout
        kColorTypeDefault16 = 3,    // resolved from the screen when the pixels are made
        kColorTypeRGB555 = 4,       // R 0x7C00, G 0x03E0, B 0x001F
        kColorTypeRGB565 = 5,       // R 0xF800, G 0x07E0, B 0x001F
        kColorTypeARGB1555 = 6,     // A 0x8000, R 0x7C00, G 0x03E0, B 0x001F
        kColorTypeARGB4444 = 7,     // A 0xF000, R 0x0F00, G 0x00F0, B 0x000F
        kColorTypeXRGB8888 = 8,     // R 0x00FF0000, G 0x0000FF00, B 0x000000FF, top byte unused
        kColorTypeARGB8888 = 9,     // A 0xFF000000, R 0x00FF0000, G 0x0000FF00, B 0x000000FF
    };

    eColorType type = kColorTypeDefault16;
    uint32 bitsPerPixel = 16;

    constexpr cKWBufferColorType() = default;
    constexpr cKWBufferColorType(eColorType t, uint32 bits) : type(t), bitsPerPixel(bits) {}

    friend constexpr bool operator==(const cKWBufferColorType&, const cKWBufferColorType&) = default;
};

// The bits of a native pixel that carry colour (the colour key compares only these).
constexpr uint32 GetColorMaskForBufferType(cKWBufferColorType::eColorType type) {
    switch (type) {
    case cKWBufferColorType::kColorTypeRGB555:
    case cKWBufferColorType::kColorTypeARGB1555: return 0x7FFF;
    case cKWBufferColorType::kColorTypeRGB565: return 0xFFFF;
    case cKWBufferColorType::kColorTypeARGB4444: return 0x0FFF;
    case cKWBufferColorType::kColorTypeXRGB8888:
    case cKWBufferColorType::kColorTypeARGB8888: return 0x00FFFFFF;
    default: return 0xFFFFFFFF;
    }
}

// The row of a colour type in the rectangle converter table: 555, 565, 1555, 4444, x888, 8888.
constexpr uint32 GetPixelCopyIndex(const cKWBufferColorType& colorType) {
    const uint32 t = colorType.type;
    return (t >= 4 && t <= 9) ? t - 4 : 0;
}

// Bytes per pixel as the blitters step: 2 for the 16-bit types, 4 for the 32-bit ones, else 0.
constexpr uint32 GetBPPFixed(const cKWBufferColorType& colorType) {
    const uint32 t = colorType.type;
    if (t >= 4 && t <= 7) return 2;
    if (t == 8 || t == 9) return 4;
    return 0;
}

// A locked pixel surface: the address of pixel (0, 0), the signed byte step from one row to the
// next, the size, the colour type and the bytes per pixel. Passed by reference to the span
// renderers and by value to the blitters and rectangle converters.
struct cKWBufferSurfaceDesc {
    uint8* colorSurfaceBits = nullptr;
    int32 colorSurfaceStride = 0;
    uint32 width = 0;
    uint32 height = 0;
    cKWBufferColorType::eColorType colorType = cKWBufferColorType::kColorTypeNone;
    uint32 bytesPerPixel = 0;
};
