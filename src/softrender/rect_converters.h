// The rectangle converters the pixel buffers blit with: gTexConvVector holds, for every pair of the
// six buffer colour types 4 to 9 (555, 565, 1555, 4444, x888, 8888) and with or without a colour
// key, the BltRect member of the blitter that converts that pair. A 555 destination word is always
// written with its top bit set and an x888 one with 0xFF in its top byte.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "softrender/blt_info.h"

namespace nKWDrawSoftRender {

// Entry ((destination row) × 6 + source row) × 2 + keyed; a row is GetPixelCopyIndex of the type.
extern const tRectConvFn gTexConvVector[72];

inline tRectConvFn GetPixelBlitter(const cKWBufferColorType& dst, const cKWBufferColorType& src) {
    return gTexConvVector[(GetPixelCopyIndex(dst) * 6 + GetPixelCopyIndex(src)) * 2];
}
inline tRectConvFn GetPixelBlitterColorKey(const cKWBufferColorType& dst, const cKWBufferColorType& src) {
    return gTexConvVector[(GetPixelCopyIndex(dst) * 6 + GetPixelCopyIndex(src)) * 2 + 1];
}

// A rectangle moved within one surface of one colour type (4 to 9) by converter: the width × height
// pixels at (srcX, srcY) are converted onto those at (dstX, dstY), both rectangles inside the
// surface. Overlapping rectangles come out as if the source had been read whole before anything was
// written: rows run bottom-up when the destination lies below the source, and a row that overlaps
// itself going right passes through a scratch row.
void BltRectWithin(tRectConvFn converter, uint32 width, uint32 height, const cKWBufferSurfaceDesc& surface,
                   uint32 srcX, uint32 srcY, uint32 dstX, uint32 dstY, const cBltInfo& info);

} // namespace nKWDrawSoftRender
