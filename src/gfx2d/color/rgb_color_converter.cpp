#include "gfx2d/color/rgb_color_converter.h"

#include <bit>

#include "softrender/native_pixel.h"

namespace {

uint32 LowBit(uint32 mask) {
    return mask == 0 ? 0 : uint32(std::countr_zero(mask));
}

uint32 HighBit(uint32 mask) {
    return mask == 0 ? 0 : 31u - uint32(std::countl_zero(mask));
}

// One row for a fixed pair of pixel sizes, so the compiler unrolls it without a size test per pixel.
template <uint32 kSrc, uint32 kDst>
void ConvertRows(const cJNRGBColorConverter& c, uint8* dst, int32 dstStride, const uint8* src,
                 int32 srcStride, uint32 width, uint32 height) {
    for (uint32 y = 0; y < height; ++y) {
        const uint8* s = src;
        uint8* d = dst;
        for (uint32 x = 0; x < width; ++x, s += kSrc, d += kDst)
            StoreNativePixel(d, kDst, c.ConvertPixel(LoadNativePixel(s, kSrc)));
        src += srcStride;
        dst += dstStride;
    }
}

} // namespace

cJNRGBColorConverter::Format::Format(const cKWBufferColorType& colorType) {
    switch (colorType.type) {
    case 4:
        *this = Format(16, 0, 0x7C00, 0x03E0, 0x001F);
        break;
    case 5:
        *this = Format(16, 0, 0xF800, 0x07E0, 0x001F);
        break;
    case 6:
        *this = Format(16, 0x8000, 0x7C00, 0x03E0, 0x001F);
        break;
    case 7:
        *this = Format(16, 0xF000, 0x0F00, 0x00F0, 0x000F);
        break;
    case 8:
        *this = Format(32, 0, 0x00FF0000, 0x0000FF00, 0x000000FF);
        break;
    case 9:
        *this = Format(32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
        break;
    default:
        *this = Format();
        break;
    }
}

void cJNRGBColorConverter::SetFormats(const Format& destination, const Format& source) {
    const uint32 sourceMasks[4] = {source.alphaMask, source.redMask, source.greenMask, source.blueMask};
    const uint32 destMasks[4] = {destination.alphaMask, destination.redMask, destination.greenMask,
                                 destination.blueMask};
    uint32 sourceShift[4], scale[4], destShift[4];
    uint32 constant = 0;
    for (int c = 0; c < 4; ++c) {
        sourceShift[c] = LowBit(sourceMasks[c]);
        scale[c] = sourceMasks[c] == 0 ? 0 : 0xFFFFFFFFu / (sourceMasks[c] >> sourceShift[c]);
        destShift[c] = destMasks[c] == 0 ? 0 : 31u - HighBit(destMasks[c]);
        if (sourceMasks[c] == 0)
            constant += destMasks[c];
    }
    for (uint32 k = 0; k < 4; ++k) {
        for (uint32 v = 0; v < 256; ++v) {
            const uint32 x = v << (8 * k);
            uint32 entry = 0;
            for (int c = 0; c < 4; ++c)
                entry +=
                    ((((x & sourceMasks[c]) >> sourceShift[c]) * scale[c]) >> destShift[c]) & destMasks[c];
            mTables[k][v] = entry + (k == 0 ? constant : 0);
        }
    }
    mSourceBytes = source.bitsPerPixel / 8;
    mDestinationBytes = destination.bitsPerPixel / 8;
}

void cJNRGBColorConverter::Convert(void* dstVoid, int32 dstStride, const void* srcVoid, int32 srcStride,
                                   uint32 width, uint32 height) const {
    auto* dst = static_cast<uint8*>(dstVoid);
    const auto* src = static_cast<const uint8*>(srcVoid);
    const auto pick = [&]<uint32 kSrc>() {
        switch (mDestinationBytes) {
        case 2:
            ConvertRows<kSrc, 2>(*this, dst, dstStride, src, srcStride, width, height);
            break;
        case 3:
            ConvertRows<kSrc, 3>(*this, dst, dstStride, src, srcStride, width, height);
            break;
        case 4:
            ConvertRows<kSrc, 4>(*this, dst, dstStride, src, srcStride, width, height);
            break;
        default:
            break;
        }
    };
    switch (mSourceBytes) {
    case 2:
        pick.template operator()<2>();
        break;
    case 3:
        pick.template operator()<3>();
        break;
    case 4:
        pick.template operator()<4>();
        break;
    default:
        break;
    }
}
