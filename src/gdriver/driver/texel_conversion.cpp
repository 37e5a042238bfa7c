#include "gdriver/driver/texel_conversion.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx2d/texture/dxt_block_decoder.h"
#include "gfx2d/texture/dxt_row_decoder.h"
#include "gfx2d/texture/korgl_texture_format.h"
#include "util/system/threads/jn_parallel_jobs.h"

// The converters' building blocks, named so that they meet nothing else of the library in a unit.
namespace nKGLDX7::nTexelDetail {

inline uint32 Load32(const uint8* p) {
    uint32 w;
    std::memcpy(&w, p, 4);
    return w;
}
inline uint32 Load16(const uint8* p) {
    uint16 h;
    std::memcpy(&h, p, 2);
    return h;
}
inline void Store32(uint8* p, uint32 w) {
    std::memcpy(p, &w, 4);
}
inline void Store16(uint8* p, uint32 h) {
    const uint16 v = uint16(h);
    std::memcpy(p, &v, 2);
}

inline uint32 Widen4(uint32 x) {
    return x * 17;
}
inline uint32 Widen5(uint32 x) {
    return (x << 3) | (x >> 2);
}
inline uint32 Widen6(uint32 x) {
    return (x << 2) | (x >> 4);
}
inline uint32 Pack(uint32 a, uint32 r, uint32 g, uint32 b) {
    return a << 24 | r << 16 | g << 8 | b;
}

constexpr uint32 SourceBytes(uint32 s) {
    return s <= kSource8888ABGR ? 4 : s <= kSource888BGR ? 3 : 2;
}
constexpr uint32 DestBytes(uint32 d) {
    return d == kDestRGB8 ? 3 : d <= kDestXRGB8 ? 4 : 2;
}

// One source texel as the word 0xAARRGGBB, its channels widened to 8 bits.
template <uint32 S>
inline uint32 Decode(const uint8* p) {
    if constexpr (S == kSource8888ARGB) {
        return Load32(p);
    } else if constexpr (S == kSource8888ABGR) {
        const uint32 w = Load32(p);
        return (w & 0xff00ff00u) | ((w >> 16) & 0xff) | ((w & 0xff) << 16);
    } else if constexpr (S == kSource888RGB) {
        return Pack(255, p[2], p[1], p[0]);
    } else if constexpr (S == kSource888BGR) {
        return Pack(255, p[0], p[1], p[2]);
    } else {
        const uint32 w = Load16(p);
        if constexpr (S == kSource4444ARGB)
            return Pack(Widen4(w >> 12), Widen4((w >> 8) & 15), Widen4((w >> 4) & 15), Widen4(w & 15));
        else if constexpr (S == kSource4444ABGR)
            return Pack(Widen4(w >> 12), Widen4(w & 15), Widen4((w >> 4) & 15), Widen4((w >> 8) & 15));
        else if constexpr (S == kSource1555ARGB)
            return Pack((w >> 15) * 255, Widen5((w >> 10) & 31), Widen5((w >> 5) & 31), Widen5(w & 31));
        else if constexpr (S == kSource1555ABGR)
            return Pack((w >> 15) * 255, Widen5(w & 31), Widen5((w >> 5) & 31), Widen5((w >> 10) & 31));
        else if constexpr (S == kSource565RGB)
            return Pack(255, Widen5(w >> 11), Widen6((w >> 5) & 63), Widen5(w & 31));
        else
            return Pack(255, Widen5(w & 31), Widen6((w >> 5) & 63), Widen5(w >> 11));
    }
}

// One destination texel from the word 0xAARRGGBB, each channel keeping its top bits.
template <uint32 D>
inline void Encode(uint32 w, uint8* p) {
    if constexpr (D == kDestRGB8) {
        p[0] = uint8(w);
        p[1] = uint8(w >> 8);
        p[2] = uint8(w >> 16);
    } else if constexpr (D == kDestARGB8 || D == kDestXRGB8) {
        Store32(p, w);
    } else if constexpr (D == kDestRGB565) {
        Store16(p, ((w >> 8) & 0xf800) | ((w >> 5) & 0x07e0) | ((w >> 3) & 0x001f));
    } else if constexpr (D == kDestXRGB1555 || D == kDestARGB1555) {
        Store16(p, ((w >> 16) & 0x8000) | ((w >> 9) & 0x7c00) | ((w >> 6) & 0x03e0) | ((w >> 3) & 0x001f));
    } else {
        Store16(p, ((w >> 16) & 0xf000) | ((w >> 12) & 0x0f00) | ((w >> 8) & 0x00f0) | ((w >> 4) & 0x000f));
    }
}

// The leading texels of a row converted many at a time; answers how many it converted (the rest
// go one by one). Sixteen-bit sources into 32-bit texels eight at a time with SSE2, and 24-bit
// sources four at a time from three words.
template <uint32 S, uint32 D>
inline int32 ConvertRowFast(const uint8* __restrict in, uint8* __restrict out, int32 width) {
    if constexpr (D != kDestARGB8) {
        return 0;
    } else if constexpr (S == kSource888RGB || S == kSource888BGR) {
        int32 i = 0;
        for (; i + 4 <= width; i += 4) {
            const uint32 w0 = Load32(in + size_t(i) * 3), w1 = Load32(in + size_t(i) * 3 + 4),
                         w2 = Load32(in + size_t(i) * 3 + 8);
            uint32 t[4] = {w0 & 0xffffff, (w0 >> 24) | ((w1 & 0xffff) << 8), (w1 >> 16) | ((w2 & 0xff) << 16),
                           w2 >> 8};
            // Stored a word at a time: four words written into an array and read back as one
            // 16-byte block wait on the store buffer, which took most of the conversion's time.
            for (uint32 k = 0; k < 4; ++k) {
                uint32 v = t[k];
                if constexpr (S == kSource888BGR)
                    v = ((v & 0xff) << 16) | (v & 0xff00) | (v >> 16);
                Store32(out + (size_t(i) + k) * 4, v | 0xff000000u);
            }
        }
        return i;
    }
#if defined(__SSE2__)
    else if constexpr (SourceBytes(S) == 2) {
        const __m128i m4 = _mm_set1_epi16(15), m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63);
        const __m128i byte = _mm_set1_epi16(0xff);
        int32 i = 0;
        for (; i + 8 <= width; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(i) * 2));
            __m128i a, r, g, b;
            auto widen5 = [](__m128i x) { return _mm_or_si128(_mm_slli_epi16(x, 3), _mm_srli_epi16(x, 2)); };
            auto widen4 = [](__m128i x) { return _mm_or_si128(_mm_slli_epi16(x, 4), x); };
            if constexpr (S == kSource565RGB || S == kSource565BGR) {
                a = byte;
                const __m128i hi = widen5(_mm_srli_epi16(v, 11));
                const __m128i g6 = _mm_and_si128(_mm_srli_epi16(v, 5), m6);
                g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
                const __m128i lo = widen5(_mm_and_si128(v, m5));
                r = S == kSource565RGB ? hi : lo;
                b = S == kSource565RGB ? lo : hi;
            } else if constexpr (S == kSource1555ARGB || S == kSource1555ABGR) {
                a = _mm_and_si128(_mm_srai_epi16(v, 15), byte);
                const __m128i hi = widen5(_mm_and_si128(_mm_srli_epi16(v, 10), m5));
                g = widen5(_mm_and_si128(_mm_srli_epi16(v, 5), m5));
                const __m128i lo = widen5(_mm_and_si128(v, m5));
                r = S == kSource1555ARGB ? hi : lo;
                b = S == kSource1555ARGB ? lo : hi;
            } else {
                a = widen4(_mm_srli_epi16(v, 12));
                const __m128i hi = widen4(_mm_and_si128(_mm_srli_epi16(v, 8), m4));
                g = widen4(_mm_and_si128(_mm_srli_epi16(v, 4), m4));
                const __m128i lo = widen4(_mm_and_si128(v, m4));
                r = S == kSource4444ARGB ? hi : lo;
                b = S == kSource4444ARGB ? lo : hi;
            }
            // Bytes B, G in the low half of each 32-bit texel, R, A in the high half: 0xAARRGGBB.
            const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
            const __m128i ra = _mm_or_si128(r, _mm_slli_epi16(a, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 4), _mm_unpacklo_epi16(bg, ra));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 4 + 16), _mm_unpackhi_epi16(bg, ra));
        }
        return i;
    }
#endif
    else {
        return 0;
    }
}

template <uint32 S, uint32 D>
void Convert(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
             int32 height) {
    if (width <= 0 || height <= 0)
        return;
    for (int32 row = height - 1; row >= 0; --row) {
        const uint8* __restrict in = static_cast<const uint8*>(source) + ptrdiff_t(row) * sourcePitch;
        uint8* __restrict out = static_cast<uint8*>(dest) + ptrdiff_t(row) * destPitch;
        for (int32 i = ConvertRowFast<S, D>(in, out, width); i < width; ++i)
            Encode<D>(Decode<S>(in + size_t(i) * SourceBytes(S)), out + size_t(i) * DestBytes(D));
    }
}

template <uint32 N>
void CopyRows(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
              int32 height) {
    if (width <= 0 || height <= 0)
        return;
    // Rows without a gap on either side are one block, copied at once: a copy a row (of 4 KB, say,
    // at the same place in a page on both sides) is several times slower with some C libraries
    // and processors.
    const ptrdiff_t rowBytes = ptrdiff_t(width) * N;
    if (destPitch == rowBytes && sourcePitch == rowBytes) {
        std::memcpy(dest, source, size_t(rowBytes) * size_t(height));
        return;
    }
    for (int32 row = 0; row < height; ++row)
        std::memcpy(static_cast<uint8*>(dest) + ptrdiff_t(row) * destPitch,
                    static_cast<const uint8*>(source) + ptrdiff_t(row) * sourcePitch, size_t(width) * N);
}

// ---- DXT blocks into uncompressed texels ----

// The decoder of whole rows of whole blocks of a pair, where it has one. A pair without one gets
// a null of its own type, so callers tell the two apart by type (not every compiler takes a
// function's address compared with null as a constant).
template <uint32 S, uint32 D>
constexpr auto WholeBlockDecoder() {
    if constexpr (S == kSourceDXT1 && D == kDestARGB8)
        return &nJNKorGL::ConvertTextureDXT1ToARGB8888;
    else if constexpr (S == kSourceDXT1 && D == kDestARGB1555)
        return &nJNKorGL::ConvertTextureDXT1ToARGB1555;
    else if constexpr (S == kSourceDXT1 && D == kDestARGB4444)
        return &nJNKorGL::ConvertTextureDXT1ToARGB4444;
    else if constexpr (S == kSourceDXT3 && D == kDestARGB8)
        return &nJNKorGL::ConvertTextureDXT3ToARGB8888;
    else if constexpr (S == kSourceDXT3 && D == kDestARGB1555)
        return &nJNKorGL::ConvertTextureDXT3ToARGB1555;
    else if constexpr (S == kSourceDXT3 && D == kDestARGB4444)
        return &nJNKorGL::ConvertTextureDXT3ToARGB4444;
    else
        return nullptr;
}

// One block into 16 native words; DXT1 and DXT5 through the decoder's fast road, which gives the
// same pixels as its plain one.
template <uint32 S>
void DecodeBlock(const uint8* block, uint32 pixels[16]) {
    uint8* out = reinterpret_cast<uint8*>(pixels);
    if constexpr (S == kSourceDXT1)
        DxtDecodeDxt1BlockToWords(block, out, 16);
    else if constexpr (S == kSourceDXT3)
        DxtDecodeDxt3Block(block, 0, out, 16);
    else
        DxtDecodeDxt5BlockToWords(block, out, 16);
}

// Block rows [firstRow, endRow) of a DXT rectangle `across` blocks wide. D is one of kDestARGB8,
// kDestARGB1555, kDestARGB4444; the X forms share them.
template <uint32 S, uint32 D>
void DecodeDxtBlockRows(uint8* dest, const uint8* blocks, int32 destPitch, uint32 width, uint32 height,
                        uint32 firstRow, uint32 endRow) {
    const uint32 across = (width + 3) / 4;
    constexpr uint32 blockBytes = S == kSourceDXT1 ? 8 : 16;
    constexpr auto whole = WholeBlockDecoder<S, D>();
    if constexpr (!std::is_null_pointer_v<decltype(whole)>) {
        if (width % 4 == 0 && height % 4 == 0) {
            whole(dest + ptrdiff_t(firstRow) * 4 * destPitch, destPitch, blocks + size_t(firstRow) * across * blockBytes,
                  across, endRow - firstRow, across);
            return;
        }
    }
    for (uint32 by = firstRow; by < endRow; ++by) {
        const uint32 rows = std::min<uint32>(4, height - by * 4);
        for (uint32 bx = 0; bx < across; ++bx) {
            if constexpr (D == kDestARGB8) {
                // A whole block decodes straight into the destination's rows.
                if (rows == 4 && width - bx * 4 >= 4) {
                    uint8* out = dest + ptrdiff_t(by * 4) * destPitch + size_t(bx) * 16;
                    const uint8* block = blocks + (size_t(by) * across + bx) * blockBytes;
                    if constexpr (S == kSourceDXT1)
                        DxtDecodeDxt1BlockToWords(block, out, destPitch);
                    else if constexpr (S == kSourceDXT3)
                        DxtDecodeDxt3Block(block, 0, out, destPitch);
                    else
                        DxtDecodeDxt5BlockToWords(block, out, destPitch);
                    continue;
                }
            }
            uint32 pixels[16];
            DecodeBlock<S>(blocks + (size_t(by) * across + bx) * blockBytes, pixels);
            const uint32 columns = std::min<uint32>(4, width - bx * 4);
            if (rows == 4 && columns == 4) {
                // A whole block: loops of a known length, which the compiler unrolls.
                for (uint32 y = 0; y < 4; ++y) {
                    uint8* out = dest + ptrdiff_t(by * 4 + y) * destPitch + size_t(bx) * 4 * DestBytes(D);
                    for (uint32 x = 0; x < 4; ++x)
                        Encode<D>(pixels[y * 4 + x], out + size_t(x) * DestBytes(D));
                }
                continue;
            }
            for (uint32 y = 0; y < rows; ++y) {
                uint8* out = dest + ptrdiff_t(by * 4 + y) * destPitch + size_t(bx) * 4 * DestBytes(D);
                for (uint32 x = 0; x < columns; ++x)
                    Encode<D>(pixels[y * 4 + x], out + size_t(x) * DestBytes(D));
            }
        }
    }
}

template <uint32 S, uint32 D>
void ConvertDxt(void* dest, const void* source, int32 destPitch, ptrdiff_t, int32 width, int32 height) {
    if (width <= 0 || height <= 0)
        return;
    auto* out = static_cast<uint8*>(dest);
    const auto* blocks = static_cast<const uint8*>(source);
    const uint32 across = (uint32(width) + 3) / 4;
    const uint32 down = (uint32(height) + 3) / 4;
    const DxtBands bands = SplitIntoDxtBands(across, down);
    if (bands.count <= 1) {
        DecodeDxtBlockRows<S, D>(out, blocks, destPitch, uint32(width), uint32(height), 0, down);
        return;
    }
    JNRunJobs(bands.count, kDxtDecodeThreads, [&](uint32 band) {
        const uint32 first = band * bands.rows;
        DecodeDxtBlockRows<S, D>(out, blocks, destPitch, uint32(width), uint32(height), first,
                                 std::min(down, first + bands.rows));
    });
}

// The row of the table for one uncompressed source. Same-layout pairs are plain copies.
template <uint32 S>
tTexelConverter FromSource(uint32 dest) {
    switch (dest) {
    case kDestRGB8:
        if constexpr (S == kSource888RGB)
            return &nsTexelOp::Copy_3UB;
        return &Convert<S, kDestRGB8>;
    case kDestARGB8:
    case kDestXRGB8:
        if constexpr (S == kSource8888ARGB)
            return &nsTexelOp::Copy_4UB;
        return &Convert<S, kDestARGB8>;
    case kDestRGB565:
        if constexpr (S == kSource565RGB)
            return &nsTexelOp::Copy_2UB;
        return &Convert<S, kDestRGB565>;
    case kDestXRGB1555:
    case kDestARGB1555:
        if constexpr (S == kSource1555ARGB)
            return &nsTexelOp::Copy_2UB;
        return &Convert<S, kDestARGB1555>;
    case kDestARGB4444:
        if constexpr (S == kSource4444ARGB)
            return &nsTexelOp::Copy_2UB;
        return &Convert<S, kDestARGB4444>;
    default: return nullptr;
    }
}

template <uint32 S>
tTexelConverter FromDxt(uint32 dest) {
    switch (dest) {
    case kDestARGB8:
    case kDestXRGB8: return &ConvertDxt<S, kDestARGB8>;
    case kDestXRGB1555:
    case kDestARGB1555: return &ConvertDxt<S, kDestARGB1555>;
    case kDestARGB4444: return &ConvertDxt<S, kDestARGB4444>;
    default: return nullptr;
    }
}

} // namespace nKGLDX7::nTexelDetail

namespace nsTexelOp {

using nKGLDX7::nTexelDetail::CopyRows;

void Copy_1UB(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
              int32 height) {
    CopyRows<1>(dest, source, destPitch, sourcePitch, width, height);
}
void Copy_2UB(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
              int32 height) {
    CopyRows<2>(dest, source, destPitch, sourcePitch, width, height);
}
void Copy_3UB(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
              int32 height) {
    CopyRows<3>(dest, source, destPitch, sourcePitch, width, height);
}
void Copy_4UB(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
              int32 height) {
    CopyRows<4>(dest, source, destPitch, sourcePitch, width, height);
}

} // namespace nsTexelOp

namespace nKGLDX7 {

using nTexelDetail::FromDxt;
using nTexelDetail::FromSource;

DxtBands SplitIntoDxtBands(uint32 across, uint32 down) {
    if (across == 0 || down == 0)
        return {};
    const uint32 rows = std::max<uint32>(1, (kDxtBandBlocks + across - 1) / across);
    return {(down + rows - 1) / rows, rows};
}

bool TranslateGDFormatToSourceFormat(eGDTextureFormat format, eGDType type, eSupportedSourceFormat* out) {
    eSupportedSourceFormat s;
    if (type == kGDTypeByte || type == kGDTypeUnsignedByte) {
        switch (format) {
        case kGDTexFormatRGB: s = kSource888BGR; break;
        case kGDTexFormatRGBA: s = kSource8888ABGR; break;
        case kGDTexFormatBGR: s = kSource888RGB; break;
        case kGDTexFormatBGRA: s = kSource8888ARGB; break;
        case kGDTexFormatDXT1:
        case kGDTexFormatDXT1A: s = kSourceDXT1; break;
        case kGDTexFormatDXT3: s = kSourceDXT3; break;
        case kGDTexFormatDXT5: s = kSourceDXT5; break;
        default: return false;
        }
    } else if (type == kGDTypeUnsignedShort1555Rev && (format == kGDTexFormatRGBA || format == kGDTexFormatBGRA)) {
        s = format == kGDTexFormatRGBA ? kSource1555ABGR : kSource1555ARGB;
    } else if (type == kGDTypeUnsignedShort4444Rev && (format == kGDTexFormatRGBA || format == kGDTexFormatBGRA)) {
        s = format == kGDTexFormatRGBA ? kSource4444ABGR : kSource4444ARGB;
    } else if (type == kGDTypeUnsignedShort565Rev && (format == kGDTexFormatRGB || format == kGDTexFormatBGR)) {
        s = format == kGDTexFormatRGB ? kSource565BGR : kSource565RGB;
    } else {
        return false;
    }
    if (out)
        *out = s;
    return true;
}

uint32 GetSourceFormatNumBits(uint32 source) {
    static constexpr uint32 kBits[kSourceFormatCount] = {32, 32, 24, 24, 16, 16, 16, 16, 16, 16, 4, 0, 8, 0, 8};
    return source < kSourceFormatCount ? kBits[source] : 0;
}

uint32 GetSourceBlockBytes(uint32 source) {
    return source == kSourceDXT1 ? 8 : IsCompressedSource(source) ? 16 : 0;
}

tTexelConverter Init_FindTextureConverter(uint32 source, uint32 dest) {
    switch (source) {
    case kSource8888ARGB: return FromSource<kSource8888ARGB>(dest);
    case kSource8888ABGR: return FromSource<kSource8888ABGR>(dest);
    case kSource888RGB: return FromSource<kSource888RGB>(dest);
    case kSource888BGR: return FromSource<kSource888BGR>(dest);
    case kSource4444ARGB: return FromSource<kSource4444ARGB>(dest);
    case kSource4444ABGR: return FromSource<kSource4444ABGR>(dest);
    case kSource1555ARGB: return FromSource<kSource1555ARGB>(dest);
    case kSource1555ABGR: return FromSource<kSource1555ABGR>(dest);
    case kSource565RGB: return FromSource<kSource565RGB>(dest);
    case kSource565BGR: return FromSource<kSource565BGR>(dest);
    // Blocks are copied only into a surface of the same block layout: DXT1 alone, DXT2 and DXT3
    // (explicit alpha), DXT4 and DXT5 (interpolated alpha). Premultiplied DXT2 and DXT4 cannot be
    // decoded into plain texels.
    case kSourceDXT1: return dest == kDestDXT1 ? &nsTexelOp::Copy_1UB : FromDxt<kSourceDXT1>(dest);
    case kSourceDXT2: return dest == kDestDXT2 || dest == kDestDXT3 ? &nsTexelOp::Copy_1UB : nullptr;
    case kSourceDXT3:
        return dest == kDestDXT2 || dest == kDestDXT3 ? &nsTexelOp::Copy_1UB : FromDxt<kSourceDXT3>(dest);
    case kSourceDXT4: return dest == kDestDXT4 || dest == kDestDXT5 ? &nsTexelOp::Copy_1UB : nullptr;
    case kSourceDXT5:
        return dest == kDestDXT4 || dest == kDestDXT5 ? &nsTexelOp::Copy_1UB : FromDxt<kSourceDXT5>(dest);
    default: return nullptr;
    }
}

} // namespace nKGLDX7
