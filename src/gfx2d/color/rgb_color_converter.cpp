#include "gfx2d/color/rgb_color_converter.h"

#include <bit>
#include <cstring>

namespace {

uint32 LowBit(uint32 mask) {
    return mask == 0 ? 0 : uint32(std::countr_zero(mask));
}

uint32 HighBit(uint32 mask) {
    return mask == 0 ? 0 : 31u - uint32(std::countl_zero(mask));
}

uint32 ReadPixel(const uint8* p, uint32 bytes) {
    switch (bytes) {
    case 2: {
        uint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16);
    default: {
        uint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

void WritePixel(uint8* p, uint32 bytes, uint32 v) {
    switch (bytes) {
    case 2: {
        const uint16 w = uint16(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case 3:
        p[0] = uint8(v);
        p[1] = uint8(v >> 8);
        p[2] = uint8(v >> 16);
        break;
    default:
        std::memcpy(p, &v, 4);
        break;
    }
}

// One row for a fixed pair of pixel sizes, so the compiler unrolls it without a size test per pixel.
template <uint32 kSrc, uint32 kDst>
void ConvertRows(const cJNRGBColorConverter& c, uint8* dst, int32 dstStride, const uint8* src,
                 int32 srcStride, uint32 width, uint32 height) {
    for (uint32 y = 0; y < height; ++y) {
        const uint8* s = src;
        uint8* d = dst;
        for (uint32 x = 0; x < width; ++x, s += kSrc, d += kDst)
            WritePixel(d, kDst, c.ConvertPixel(ReadPixel(s, kSrc)));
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
