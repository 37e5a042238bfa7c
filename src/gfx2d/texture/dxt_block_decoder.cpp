#include "gfx2d/texture/dxt_block_decoder.h"

#include <bit>
#include <cstring>

namespace {

// The byte of a pixel word that holds its alpha, in each output order.
constexpr int kNativeAlphaByte = std::endian::native == std::endian::little ? 3 : 0;

inline int AlphaByte(uint32 options) {
    return (options & kDxtArgbBytes) != 0 ? 0 : kNativeAlphaByte;
}

// A 0xAARRGGBB word as the word whose memory bytes are alpha, red, green, blue.
inline uint32 ToArgbBytes(uint32 word) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap32(word);
    else
        return word;
}

inline uint32 Widen565(uint32 c) {
    const uint32 r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

inline uint32 Widen555(uint32 c) {
    const uint32 r = c & 0x1F, g = (c >> 5) & 0x1F, b = (c >> 10) & 0x1F;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}

// Per channel of two 0xAARRGGBB words (alpha is 255 in both and stays so).
inline uint32 Third(uint32 near, uint32 far) {
    uint32 out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32 a = (near >> shift) & 0xFF, b = (far >> shift) & 0xFF;
        out |= ((2 * a + b + 1) / 3) << shift;
    }
    return out;
}

inline uint32 Half(uint32 p, uint32 q) {
    uint32 out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((p >> shift) & 0xFF) + ((q >> shift) & 0xFF)) >> 1) << shift;
    return out;
}

inline void StoreWord(uint8* p, uint32 v) {
    std::memcpy(p, &v, 4);
}

} // namespace

void DxtColourPalette(const uint8* block, uint32 options, uint32 palette[4]) {
    const bool big = (options & kDxtBigEndian) != 0;
    const uint32 c0 = big ? uint32(block[0] << 8 | block[1]) : uint32(block[0] | block[1] << 8);
    const uint32 c1 = big ? uint32(block[2] << 8 | block[3]) : uint32(block[2] | block[3] << 8);
    const bool narrow = (options & kDxtEndpoints555) != 0;
    const uint32 p0 = narrow ? Widen555(c0) : Widen565(c0);
    const uint32 p1 = narrow ? Widen555(c1) : Widen565(c1);
    palette[0] = p0;
    palette[1] = p1;
    if (c0 > c1 || (options & kDxtThreeColourMode) == 0) {
        palette[2] = Third(p0, p1);
        palette[3] = Third(p1, p0);
    } else {
        palette[2] = Half(p0, p1);
        palette[3] = 0;
    }
}

void DxtDecodeColourBlock(const uint8* block, uint32 options, uint8* dst, int64 stride) {
    uint32 palette[4];
    DxtColourPalette(block, options, palette);
    if ((options & kDxtArgbBytes) != 0)
        for (uint32& p : palette)
            p = ToArgbBytes(p);
    if ((options & kDxtBigEndian) != 0) {
        for (int y = 0; y < 4; ++y, dst += stride) {
            const uint32 row = block[4 + y];
            StoreWord(dst, palette[(row >> 6) & 3]);
            StoreWord(dst + 4, palette[(row >> 4) & 3]);
            StoreWord(dst + 8, palette[(row >> 2) & 3]);
            StoreWord(dst + 12, palette[row & 3]);
        }
        return;
    }
    for (int y = 0; y < 4; ++y, dst += stride) {
        const uint32 row = block[4 + y];
        StoreWord(dst, palette[row & 3]);
        StoreWord(dst + 4, palette[(row >> 2) & 3]);
        StoreWord(dst + 8, palette[(row >> 4) & 3]);
        StoreWord(dst + 12, palette[row >> 6]);
    }
}

void DxtDecodeExplicitAlpha(const uint8* alpha, uint32 options, uint8* dst, int64 stride) {
    uint8* a = dst + AlphaByte(options);
    for (int y = 0; y < 4; ++y, a += stride) {
        const uint32 lo = alpha[2 * y], hi = alpha[2 * y + 1];
        a[0] = uint8((lo & 0xF) * 17);
        a[4] = uint8((lo >> 4) * 17);
        a[8] = uint8((hi & 0xF) * 17);
        a[12] = uint8((hi >> 4) * 17);
    }
}

void DxtAlphaPalette(uint8 a0, uint8 a1, uint8 values[8]) {
    const uint32 x = a0, y = a1;
    values[0] = a0;
    values[1] = a1;
    // Divisions by 7 and 5 as multiplications: exact for every numerator these sums can reach.
    if (x > y) {
        for (uint32 k = 1; k < 7; ++k)
            values[k + 1] = uint8((((7 - k) * x + k * y + 3) * 9363) >> 16);
    } else {
        for (uint32 k = 1; k < 5; ++k)
            values[k + 1] = uint8((((5 - k) * x + k * y + 2) * 13108) >> 16);
        values[6] = 0;
        values[7] = 255;
    }
}

void DxtDecodeInterpolatedAlpha(const uint8* alpha, uint32 options, uint8* dst, int64 stride) {
    uint8 values[8];
    DxtAlphaPalette(alpha[0], alpha[1], values);
    uint64 bits = 0;
    for (int i = 7; i >= 2; --i)
        bits = (bits << 8) | alpha[i];
    uint8* a = dst + AlphaByte(options);
    for (int y = 0; y < 4; ++y, a += stride)
        for (int x = 0; x < 4; ++x, bits >>= 3)
            a[4 * x] = values[bits & 7];
}

void DxtDecodeDxt1Block(const uint8* block, uint32 options, uint8* dst, int64 stride) {
    DxtDecodeColourBlock(block, options | kDxtThreeColourMode, dst, stride);
}

void DxtDecodeDxt3Block(const uint8* block, uint32 options, uint8* dst, int64 stride) {
    DxtDecodeColourBlock(block + 8, options & ~uint32(kDxtThreeColourMode), dst, stride);
    DxtDecodeExplicitAlpha(block, options, dst, stride);
}

void DxtDecodeDxt5Block(const uint8* block, uint32 options, uint8* dst, int64 stride) {
    // Colour and alpha in one pass: each pixel's palette word with its alpha byte put in.
    uint32 palette[4];
    const uint32 colourOptions = options & ~uint32(kDxtThreeColourMode);
    DxtColourPalette(block + 8, colourOptions, palette);
    const bool bytes = (options & kDxtArgbBytes) != 0;
    // The alpha byte's place in the stored word and the rest of the word.
    const int alphaShift = 8 * (bytes ? (std::endian::native == std::endian::little ? 0 : 3)
                                      : (std::endian::native == std::endian::little ? 3 : 0));
    for (uint32& p : palette)
        p = (bytes ? ToArgbBytes(p) : p) & ~(0xFFu << alphaShift);
    uint8 values[8];
    DxtAlphaPalette(block[0], block[1], values);
    uint64 alpha = 0;
    for (int i = 7; i >= 2; --i)
        alpha = (alpha << 8) | block[i];
    const uint8* colour = block + 8;
    const bool big = (options & kDxtBigEndian) != 0;
    for (int y = 0; y < 4; ++y, dst += stride) {
        const uint32 row = colour[4 + y];
        for (int x = 0; x < 4; ++x, alpha >>= 3) {
            const uint32 index = big ? (row >> (6 - 2 * x)) & 3 : (row >> (2 * x)) & 3;
            StoreWord(dst + 4 * x, palette[index] | uint32(values[alpha & 7]) << alphaShift);
        }
    }
}
