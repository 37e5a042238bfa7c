// What every span blitter takes: the blit-parameter record, the span list words, the twelve blit
// modes and the source format codes by which the span renderers pick a blitter.
//
// A span list is an array of (begin, end) pairs of 32-bit words, each packing a destination pixel
// as y << 16 | x; a span covers row y from begin x up to end x (excluded). The lists arrive clipped
// to the destination.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "ground/types.h"

namespace nKWDrawSoftRender {

// Blit parameters. A member reads only the fields its mode names: the walk fields on the stretched
// (startX/Y, stepX/Y, 16.16 fixed point) and tiled (startX/Y as column and row offsets) walks,
// color (0xAARRGGBB) in the blending and tinting modes, colorKey in the keyed instances.
struct cBltInfo {
    uint32 startX = 0;
    uint32 startY = 0;
    uint32 stepX = 0;
    uint32 stepY = 0;
    uint32 srcFormat = 0; // source format code 0..6
    uint32 color = 0;
    uint32 colorKey = 0; // already masked by the source format's colour mask
    bool hasColorKey = false;
};

// Blit mode index: bit 0 constant alpha, bit 1 modulation, +4 stretched, +8 tiled.
enum eBltMode : uint32 {
    kBltModeCopy = 0,
    kBltModeConstantAlpha = 1,
    kBltModeModulate = 2,
    kBltModeModulateAlpha = 3,
    kBltModeStretch = 4,
    kBltModeTiled = 8,
    kBltModeCount = 12,
};

// Source format codes, the rows of every blitter set.
enum eSourceFormatCode : uint32 {
    kSourceFormat4444 = 0,
    kSourceFormat1555 = 1,
    kSourceFormat555 = 2,
    kSourceFormat565 = 3,
    kSourceFormat8888 = 4,
    kSourceFormatx888 = 5,
    kSourceFormatA8 = 6,
    kSourceFormatCount = 7,
};

// The source format code of a buffer colour type, or kSourceFormatCount when a buffer of that type
// cannot be a blit source.
constexpr uint32 SourceFormatCodeForColorType(cKWBufferColorType::eColorType type) {
    switch (type) {
    case cKWBufferColorType::kColorTypeARGB4444:
        return kSourceFormat4444;
    case cKWBufferColorType::kColorTypeARGB1555:
        return kSourceFormat1555;
    case cKWBufferColorType::kColorTypeRGB555:
        return kSourceFormat555;
    case cKWBufferColorType::kColorTypeRGB565:
        return kSourceFormat565;
    case cKWBufferColorType::kColorTypeARGB8888:
        return kSourceFormat8888;
    case cKWBufferColorType::kColorTypeXRGB8888:
        return kSourceFormatx888;
    case cKWBufferColorType::kColorType8Bit:
        return kSourceFormatA8;
    default:
        return kSourceFormatCount;
    }
}

// The colour-key mask of a source format code (0 for A8, which is never keyed).
constexpr uint32 ColorKeyMaskForSourceFormat(uint32 code) {
    switch (code) {
    case kSourceFormat4444:
        return 0x0FFF;
    case kSourceFormat1555:
    case kSourceFormat555:
        return 0x7FFF;
    case kSourceFormat565:
        return 0xFFFF;
    case kSourceFormat8888:
    case kSourceFormatx888:
        return 0x00FFFFFF;
    default:
        return 0;
    }
}

// One span blit member: span list, number of spans, destination, source, parameters.
using tSpanBlitFn = void (*)(const uint32* spans, uint32 count, cKWBufferSurfaceDesc dst,
                             cKWBufferSurfaceDesc src, cBltInfo info);

// One rectangle converter: width, height, destination and source at the rectangle's top-left
// pixels, parameters (only colorKey is read, by the keyed converters).
using tRectConvFn = void (*)(uint32 width, uint32 height, cKWBufferSurfaceDesc dst, cKWBufferSurfaceDesc src,
                             cBltInfo info);

constexpr uint32 PackSpanWord(uint32 x, uint32 y) {
    return (y << 16) | (x & 0xFFFF);
}

} // namespace nKWDrawSoftRender
