#include "gfx2d/texture/korgl_texture_format.h"

#include <cstring>
#include <type_traits>

#include "gfx2d/texture/dxt_block_decoder.h"
#include "gfx2d/texture/dxt_row_decoder.h"

namespace nJNKorGL {
namespace {

template <typename T> T Load(const uint8* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T> void Store(uint8* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

uint16 LoadLE16(const uint8* p) {
    return uint16(p[0] | (p[1] << 8));
}

uint32 LoadLE32(const uint8* p) {
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

void StoreLE16(uint8* p, uint16 v) {
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
}

void StoreLE32(uint8* p, uint32 v) {
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
    p[2] = uint8(v >> 16);
    p[3] = uint8(v >> 24);
}

} // namespace

bool FindBitCounts(uint32 format, uint32 type, uint32& first, uint32& second, uint32& third, uint32& alpha) {
    uint32 counts[4];
    const auto set = [&](uint32 a, uint32 b, uint32 c, uint32 d) {
        counts[0] = a;
        counts[1] = b;
        counts[2] = c;
        counts[3] = d;
        return true;
    };
    bool found = false;
    if (type == 0 || type == 1) {
        switch (format) {
        case 0:
        case 2:
            found = set(8, 8, 8, 0);
            break;
        case 1:
        case 3:
            found = set(8, 8, 8, 8);
            break;
        case 7:
            found = set(5, 5, 6, 0);
            break;
        case 8:
            found = set(5, 5, 5, 1);
            break;
        case 9:
        case 10:
            found = set(5, 5, 6, 4);
            break;
        default:
            break;
        }
    } else if (type == 10 && (format == 1 || format == 3)) {
        found = set(5, 5, 5, 1);
    } else if (type == 13 && (format == 1 || format == 3)) {
        found = set(4, 4, 4, 4);
    } else if (type == 14 && (format == 0 || format == 2)) {
        found = set(5, 5, 6, 0);
    }
    if (!found)
        return false;
    first = counts[0];
    second = counts[1];
    third = counts[2];
    alpha = counts[3];
    return true;
}

// ---- colour key to alpha ----

void ConvertColorKeyToAlphaStridedTwin16(const void* src, int32 srcStride, void* dst, int32 dstStride,
                                         uint32 width, uint32 height, uint32 key, uint32 mask) {
    const uint32 mask16 = mask & 0xFFFF;
    const uint32 key16 = key & mask16;
    const uint32 twinMask = mask16 | (mask16 << 16);
    for (uint32 y = height; y-- > 0;) {
        const uint8* s = static_cast<const uint8*>(src) + int64(y) * srcStride;
        uint8* d = static_cast<uint8*>(dst) + int64(y) * dstStride;
        uint32 x = 0;
        // Two pixels per word: each half is masked when it matches the key.
        for (; x + 2 <= width; x += 2) {
            const uint32 pair = Load<uint32>(s + 2 * x);
            uint32 keep = 0xFFFFFFFF;
            if ((pair & mask16) == key16)
                keep &= ~0xFFFFu | mask16;
            if (((pair >> 16) & mask16) == key16)
                keep &= 0xFFFFu | (mask16 << 16);
            Store<uint32>(d + 2 * x, pair & (keep | twinMask));
        }
        if (x < width) {
            const uint16 p = Load<uint16>(s + 2 * x);
            Store<uint16>(d + 2 * x, (p & mask16) == key16 ? uint16(p & mask16) : p);
        }
    }
}

void ConvertColorKeyToAlphaStrided32(const void* src, int32 srcStride, void* dst, int32 dstStride,
                                     uint32 width, uint32 height, uint32 key, uint32 mask) {
    const uint32 maskedKey = key & mask;
    for (uint32 y = height; y-- > 0;) {
        const uint8* s = static_cast<const uint8*>(src) + int64(y) * srcStride;
        uint8* d = static_cast<uint8*>(dst) + int64(y) * dstStride;
        for (uint32 x = 0; x < width; ++x) {
            const uint32 p = Load<uint32>(s + 4 * x);
            Store<uint32>(d + 4 * x, (p & mask) == maskedKey ? p & mask : p);
        }
    }
}

namespace {

using tBltFunc = void (*)(const void*, int32, void*, int32, uint32, uint32, uint32, uint32);
// Scalar worker, vector worker: this build has no vector form, so both entries are scalar.
constexpr tBltFunc pfBltFunc16[2] = {&ConvertColorKeyToAlphaStridedTwin16,
                                     &ConvertColorKeyToAlphaStridedTwin16};
constexpr tBltFunc pfBltFunc32[2] = {&ConvertColorKeyToAlphaStrided32, &ConvertColorKeyToAlphaStrided32};
constexpr int kWorker = 0;

} // namespace

void BltColorkeyToAlpha_ARGB1555(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                                 uint32 height, uint32 key) {
    pfBltFunc16[kWorker](src, srcStride, dst, dstStride, width, height, key, 0x7FFF7FFF);
}

void BltColorkeyToAlpha_ARGB4444(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                                 uint32 height, uint32 key) {
    pfBltFunc16[kWorker](src, srcStride, dst, dstStride, width, height, key, 0x0FFF0FFF);
}

void BltColorkeyToAlpha_ARGB8888(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                                 uint32 height, uint32 key) {
    pfBltFunc32[kWorker](src, srcStride, dst, dstStride, width, height, key, 0x00FFFFFF);
}

// ---- tints ----

void TintTexture_ARGB8888(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                          uint32 height, uint32 tint) {
    // Two channels per multiply: blue and red in the low lanes, green and alpha in the high ones.
    const uint32 tBR = tint & 0x00FF00FF;
    const uint32 tGA = (tint >> 8) & 0x00FF00FF;
    for (uint32 y = 0; y < height; ++y) {
        const uint8* s = static_cast<const uint8*>(src) + int64(y) * srcStride;
        uint8* d = static_cast<uint8*>(dst) + int64(y) * dstStride;
        for (uint32 x = 0; x < width; ++x) {
            const uint32 p = Load<uint32>(s + 4 * x);
            const uint32 br = p & 0x00FF00FF;
            const uint32 ga = (p >> 8) & 0x00FF00FF;
            // Each lane: (c * t + 128) >> 8, c and t at most 255, so the lanes never carry.
            const uint32 brLo = ((br & 0xFF) * (tBR & 0xFF) + 128) >> 8;
            const uint32 brHi = ((br >> 16) * (tBR >> 16) + 128) >> 8;
            const uint32 gaLo = ((ga & 0xFF) * (tGA & 0xFF) + 128) >> 8;
            const uint32 gaHi = ((ga >> 16) * (tGA >> 16) + 128) >> 8;
            Store<uint32>(d + 4 * x, brLo | (gaLo << 8) | (brHi << 16) | (gaHi << 24));
        }
    }
}

void TintTexture_RGB888(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                        uint32 height, uint32 tint) {
    const uint32 t[3] = {tint & 0xFF, (tint >> 8) & 0xFF, (tint >> 16) & 0xFF}; // blue, green, red
    for (uint32 y = 0; y < height; ++y) {
        const uint8* s = static_cast<const uint8*>(src) + int64(y) * srcStride;
        uint8* d = static_cast<uint8*>(dst) + int64(y) * dstStride;
        for (uint32 i = 0; i < 3 * width; ++i)
            d[i] = uint8((s[i] * t[i % 3] + 128) >> 8);
    }
}

void TintTexture_ARGB4444(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                          uint32 height, uint32 tint) {
    const uint32 t[4] = {(tint >> 4) & 0xF, (tint >> 12) & 0xF, (tint >> 20) & 0xF, (tint >> 28) & 0xF};
    for (uint32 y = 0; y < height; ++y) {
        const uint8* s = static_cast<const uint8*>(src) + int64(y) * srcStride;
        uint8* d = static_cast<uint8*>(dst) + int64(y) * dstStride;
        for (uint32 x = 0; x < width; ++x) {
            const uint16 p = Load<uint16>(s + 2 * x);
            uint32 out = 0;
            for (uint32 c = 0; c < 4; ++c)
                out |= ((((p >> (4 * c)) & 0xF) * t[c] + 8) >> 4) << (4 * c);
            Store<uint16>(d + 2 * x, uint16(out));
        }
    }
}

void TintTexture_ARGB1555(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                          uint32 height, uint32 tint) {
    const uint32 t[3] = {(tint >> 3) & 0x1F, (tint >> 11) & 0x1F, (tint >> 19) & 0x1F}; // blue, green, red
    const uint32 tintAlpha = (tint >> 31) & 1;
    for (uint32 y = 0; y < height; ++y) {
        const uint8* s = static_cast<const uint8*>(src) + int64(y) * srcStride;
        uint8* d = static_cast<uint8*>(dst) + int64(y) * dstStride;
        for (uint32 x = 0; x < width; ++x) {
            const uint16 p = Load<uint16>(s + 2 * x);
            uint32 out = (uint32(p >> 15) & tintAlpha) << 15;
            for (uint32 c = 0; c < 3; ++c)
                out |= ((((p >> (5 * c)) & 0x1F) * t[c] + 16) >> 5) << (5 * c);
            Store<uint16>(d + 2 * x, uint16(out));
        }
    }
}

namespace {

// A 565 endpoint times the tint's top five bits per channel, rounded, as the 1555 tint does it:
// a white tint keeps the colour.
uint16 TintEndpoint(uint16 c, uint32 tint) {
    const uint32 tr = (tint >> 19) & 0x1F, tg = (tint >> 11) & 0x1F, tb = (tint >> 3) & 0x1F;
    const uint32 r = (((c >> 11) & 0x1F) * tr + 16) >> 5;
    const uint32 g = (((c >> 5) & 0x3F) * tg + 16) >> 5;
    const uint32 b = ((c & 0x1F) * tb + 16) >> 5;
    return uint16((r << 11) | (g << 5) | b);
}

// Walks the colour blocks of a block-compressed rectangle: `blockBytes` per block, the colour
// block `colourOffset` bytes into it.
template <typename tBlock>
void ForEachBlock(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width, uint32 height,
                  uint32 blockBytes, tBlock block) {
    for (uint32 by = 0; by < height / 4; ++by) {
        const uint8* s = static_cast<const uint8*>(src) + int64(by) * srcStride;
        uint8* d = static_cast<uint8*>(dst) + int64(by) * dstStride;
        for (uint32 bx = 0; bx < width / 4; ++bx)
            block(d + bx * blockBytes, s + bx * blockBytes);
    }
}

} // namespace

void TintTexture_DXT1(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                      uint32 height, uint32 tint) {
    ForEachBlock(dst, dstStride, src, srcStride, width, height, 8, [tint](uint8* d, const uint8* s) {
        const uint16 c0 = LoadLE16(s), c1 = LoadLE16(s + 2);
        uint32 indices = LoadLE32(s + 4);
        const uint16 t0 = TintEndpoint(c0, tint), t1 = TintEndpoint(c1, tint);
        uint16 out0 = t0, out1 = t1;
        if (c0 > c1) { // four colours
            if (t0 == t1) {
                indices = 0;
            } else if (t0 < t1) {
                out0 = t1;
                out1 = t0;
                indices ^= 0x55555555; // 0 <-> 1, 2 <-> 3
            }
        } else if (t0 > t1) { // three colours and transparent: keep c0 <= c1
            out0 = t1;
            out1 = t0;
            // Swap indices 0 and 1 only: flip the low bit where the high bit is clear.
            indices ^= ~(indices >> 1) & 0x55555555;
        }
        StoreLE16(d, out0);
        StoreLE16(d + 2, out1);
        StoreLE32(d + 4, indices);
    });
}

void TintTexture_DXT2345(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                         uint32 height, uint32 tint) {
    ForEachBlock(dst, dstStride, src, srcStride, width, height, 16, [tint](uint8* d, const uint8* s) {
        uint8 block[16];
        std::memcpy(block, s, 16);
        StoreLE16(block + 8, TintEndpoint(LoadLE16(s + 8), tint));
        StoreLE16(block + 10, TintEndpoint(LoadLE16(s + 10), tint));
        std::memcpy(d, block, 16);
    });
}

// ---- DXT decoding ----

void expand_2(uint32* dst, int32 dstStride, uint32 indices, const uint32 palette[4]) {
    auto* row = reinterpret_cast<uint8*>(dst);
    for (uint32 y = 0; y < 4; ++y, row += dstStride)
        for (uint32 x = 0; x < 4; ++x)
            Store<uint32>(row + 4 * x, palette[(indices >> (2 * (4 * y + x))) & 3]);
}

void expand_2(uint16* dst, int32 dstStride, uint32 indices, const uint16 palette[4]) {
    auto* row = reinterpret_cast<uint8*>(dst);
    for (uint32 y = 0; y < 4; ++y, row += dstStride)
        for (uint32 x = 0; x < 4; ++x)
            Store<uint16>(row + 2 * x, palette[(indices >> (2 * (4 * y + x))) & 3]);
}

namespace {

// The DXT blocks are expanded by the game's one block decoder (gfx2d/texture/dxt_block_decoder.h);
// the 16-bit outputs narrow its 0xAARRGGBB palette entries by keeping each channel's top bits.
uint16 Narrow1555(uint32 p) {
    return uint16(((p >> 16) & 0x8000) | ((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
}

uint16 Narrow4444(uint32 p) {
    return uint16(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) | ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
}

enum class eOut { k8888, k1555, k4444 };

template <eOut kOut> uint32 NarrowTo(uint32 p) {
    if constexpr (kOut == eOut::k1555)
        return Narrow1555(p);
    else if constexpr (kOut == eOut::k4444)
        return Narrow4444(p);
    else
        return p;
}

template <eOut kOut>
void DecodeDXT(void* dst, int32 dstStride, const void* src, uint32 blocksAcross, uint32 blocksDown,
               uint32 srcStrideInBlocks, bool dxt3) {
    const uint32 blockBytes = dxt3 ? 16 : 8;
    using T = std::conditional_t<kOut == eOut::k8888, uint32, uint16>;
    for (uint32 by = 0; by < blocksDown; ++by) {
        const uint8* s = static_cast<const uint8*>(src) + size_t(by) * srcStrideInBlocks * blockBytes;
        uint8* rowBase = static_cast<uint8*>(dst) + int64(by) * 4 * dstStride;
        for (uint32 bx = 0; bx < blocksAcross; ++bx, s += blockBytes) {
            uint8* out = rowBase + bx * 4 * sizeof(T);
            if constexpr (kOut == eOut::k8888) {
                if (dxt3)
                    DxtDecodeDxt3Block(s, 0, out, dstStride);
                else
                    DxtDecodeDxt1BlockToWords(s, out, dstStride);
                continue;
            }
            uint32 palette[4];
            DxtColourPalette(dxt3 ? s + 8 : s, dxt3 ? 0 : kDxtThreeColourMode, palette);
            const uint32 indices = LoadLE32((dxt3 ? s + 8 : s) + 4);
            if (!dxt3) {
                const T narrow[4] = {T(NarrowTo<kOut>(palette[0])), T(NarrowTo<kOut>(palette[1])),
                                     T(NarrowTo<kOut>(palette[2])), T(NarrowTo<kOut>(palette[3]))};
                expand_2(reinterpret_cast<T*>(out), dstStride, indices, narrow);
                continue;
            }
            // DXT3: the colour without its alpha, then each pixel's own alpha on top.
            const uint64 alphas = uint64(LoadLE32(s)) | (uint64(LoadLE32(s + 4)) << 32);
            auto* row = out;
            for (uint32 y = 0; y < 4; ++y, row += dstStride)
                for (uint32 x = 0; x < 4; ++x) {
                    const uint32 i = 4 * y + x;
                    const uint32 alpha = uint32((alphas >> (4 * i)) & 0xF) * 17;
                    const uint32 colour = (palette[(indices >> (2 * i)) & 3] & 0x00FFFFFF) | (alpha << 24);
                    Store<T>(row + sizeof(T) * x, T(NarrowTo<kOut>(colour)));
                }
        }
    }
}

} // namespace

void ConvertTextureDXT1ToARGB1555(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks) {
    DecodeDXT<eOut::k1555>(dst, dstStride, src, blocksAcross, blocksDown, srcStrideInBlocks, false);
}

void ConvertTextureDXT1ToARGB4444(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks) {
    DecodeDXT<eOut::k4444>(dst, dstStride, src, blocksAcross, blocksDown, srcStrideInBlocks, false);
}

void ConvertTextureDXT1ToARGB8888(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks) {
    DecodeDXT<eOut::k8888>(dst, dstStride, src, blocksAcross, blocksDown, srcStrideInBlocks, false);
}

void ConvertTextureDXT3ToARGB1555(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks) {
    DecodeDXT<eOut::k1555>(dst, dstStride, src, blocksAcross, blocksDown, srcStrideInBlocks, true);
}

void ConvertTextureDXT3ToARGB4444(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks) {
    DecodeDXT<eOut::k4444>(dst, dstStride, src, blocksAcross, blocksDown, srcStrideInBlocks, true);
}

void ConvertTextureDXT3ToARGB8888(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks) {
    DecodeDXT<eOut::k8888>(dst, dstStride, src, blocksAcross, blocksDown, srcStrideInBlocks, true);
}

} // namespace nJNKorGL
