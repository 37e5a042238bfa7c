#include "softrender/span_render.h"

#include <bit>
#include <cstring>

#include "softrender/blitter_set.h"
#include "util/text/jn_memset.h"

namespace nKWDrawSoftRender {

namespace {

template <class F> typename F::Pixel* SpanStart(const cKWBufferSurfaceDesc& target, uint32 begin) {
    return reinterpret_cast<typename F::Pixel*>(target.colorSurfaceBits +
                                                intptr_t(target.colorSurfaceStride) * intptr_t(begin >> 16) +
                                                (begin & 0xFFFF) * F::kBytes);
}

// The value of gradient channel i at (x, y), wrapping.
inline uint32 GradientAt(const cGradientInfo& g, uint32 i, uint32 x, uint32 y) {
    return uint32(g.start[i]) + uint32(g.deltaX[i]) * x + uint32(g.deltaY[i]) * y;
}
inline uint32 ArithShiftRight(uint32 v, uint32 n) {
    return uint32(int32(v) >> n);
}

// The gradient colour of one destination format, each channel kept pre-shifted in its own
// accumulator so that its destination field falls into place with one mask. Where the accumulator
// drops low bits (the blue of the 16-bit formats) its step drops them too, on every pixel.
template <class F> struct tGradientWalk;

template <> struct tGradientWalk<Format565> {
    uint32 b, g, r, db, dg, dr;
    tGradientWalk(const cGradientInfo& gi, uint32 x, uint32 y)
        : b(ArithShiftRight(GradientAt(gi, 0, x, y), 3)), g(GradientAt(gi, 1, x, y) * 8),
          r(GradientAt(gi, 2, x, y) << 8), db(ArithShiftRight(uint32(gi.deltaX[0]), 3)),
          dg(uint32(gi.deltaX[1]) * 8), dr(uint32(gi.deltaX[2]) << 8) {}
    uint32 Pixel() const { return ((r >> 16) & 0xF800) | ((g >> 16) & 0x07E0) | ((b >> 16) & 0x001F); }
    void Next() { b += db, g += dg, r += dr; }
};

template <> struct tGradientWalk<Format1555> {
    uint32 b, g, r, db, dg, dr;
    tGradientWalk(const cGradientInfo& gi, uint32 x, uint32 y)
        : b(ArithShiftRight(GradientAt(gi, 0, x, y), 3)), g(GradientAt(gi, 1, x, y) * 4),
          r(GradientAt(gi, 2, x, y) << 7), db(ArithShiftRight(uint32(gi.deltaX[0]), 3)),
          dg(uint32(gi.deltaX[1]) * 4), dr(uint32(gi.deltaX[2]) << 7) {}
    uint32 Pixel() const {
        return 0x8000 | ((r >> 16) & 0x7C00) | ((g >> 16) & 0x03E0) | ((b >> 16) & 0x001F);
    }
    void Next() { b += db, g += dg, r += dr; }
};

// Red carries the alpha nibble in its top bits, so a red that runs past 255 carries into it.
template <> struct tGradientWalk<Format4444> {
    uint32 b, g, r, db, dg, dr;
    tGradientWalk(const cGradientInfo& gi, uint32 x, uint32 y)
        : b(ArithShiftRight(GradientAt(gi, 0, x, y), 4)), g(GradientAt(gi, 1, x, y)),
          r((GradientAt(gi, 2, x, y) << 4) | 0xF0000000), db(ArithShiftRight(uint32(gi.deltaX[0]), 4)),
          dg(uint32(gi.deltaX[1])), dr(uint32(gi.deltaX[2]) << 4) {}
    uint32 Pixel() const { return ((r >> 16) & 0xFF00) | ((g >> 16) & 0x00F0) | ((b >> 16) & 0x000F); }
    void Next() { b += db, g += dg, r += dr; }
};

// Red carries the alpha byte above it, as in 4444.
template <> struct tGradientWalk<Format8888> {
    uint32 b, g, r, db, dg, dr;
    tGradientWalk(const cGradientInfo& gi, uint32 x, uint32 y)
        : b(GradientAt(gi, 0, x, y)), g(GradientAt(gi, 1, x, y)), r(GradientAt(gi, 2, x, y) | 0xFF000000),
          db(uint32(gi.deltaX[0])), dg(uint32(gi.deltaX[1])), dr(uint32(gi.deltaX[2])) {}
    uint32 Pixel() const { return (r & 0xFFFF0000) | ((g >> 8) & 0xFF00) | ((b >> 16) & 0xFF); }
    void Next() { b += db, g += dg, r += dr; }
};

// The blend factor of a gradient's alpha: 0..32 for the 5-bit formats, 0..16 for 4444, the integer
// part 0..255 for 8888.
template <class F> struct tGradientAlpha {
    static constexpr uint32 kScale = std::is_same_v<F, Format4444> ? 136 : 132;
    static constexpr uint32 kShift = std::is_same_v<F, Format4444> ? 27 : 26;
    uint32 a, da;
    tGradientAlpha(const cGradientInfo& gi, uint32 x, uint32 y)
        : a(GradientAt(gi, 3, x, y) * kScale), da(uint32(gi.deltaX[3]) * kScale) {}
    uint32 Factor() const { return a >> kShift; }
    void Next() { a += da; }
};
template <> struct tGradientAlpha<Format8888> {
    uint32 a, da;
    tGradientAlpha(const cGradientInfo& gi, uint32 x, uint32 y)
        : a(GradientAt(gi, 3, x, y)), da(uint32(gi.deltaX[3])) {}
    uint32 Factor() const { return a >> 16; }
    void Next() { a += da; }
};

// c blended over d by factor f of k bits (f = 2^k gives c exactly), channel by channel, rounded to
// nearest; the alpha field comes out all ones. Results of a factor past 2^k (a gradient's alpha
// beyond 255) stay inside their fields.
template <uint32 Mask> inline uint32 MixField(uint32 d, uint32 c, uint32 f, uint32 k) {
    constexpr uint32 shift = uint32(std::countr_zero(Mask));
    const int32 dv = int32((d & Mask) >> shift), cv = int32((c & Mask) >> shift);
    const uint32 mixed = uint32((dv << k) + int32(f) * (cv - dv) + (1 << (k - 1))) >> k;
    return (mixed << shift) & Mask;
}
template <class F> inline typename F::Pixel MixOpaque(uint32 d, uint32 c, uint32 f, uint32 k) {
    return typename F::Pixel(MixField<F::kRMask>(d, c, f, k) | MixField<F::kGMask>(d, c, f, k) |
                             MixField<F::kBMask>(d, c, f, k) | F::kAMask);
}

// RenderAlpha's factor and precision for the alpha byte a.
template <class F> constexpr uint32 AlphaPrecision() {
    return std::is_same_v<F, Format8888> ? 8 : std::is_same_v<F, Format4444> ? 4 : 5;
}
template <class F> constexpr uint32 AlphaFactor(uint32 a) {
    if constexpr (std::is_same_v<F, Format8888>)
        return a + (a >> 7);
    else if constexpr (std::is_same_v<F, Format4444>)
        return ((a >> 3) + 1) >> 1;
    else
        return (a * 0x818180) >> 26;
}

template <class F>
void Solid(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target, uint32 color) {
    for (uint32 n = 0; n < count; ++n) {
        const uint32 begin = spans[2 * n], len = spans[2 * n + 1] - begin;
        auto* d = SpanStart<F>(target, begin);
        if constexpr (F::kBytes == 1)
            std::memset(d, int(color & 0xFF), len);
        else if constexpr (F::kBytes == 2)
            memset16(d, uint16(color), len);
        else
            memset32(d, color, len);
    }
}

template <class F>
void Gradient(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,
              const cGradientInfo& gi) {
    for (uint32 n = 0; n < count; ++n) {
        const uint32 begin = spans[2 * n], len = spans[2 * n + 1] - begin;
        auto* d = SpanStart<F>(target, begin);
        if constexpr (std::is_same_v<F, FormatA8>) {
            uint32 a = GradientAt(gi, 3, begin & 0xFFFF, begin >> 16);
            const uint32 da = uint32(gi.deltaX[3]);
            for (uint32 i = 0; i < len; ++i, a += da)
                d[i] = uint8(a >> 16);
        } else {
            tGradientWalk<F> walk(gi, begin & 0xFFFF, begin >> 16);
            for (uint32 i = 0; i < len; ++i, walk.Next())
                d[i] = typename F::Pixel(walk.Pixel());
        }
    }
}

template <class F>
void Alpha(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target, uint32 color, uint32 argb) {
    const uint32 f = AlphaFactor<F>(argb >> 24);
    for (uint32 n = 0; n < count; ++n) {
        const uint32 begin = spans[2 * n], len = spans[2 * n + 1] - begin;
        auto* d = SpanStart<F>(target, begin);
        for (uint32 i = 0; i < len; ++i)
            d[i] = MixOpaque<F>(d[i], color, f, AlphaPrecision<F>());
    }
}

template <class F>
void AlphaGradient(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,
                   const cGradientInfo& gi) {
    for (uint32 n = 0; n < count; ++n) {
        const uint32 begin = spans[2 * n], len = spans[2 * n + 1] - begin;
        const uint32 x = begin & 0xFFFF, y = begin >> 16;
        auto* d = SpanStart<F>(target, begin);
        tGradientWalk<F> colour(gi, x, y);
        tGradientAlpha<F> alpha(gi, x, y);
        for (uint32 i = 0; i < len; ++i, colour.Next(), alpha.Next())
            d[i] = MixOpaque<F>(d[i], colour.Pixel(), alpha.Factor(), AlphaPrecision<F>());
    }
}

} // namespace

#define VD_SPAN_RENDER_BODY(Name, F)                                                                         \
    void Name::RenderSolid(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,            \
                           uint32 nativeColor) {                                                             \
        Solid<F>(spans, count, target, nativeColor);                                                         \
    }                                                                                                        \
    void Name::RenderGradient(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,         \
                              const cGradientInfo& gradient) {                                               \
        Gradient<F>(spans, count, target, gradient);                                                         \
    }                                                                                                        \
    void Name::RenderBlt(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,              \
                         const cKWBufferSurfaceDesc& source, const cBltInfo& info, uint32 mode) {            \
        BlitterFor<F>(info, mode)(spans, count, target, source, info);                                       \
    }

#define VD_SPAN_RENDER_BLENDS(Name, F)                                                                       \
    void Name::RenderAlpha(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,            \
                           uint32 nativeColor, uint32 argbColor) {                                           \
        Alpha<F>(spans, count, target, nativeColor, argbColor);                                              \
    }                                                                                                        \
    void Name::RenderAlphaGradient(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,    \
                                   const cGradientInfo& gradient) {                                          \
        AlphaGradient<F>(spans, count, target, gradient);                                                    \
    }

VD_SPAN_RENDER_BODY(cSpanRender8, FormatA8)
VD_SPAN_RENDER_BODY(cSpanRender565, Format565)
VD_SPAN_RENDER_BLENDS(cSpanRender565, Format565)
VD_SPAN_RENDER_BODY(cSpanRender1555, Format1555)
VD_SPAN_RENDER_BLENDS(cSpanRender1555, Format1555)
VD_SPAN_RENDER_BODY(cSpanRender4444, Format4444)
VD_SPAN_RENDER_BLENDS(cSpanRender4444, Format4444)
VD_SPAN_RENDER_BODY(cSpanRender8888, Format8888)
VD_SPAN_RENDER_BLENDS(cSpanRender8888, Format8888)

#undef VD_SPAN_RENDER_BODY
#undef VD_SPAN_RENDER_BLENDS

// An alpha-only target has nothing to blend: an alpha fill is a solid fill of the native byte, and
// an alpha gradient is the gradient itself.
void cSpanRender8::RenderAlpha(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,
                               uint32 nativeColor, uint32) {
    RenderSolid(spans, count, target, nativeColor);
}
void cSpanRender8::RenderAlphaGradient(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,
                                       const cGradientInfo& gradient) {
    RenderGradient(spans, count, target, gradient);
}

cISpanRender* NewSpanRenderForColorType(cKWBufferColorType::eColorType type) {
    switch (type) {
    case cKWBufferColorType::kColorType8Bit:
        return new cSpanRender8;
    case cKWBufferColorType::kColorTypeRGB555:
    case cKWBufferColorType::kColorTypeARGB1555:
        return new cSpanRender1555;
    case cKWBufferColorType::kColorTypeRGB565:
        return new cSpanRender565;
    case cKWBufferColorType::kColorTypeARGB4444:
        return new cSpanRender4444;
    case cKWBufferColorType::kColorTypeXRGB8888:
    case cKWBufferColorType::kColorTypeARGB8888:
        return new cSpanRender8888;
    default:
        return nullptr;
    }
}

} // namespace nKWDrawSoftRender
