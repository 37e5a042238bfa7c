// Vector kernels for the hottest span and rectangle runs: 565 to 8888 and 8888 to 565 conversion,
// the constant-alpha blend onto 8888, and the modulate-alpha blend onto 8888 from 8888 and from
// 4444 pixels (the text path). Each takes a run of len pixels and returns how many it
// handled from the start; the scalar loop does the rest, so a kernel may leave any tail (or
// everything) to it. Every kernel gives exactly the bits of the scalar step, which the blitter tests
// check at every run length and offset.
//
// SSE2 is always there on x86-64; elsewhere every run takes the scalar loop.
#pragma once

#include <type_traits>

#include "softrender/rgb_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nKWDrawSoftRender {

enum eStepKind : uint32 { kStepCopy, kStepConstantAlpha, kStepModulate, kStepModulateAlpha };

#if defined(__SSE2__)
namespace nKernelDetail {

inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Eight 565 words to eight opaque 8888 words, channels widened by replication.
inline uint32 Run565To8888(uint32* d, const uint16* s, uint32 len) {
    const __m128i mask5 = _mm_set1_epi16(0x1F), mask6 = _mm_set1_epi16(0x3F);
    const __m128i alpha = _mm_set1_epi16(short(0xFF00));
    uint32 i = 0;
    for (; i + 8 <= len; i += 8) {
        const __m128i p = Load(s + i);
        const __m128i r5 = _mm_srli_epi16(p, 11);
        const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), mask6);
        const __m128i b5 = _mm_and_si128(p, mask5);
        const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
        const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
        const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
        const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8); // 0xGGBB
        const __m128i ar = _mm_or_si128(alpha, r8);                 // 0xFFRR
        Store(d + i, _mm_unpacklo_epi16(gb, ar));
        Store(d + i + 4, _mm_unpackhi_epi16(gb, ar));
    }
    return i;
}

// Four 8888 (or x888) words to 565, each channel truncated, as 32-bit lanes.
inline __m128i To565Lanes(__m128i p) {
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xF800));
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x07E0));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x001F));
    // Sign-extend the 16-bit results so that the signed pack keeps their bits.
    return _mm_srai_epi32(_mm_slli_epi32(_mm_or_si128(_mm_or_si128(r, g), b), 16), 16);
}
inline uint32 Run8888To565(uint16* d, const uint32* s, uint32 len) {
    uint32 i = 0;
    for (; i + 8 <= len; i += 8)
        Store(d + i, _mm_packs_epi32(To565Lanes(Load(s + i)), To565Lanes(Load(s + i + 4))));
    return i;
}

// Constant alpha onto 8888: per 8-bit channel (256 d + a (s − d) + 128) >> 8, whose true value
// fits 16 bits, so 16-bit lanes with wrapping products give it exactly; alpha comes out 0xFF.
inline __m128i BlendHalf(__m128i d, __m128i s, __m128i a, __m128i round) {
    const __m128i t =
        _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(d, 8), _mm_mullo_epi16(a, _mm_sub_epi16(s, d))), round);
    return _mm_srli_epi16(t, 8);
}
inline uint32 RunConstantAlpha8888(uint32* d, const uint32* s, uint32 len, uint32 weight) {
    const __m128i zero = _mm_setzero_si128(), a = _mm_set1_epi16(short(weight)), round = _mm_set1_epi16(0x80);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000));
    uint32 i = 0;
    for (; i + 4 <= len; i += 4) {
        const __m128i dv = Load(d + i), sv = Load(s + i);
        const __m128i lo = BlendHalf(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero), a, round);
        const __m128i hi = BlendHalf(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero), a, round);
        Store(d + i, _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
    return i;
}

// Four 4444 words (in the low or high half of p) widened to 8888, each nibble times 17.
inline void Widen4444(__m128i p, __m128i& lo, __m128i& hi) {
    const __m128i nibble = _mm_set1_epi16(0x0F);
    auto times17 = [](__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 4), v); };
    const __m128i b = times17(_mm_and_si128(p, nibble));
    const __m128i g = times17(_mm_and_si128(_mm_srli_epi16(p, 4), nibble));
    const __m128i r = times17(_mm_and_si128(_mm_srli_epi16(p, 8), nibble));
    const __m128i a = times17(_mm_srli_epi16(p, 12));
    const __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
    const __m128i ar = _mm_or_si128(_mm_slli_epi16(a, 8), r);
    lo = _mm_unpacklo_epi16(gb, ar);
    hi = _mm_unpackhi_epi16(gb, ar);
}

// Two pixels in 16-bit lanes: tinted by the colour's bytes, (s × c + 128) >> 8, then blended over
// the destination by the tinted alpha, (256 d + a (t − d) + 128) >> 8; every true value fits 16
// bits, so wrapping 16-bit lanes give it exactly.
inline __m128i TintBlendHalf(__m128i s, __m128i d, __m128i color, __m128i round) {
    const __m128i t = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, color), round), 8);
    const __m128i a =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(d, 8), _mm_mullo_epi16(a, _mm_sub_epi16(t, d))), round),
        8);
}
inline __m128i TintBlend4(__m128i s, __m128i d, __m128i color, __m128i round) {
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(int(0xFF000000));
    const __m128i lo = TintBlendHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), color, round);
    const __m128i hi = TintBlendHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), color, round);
    return _mm_or_si128(_mm_packus_epi16(lo, hi), opaque);
}
inline __m128i ColorLanes(uint32 color) {
    return _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), _mm_setzero_si128());
}

// Modulate-alpha onto 8888 from 8888 pixels, and from 4444 pixels (the text path).
inline uint32 RunModulateAlpha8888(uint32* d, const uint32* s, uint32 len, uint32 color) {
    const __m128i c = ColorLanes(color), round = _mm_set1_epi16(0x80);
    uint32 i = 0;
    for (; i + 4 <= len; i += 4)
        Store(d + i, TintBlend4(Load(s + i), Load(d + i), c, round));
    return i;
}
inline uint32 RunModulateAlpha4444To8888(uint32* d, const uint16* s, uint32 len, uint32 color) {
    const __m128i c = ColorLanes(color), round = _mm_set1_epi16(0x80);
    uint32 i = 0;
    for (; i + 8 <= len; i += 8) {
        __m128i lo, hi;
        Widen4444(Load(s + i), lo, hi);
        Store(d + i, TintBlend4(lo, Load(d + i), c, round));
        Store(d + i + 4, TintBlend4(hi, Load(d + i + 4), c, round));
    }
    return i;
}

} // namespace nKernelDetail
#endif

// param: the constant-alpha weight, or the tint colour.
template <class Dst, class Src, eStepKind Kind>
inline uint32 RunKernel(typename Dst::Pixel* d, const typename Src::Pixel* s, uint32 len, uint32 param) {
#if defined(__SSE2__)
    if constexpr (Kind == kStepCopy && std::is_same_v<Dst, Format8888> && std::is_same_v<Src, Format565>)
        return nKernelDetail::Run565To8888(d, s, len);
    if constexpr (Kind == kStepCopy && std::is_same_v<Dst, Format565> &&
                  (std::is_same_v<Src, Format8888> || std::is_same_v<Src, Formatx888>))
        return nKernelDetail::Run8888To565(d, s, len);
    if constexpr (Kind == kStepConstantAlpha && std::is_same_v<Dst, Format8888> &&
                  (std::is_same_v<Src, Format8888> || std::is_same_v<Src, Formatx888>))
        return nKernelDetail::RunConstantAlpha8888(d, s, len, param);
    if constexpr (Kind == kStepModulateAlpha && std::is_same_v<Dst, Format8888> &&
                  std::is_same_v<Src, Format8888>)
        return nKernelDetail::RunModulateAlpha8888(d, s, len, param);
    if constexpr (Kind == kStepModulateAlpha && std::is_same_v<Dst, Format8888> &&
                  std::is_same_v<Src, Format4444>)
        return nKernelDetail::RunModulateAlpha4444To8888(d, s, len, param);
#endif
    return 0;
}

} // namespace nKWDrawSoftRender
