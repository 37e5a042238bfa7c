// The one set of conversions between 8-bit channels and the native pixel values of the buffer
// colour types. The buffer, the draw context seen as a buffer and the software draw engine all
// convert through these, so a colour means the same pixel everywhere.
//
// Types 4 and 6 share one 5-5-5 layout (colour conversions set bit 15), 8 and 9 one 8-8-8-8 layout
// (colour conversions set the top byte). Channels widen to 8 bits by repeating their top bits.
#pragma once

#include "ground/types.h"

namespace gfx2d {

// The native value of an opaque colour; 0 for a type without a layout.
constexpr uint32 RGBToNative(uint32 type, uint8 r, uint8 g, uint8 b) {
    switch (type) {
    case 4:
    case 6:
        return 0x8000u | (uint32(r >> 3) << 10) | (uint32(g >> 3) << 5) | uint32(b >> 3);
    case 5:
        return (uint32(r >> 3) << 11) | (uint32(g >> 2) << 5) | uint32(b >> 3);
    case 7:
        return 0xF000u | (uint32(r >> 4) << 8) | (uint32(g >> 4) << 4) | uint32(b >> 4);
    case 8:
    case 9:
        return 0xFF000000u | (uint32(r) << 16) | (uint32(g) << 8) | b;
    default:
        return 0;
    }
}

// The native value of a colour with alpha; 565 has no alpha and ignores it.
constexpr uint32 RGBAToNative(uint32 type, uint8 r, uint8 g, uint8 b, uint8 a) {
    switch (type) {
    case 4:
    case 6:
        return (uint32(a >> 7) << 15) | (uint32(r >> 3) << 10) | (uint32(g >> 3) << 5) | uint32(b >> 3);
    case 5:
        return RGBToNative(5, r, g, b);
    case 7:
        return (uint32(a >> 4) << 12) | (uint32(r >> 4) << 8) | (uint32(g >> 4) << 4) | uint32(b >> 4);
    case 8:
    case 9:
        return (uint32(a) << 24) | (uint32(r) << 16) | (uint32(g) << 8) | b;
    default:
        return 0;
    }
}

constexpr uint8 Widen5(uint32 c) {
    return uint8((c << 3) | (c >> 2));
}
constexpr uint8 Widen6(uint32 c) {
    return uint8((c << 2) | (c >> 4));
}
constexpr uint8 Widen4(uint32 c) {
    return uint8((c << 4) | c);
}

// Channels of a native value; false (outputs untouched) for a type without a layout. Alpha: the
// 1-bit alpha gives 0 or 255, 565 always 255, the 4-bit alpha times 16 with 15 giving 255, the
// 32-bit types their top byte.
constexpr bool NativeToRGBA(uint32 type, uint32 v, uint8& r, uint8& g, uint8& b, uint8& a) {
    switch (type) {
    case 4:
    case 6:
        r = Widen5((v >> 10) & 0x1F);
        g = Widen5((v >> 5) & 0x1F);
        b = Widen5(v & 0x1F);
        a = (v & 0x8000) ? 255 : 0;
        return true;
    case 5:
        r = Widen5((v >> 11) & 0x1F);
        g = Widen6((v >> 5) & 0x3F);
        b = Widen5(v & 0x1F);
        a = 255;
        return true;
    case 7: {
        r = Widen4((v >> 8) & 0xF);
        g = Widen4((v >> 4) & 0xF);
        b = Widen4(v & 0xF);
        const uint32 alpha = (v >> 12) & 0xF;
        a = alpha == 15 ? 255 : uint8(alpha * 16);
        return true;
    }
    case 8:
    case 9:
        r = uint8(v >> 16);
        g = uint8(v >> 8);
        b = uint8(v);
        a = uint8(v >> 24);
        return true;
    default:
        return false;
    }
}

// A native value as a packed opaque colour 0xFFRRGGBB, for the draw context seen as a buffer: the
// alpha of the native value is not carried; 0 for a type without a layout.
constexpr uint32 NativeToARGB32(uint32 type, uint32 v) {
    uint8 r = 0, g = 0, b = 0, a = 0;
    if (!NativeToRGBA(type, v, r, g, b, a))
        return 0;
    return 0xFF000000u | (uint32(r) << 16) | (uint32(g) << 8) | b;
}

} // namespace gfx2d
