#include "softrender/rect_converters.h"

#include <cstring>
#include <vector>

#include "softrender/blitter.h"

namespace nKWDrawSoftRender {

namespace {

// The six converter formats in row order (buffer colour types 4 to 9).
#define VD_CONV_PAIR(Dst, Src) &cBlitter<Dst, Src, false>::BltRect, &cBlitter<Dst, Src, true>::BltRect
#define VD_CONV_ROW(Dst)                                                                                     \
    VD_CONV_PAIR(Dst, Format555), VD_CONV_PAIR(Dst, Format565), VD_CONV_PAIR(Dst, Format1555),               \
        VD_CONV_PAIR(Dst, Format4444), VD_CONV_PAIR(Dst, Formatx888), VD_CONV_PAIR(Dst, Format8888)

} // namespace

const tRectConvFn gTexConvVector[72] = {
    VD_CONV_ROW(Format555),  VD_CONV_ROW(Format565),  VD_CONV_ROW(Format1555),
    VD_CONV_ROW(Format4444), VD_CONV_ROW(Formatx888), VD_CONV_ROW(Format8888),
};

#undef VD_CONV_ROW
#undef VD_CONV_PAIR

void BltRectWithin(tRectConvFn converter, uint32 width, uint32 height, const cKWBufferSurfaceDesc& surface,
                   uint32 srcX, uint32 srcY, uint32 dstX, uint32 dstY, const cBltInfo& info) {
    if (width == 0 || height == 0)
        return;
    const uint32 bpp = GetBPPFixed(cKWBufferColorType(surface.colorType, 0));
    if (bpp == 0)
        return;
    const intptr_t stride = surface.colorSurfaceStride;
    cKWBufferSurfaceDesc dst = surface, src = surface;
    src.colorSurfaceBits = surface.colorSurfaceBits + intptr_t(srcY) * stride + intptr_t(srcX) * bpp;
    dst.colorSurfaceBits = surface.colorSurfaceBits + intptr_t(dstY) * stride + intptr_t(dstX) * bpp;

    const bool rowsOverlap = dstY < srcY + height && srcY < dstY + height;
    const bool columnsOverlap = dstX < srcX + width && srcX < dstX + width;
    if (!rowsOverlap || !columnsOverlap) {
        converter(width, height, dst, src, info);
        return;
    }
    if (dstY > srcY) {
        // Bottom-up: each source row is read before the rows above the destination reach it.
        src.colorSurfaceBits += intptr_t(height - 1) * stride;
        dst.colorSurfaceBits += intptr_t(height - 1) * stride;
        src.colorSurfaceStride = -surface.colorSurfaceStride;
        dst.colorSurfaceStride = -surface.colorSurfaceStride;
        converter(width, height, dst, src, info);
        return;
    }
    if (dstY < srcY || dstX <= srcX) {
        // Top-down reads every row (and, going left, every pixel) before it is overwritten.
        converter(width, height, dst, src, info);
        return;
    }
    // Same rows, destination to the right: each row is converted into a copy of its destination
    // (keyed pixels keep their old value) and then put in place.
    const size_t rowBytes = size_t(width) * bpp;
    std::vector<uint8> scratch(rowBytes);
    cKWBufferSurfaceDesc row = dst;
    row.colorSurfaceBits = scratch.data();
    for (uint32 y = 0; y < height; ++y) {
        std::memcpy(scratch.data(), dst.colorSurfaceBits, rowBytes);
        converter(width, 1, row, src, info);
        std::memcpy(dst.colorSurfaceBits, scratch.data(), rowBytes);
        src.colorSurfaceBits += stride;
        dst.colorSurfaceBits += stride;
    }
}

} // namespace nKWDrawSoftRender
