// A slow reference for the blitters and converters, written channel by channel from the pixel rules
// with formats as run-time records: what the generated members must match bit for bit.
#pragma once

#include <bit>
#include <cstring>
#include <vector>

#include "ground/types.h"
#include "softrender/blt_info.h"

namespace nSoftRenderTest {

struct RefFormat {
    const char* name;
    uint32 a, r, g, b;
    uint32 bytes;
    uint32 fill; // OR-ed into a word written in this format
};

inline const RefFormat kRefA8{"A8", 0xFF, 0, 0, 0, 1, 0};
inline const RefFormat kRef565{"565", 0, 0xF800, 0x07E0, 0x001F, 2, 0};
inline const RefFormat kRef555{"555", 0, 0x7C00, 0x03E0, 0x001F, 2, 0x8000};
inline const RefFormat kRef1555{"1555", 0x8000, 0x7C00, 0x03E0, 0x001F, 2, 0};
inline const RefFormat kRef4444{"4444", 0xF000, 0x0F00, 0x00F0, 0x000F, 2, 0};
inline const RefFormat kRefx888{"x888", 0, 0xFF0000, 0x00FF00, 0x0000FF, 4, 0xFF000000};
inline const RefFormat kRef8888{"8888", 0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF, 4, 0};

// Source format codes 0..6.
inline const RefFormat* const kRefSourceByCode[7] = {&kRef4444, &kRef1555, &kRef555, &kRef565,
                                                     &kRef8888, &kRefx888, &kRefA8};
// Span destinations in the order the tests walk them.
inline const RefFormat* const kRefSpanDestinations[5] = {&kRefA8, &kRef565, &kRef1555, &kRef4444, &kRef8888};
// Converter rows 0..5 (colour types 4..9).
inline const RefFormat* const kRefConverterRows[6] = {&kRef555,  &kRef565,  &kRef1555,
                                                      &kRef4444, &kRefx888, &kRef8888};

inline uint32 RefColorMask(const RefFormat& f) {
    return f.r | f.g | f.b;
}

// Widening by the listed replications; a 1-bit field becomes 0 or all ones.
inline uint32 RefResize(uint32 v, uint32 from, uint32 to) {
    if (to == from)
        return v;
    if (to < from)
        return v >> (from - to);
    if (from == 1)
        return v ? (1u << to) - 1 : 0;
    return (v << (to - from)) | (v >> (2 * from - to));
}

// Field of mask m in word v, and its width.
inline uint32 RefField(uint32 v, uint32 m) {
    return m ? (v & m) >> std::countr_zero(m) : 0;
}
inline uint32 RefWidth(uint32 m) {
    return uint32(std::popcount(m));
}
inline uint32 RefPlace(uint32 v, uint32 m) {
    return m ? (v << std::countr_zero(m)) & m : 0;
}

// One channel of dst from the channel of src: absent in the source reads as all ones.
inline uint32 RefMoveChannel(uint32 s, uint32 srcMask, uint32 dstMask) {
    if (!dstMask)
        return 0;
    if (!srcMask)
        return dstMask;
    return RefPlace(RefResize(RefField(s, srcMask), RefWidth(srcMask), RefWidth(dstMask)), dstMask);
}

inline uint32 RefConvert(const RefFormat& dst, const RefFormat& src, uint32 s) {
    return RefMoveChannel(s, src.a, dst.a) | RefMoveChannel(s, src.r, dst.r) |
           RefMoveChannel(s, src.g, dst.g) | RefMoveChannel(s, src.b, dst.b) | dst.fill;
}

inline uint32 RefBlendBits(const RefFormat& dst) {
    return &dst == &kRef8888 ? 8 : &dst == &kRef4444 ? 4 : 5;
}

// ((2^k − a) × d + a × n) / 2^k, rounded half up, per colour field; alpha all ones.
inline uint32 RefBlend(const RefFormat& f, uint32 d, uint32 n, uint32 a) {
    const uint32 k = RefBlendBits(f);
    uint32 out = f.a;
    for (uint32 m : {f.r, f.g, f.b}) {
        const uint32 dv = RefField(d, m), nv = RefField(n, m);
        out |= RefPlace((((1u << k) - a) * dv + a * nv + (1u << (k - 1))) >> k, m);
    }
    return out;
}

inline uint32 RefTint(uint32 s, uint32 color) {
    uint32 t = 0;
    for (uint32 shift : {0u, 8u, 16u, 24u})
        t |= ((((s >> shift) & 0xFF) * ((color >> shift) & 0xFF) + 128) >> 8) << shift;
    return t;
}

// One destination pixel under one mode (0..3) from one source pixel; returns false when the key
// skips it.
inline bool RefStep(const RefFormat& dst, const RefFormat& src, uint32 modeStep, bool keyed,
                    const nKWDrawSoftRender::cBltInfo& info, uint32 s, uint32& d) {
    if (keyed && (s & RefColorMask(src)) == info.colorKey)
        return false;
    const bool a8 = &dst == &kRefA8;
    switch (modeStep) {
    case 0:
        d = RefConvert(dst, src, s);
        break;
    case 1:
        d = a8 ? 0xFF
               : RefBlend(dst, d, RefConvert(dst, src, s), (info.color >> 24) >> (8 - RefBlendBits(dst)));
        break;
    case 2:
        d = RefConvert(dst, kRef8888, RefTint(RefConvert(kRef8888, src, s), info.color));
        break;
    default: {
        if (a8) {
            d = 0xFF;
            break;
        }
        const uint32 t = RefTint(RefConvert(kRef8888, src, s), info.color);
        d = RefBlend(dst, d, RefConvert(dst, kRef8888, t), (t >> 24) >> (8 - RefBlendBits(dst)));
    }
    }
    return true;
}

inline uint32 RefLoad(const uint8* p, uint32 bytes) {
    uint32 v = 0;
    std::memcpy(&v, p, bytes); // little-endian host: the low bytes hold the word
    return v;
}
inline void RefStore(uint8* p, uint32 bytes, uint32 v) {
    std::memcpy(p, &v, bytes);
}

// The whole span blit of mode 0..11, pixel by pixel with the closed forms of the walks.
inline void RefBlit(const RefFormat& dst, const RefFormat& src, bool keyed, uint32 mode, const uint32* spans,
                    uint32 count, const cKWBufferSurfaceDesc& dd, const cKWBufferSurfaceDesc& sd,
                    const nKWDrawSoftRender::cBltInfo& info) {
    for (uint32 n = 0; n < count; ++n) {
        const uint32 b = spans[2 * n], e = spans[2 * n + 1];
        const uint32 y = b >> 16;
        for (uint32 x = b & 0xFFFF; x < (e & 0xFFFF); ++x) {
            uint32 sx = x, sy = y;
            if (mode >= 8) {
                sx = (x + info.startX) % sd.width;
                sy = (y + info.startY) % sd.height;
            } else if (mode >= 4) {
                sx = (info.startX + x * info.stepX) >> 16;
                sy = (info.startY + y * info.stepY) >> 16;
            }
            const uint32 s = RefLoad(
                sd.colorSurfaceBits + intptr_t(sd.colorSurfaceStride) * sy + sx * src.bytes, src.bytes);
            uint8* p = dd.colorSurfaceBits + intptr_t(dd.colorSurfaceStride) * y + x * dst.bytes;
            uint32 d = RefLoad(p, dst.bytes);
            if (RefStep(dst, src, mode & 3, keyed, info, s, d))
                RefStore(p, dst.bytes, d);
        }
    }
}

// A pixel surface the tests own, rows padded past their pixels.
struct TestSurface {
    std::vector<uint8> bytes;
    cKWBufferSurfaceDesc desc;

    TestSurface(uint32 width, uint32 height, uint32 bpp, uint32 pad = 8)
        : bytes(size_t(width * bpp + pad) * height + 16) {
        desc.colorSurfaceBits = bytes.data();
        desc.colorSurfaceStride = int32(width * bpp + pad);
        desc.width = width;
        desc.height = height;
        desc.bytesPerPixel = bpp;
    }
    // A copy describes its own pixels.
    TestSurface(const TestSurface& other) : bytes(other.bytes), desc(other.desc) {
        desc.colorSurfaceBits = bytes.data() + (other.desc.colorSurfaceBits - other.bytes.data());
    }
    TestSurface& operator=(const TestSurface&) = delete;
    uint8* At(uint32 x, uint32 y) {
        return desc.colorSurfaceBits + intptr_t(desc.colorSurfaceStride) * y + x * desc.bytesPerPixel;
    }
    uint32 Get(uint32 x, uint32 y) { return RefLoad(At(x, y), desc.bytesPerPixel); }
    void Set(uint32 x, uint32 y, uint32 v) { RefStore(At(x, y), desc.bytesPerPixel, v); }
};

} // namespace nSoftRenderTest
