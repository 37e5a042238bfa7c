#include "gfx2d/texture/dxt_row_decoder.h"

#include <bit>
#include <cstring>

#include "gfx2d/texture/dxt_block_decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
// Named, not unnamed: this file shares a unity unit with the plain decoder and its helpers.
namespace nDxtRows {

inline uint32 LoadLittle16(const uint8* p) {
    return uint32(p[0]) | uint32(p[1]) << 8;
}

inline uint32 LoadLittle32(const uint8* p) {
    uint32 v;
    std::memcpy(&v, p, 4);
    return v; // SSE2 machines are little-endian
}

// A 5-6-5 end point as an opaque 0xFFRRGGBB word, each channel widened by repeating its top bits.
inline uint32 Widen(uint32 c) {
    const uint32 r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// The three colour channels of a word in 21-bit lanes (blue at bit 0, green at 21, red at 42), so
// that sums and a product by a small constant stay within their own lane.
constexpr uint64 kLaneOnes = 1u | uint64(1) << 21 | uint64(1) << 42;
constexpr uint64 kLaneBytes = 0xFFu | uint64(0xFF) << 21 | uint64(0xFF) << 42;

inline uint64 ToLanes(uint32 p) {
    return uint64(p & 0xFF) | uint64(p & 0xFF00) << 13 | uint64(p & 0xFF0000) << 26;
}

// (2 near + far + 1) / 3 in every channel at once. The sum is at most 766 and n / 3 equals
// (n * 683) >> 11 for every n below 2048; 766 * 683 < 2^19, so no lane spills into the next.
inline uint32 Third(uint64 near, uint64 far) {
    const uint64 q = (((2 * near + far + kLaneOnes) * 683) >> 11) & kLaneBytes;
    return 0xFF000000u | uint32(q & 0xFF) | uint32(q >> 13 & 0xFF00) | uint32(q >> 26 & 0xFF0000);
}

// The per-channel average rounded down (both alphas are 255, so the alpha stays 255).
inline uint32 Half(uint32 p, uint32 q) {
    return (p & q) + (((p ^ q) & 0xFEFEFEFEu) >> 1);
}

// The four colours of a colour block; `threeColour` allows the c0 <= c1 form.
inline void Palette(const uint8* block, bool threeColour, uint32 palette[4]) {
    const uint32 c0 = LoadLittle16(block), c1 = LoadLittle16(block + 2);
    const uint32 p0 = Widen(c0), p1 = Widen(c1);
    palette[0] = p0;
    palette[1] = p1;
    if (c0 > c1 || !threeColour) {
        const uint64 l0 = ToLanes(p0), l1 = ToLanes(p1);
        palette[2] = Third(l0, l1);
        palette[3] = Third(l1, l0);
    } else {
        palette[2] = Half(p0, p1);
        palette[3] = 0;
    }
}

// Picks each pixel's colour of a row by the two bits of its index, without a memory look-up:
// lane x tests bits 2x and 2x + 1 of the row's index byte.
struct RowSelector {
    RowSelector(const uint32 palette[4], uint32 keep) {
        const uint32 p0 = palette[0] & keep, p1 = palette[1] & keep;
        const uint32 p2 = palette[2] & keep, p3 = palette[3] & keep;
        first = _mm_set1_epi32(int(p0));
        firstFlip = _mm_set1_epi32(int(p0 ^ p1));
        third = _mm_set1_epi32(int(p2));
        thirdFlip = _mm_set1_epi32(int(p2 ^ p3));
    }
    // `indices` holds the row's index byte in the low byte of each lane.
    __m128i Row(__m128i indices) const {
        const __m128i lowBit = _mm_setr_epi32(1, 4, 16, 64);
        const __m128i highBit = _mm_setr_epi32(2, 8, 32, 128);
        const __m128i low = _mm_cmpeq_epi32(_mm_and_si128(indices, lowBit), lowBit);
        const __m128i high = _mm_cmpeq_epi32(_mm_and_si128(indices, highBit), highBit);
        const __m128i a = _mm_xor_si128(first, _mm_and_si128(firstFlip, low));
        const __m128i b = _mm_xor_si128(third, _mm_and_si128(thirdFlip, low));
        return _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, b), high));
    }
    __m128i first, firstFlip, third, thirdFlip;
};

inline void StoreRow(uint8* dst, __m128i row) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), row);
}

// Four alpha bytes as the top bytes of four lanes.
inline __m128i AlphaLanes(uint32 fourAlphas) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(int(fourAlphas));
    return _mm_unpacklo_epi16(zero, _mm_unpacklo_epi8(zero, bytes));
}

} // namespace nDxtRows

void DxtDecodeDxt1BlockToWords(const uint8* block, uint8* dst, int64 stride) {
    using namespace nDxtRows;
    uint32 palette[4];
    Palette(block, true, palette);
    const RowSelector select(palette, 0xFFFFFFFFu);
    const __m128i indices = _mm_set1_epi32(int(LoadLittle32(block + 4)));
    StoreRow(dst, select.Row(indices));
    StoreRow(dst + stride, select.Row(_mm_srli_epi32(indices, 8)));
    StoreRow(dst + 2 * stride, select.Row(_mm_srli_epi32(indices, 16)));
    StoreRow(dst + 3 * stride, select.Row(_mm_srli_epi32(indices, 24)));
}

void DxtDecodeDxt5BlockToWords(const uint8* block, uint8* dst, int64 stride) {
    using namespace nDxtRows;
    uint32 palette[4];
    Palette(block + 8, false, palette);
    const RowSelector select(palette, 0x00FFFFFFu);
    const __m128i indices = _mm_set1_epi32(int(LoadLittle32(block + 12)));

    // The eight alpha values as the bytes of one word; each 3-bit index picks its byte by a shift.
    uint8 values[8];
    DxtAlphaPalette(block[0], block[1], values);
    uint64 table;
    std::memcpy(&table, values, 8);
    uint64 bits = uint64(LoadLittle16(block + 2)) | uint64(LoadLittle32(block + 4)) << 16;
    uint32 alpha[4];
    for (uint32& row : alpha) {
        uint32 four = 0;
        for (int x = 0; x < 4; ++x, bits >>= 3)
            four |= uint32(table >> ((bits & 7) * 8) & 0xFF) << (8 * x);
        row = four;
    }
    StoreRow(dst, _mm_or_si128(select.Row(indices), AlphaLanes(alpha[0])));
    StoreRow(dst + stride, _mm_or_si128(select.Row(_mm_srli_epi32(indices, 8)), AlphaLanes(alpha[1])));
    StoreRow(dst + 2 * stride, _mm_or_si128(select.Row(_mm_srli_epi32(indices, 16)), AlphaLanes(alpha[2])));
    StoreRow(dst + 3 * stride, _mm_or_si128(select.Row(_mm_srli_epi32(indices, 24)), AlphaLanes(alpha[3])));
}

#else

void DxtDecodeDxt1BlockToWords(const uint8* block, uint8* dst, int64 stride) {
    DxtDecodeDxt1Block(block, kDxtThreeColourMode, dst, stride);
}

void DxtDecodeDxt5BlockToWords(const uint8* block, uint8* dst, int64 stride) {
    DxtDecodeDxt5Block(block, 0, dst, stride);
}

#endif
