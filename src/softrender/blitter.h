// The blitter family: one template, cBlitter<Dst, Src, ColorKey>, whose instances carry the twelve
// span blit members (copy, constant alpha, modulate and modulate-alpha, each on the plain, stretched
// and tiled walks) and the whole-rectangle converter BltRect.
//
// Every member is the same frame: for each span, set up the walk once (all multiplications and
// divisions happen here), then run a per-pixel step over the span. The step is a small function
// object of the mode; the keyed instances add one comparison per pixel. The pixel loops are plain
// enough for the compiler to vectorise; a run may first go through a vector kernel of its own
// (blit_kernels.h) that produces the same bits.
//
// The caller keeps to the contract: spans inside the destination, every source pixel the walk visits
// inside the source. Two things that would crash rather than misdraw are refused here instead: an
// empty list draws nothing, and a tile of width or height 0 draws nothing.
#pragma once

#include <cstring>
#include <type_traits>

#include "softrender/blit_kernels.h"
#include "softrender/blt_info.h"
#include "softrender/rgb_format.h"

namespace nKWDrawSoftRender {

namespace nBlitDetail {

inline uint8* RowAddress(const cKWBufferSurfaceDesc& desc, uint32 row) {
    return desc.colorSurfaceBits + intptr_t(desc.colorSurfaceStride) * intptr_t(row);
}

// Per-pixel steps: new destination word from the old one and the source word.
template <class Dst, class Src> struct CopyStep {
    static constexpr bool kIsCopy = true;
    static constexpr eStepKind kKind = kStepCopy;
    uint32 Param() const { return 0; }
    explicit CopyStep(const cBltInfo&) {}
    typename Dst::Pixel operator()(uint32, uint32 s) const { return Convert<Dst, Src>(s); }
};

template <class Dst, class Src> struct ConstantAlphaStep {
    static constexpr bool kIsCopy = false;
    static constexpr eStepKind kKind = kStepConstantAlpha;
    uint32 Param() const { return weight; }
    uint32 weight = 0;
    explicit ConstantAlphaStep(const cBltInfo& info) {
        if constexpr (!std::is_same_v<Dst, FormatA8>)
            weight = info.color >> (32 - BlendBits<Dst>());
    }
    typename Dst::Pixel operator()(uint32 d, uint32 s) const {
        if constexpr (std::is_same_v<Dst, FormatA8>)
            return 0xFF;
        else
            return BlendOpaque<Dst>(d, Convert<Dst, Src>(s), weight);
    }
};

template <class Dst, class Src> struct ModulateStep {
    static constexpr bool kIsCopy = false;
    static constexpr eStepKind kKind = kStepModulate;
    uint32 Param() const { return color; }
    uint32 color;
    explicit ModulateStep(const cBltInfo& info) : color(info.color) {}
    typename Dst::Pixel operator()(uint32, uint32 s) const {
        return Convert<Dst, Format8888>(Tint(Convert<Format8888, Src>(s), color));
    }
};

template <class Dst, class Src> struct ModulateAlphaStep {
    static constexpr bool kIsCopy = false;
    static constexpr eStepKind kKind = kStepModulateAlpha;
    uint32 Param() const { return color; }
    uint32 color;
    explicit ModulateAlphaStep(const cBltInfo& info) : color(info.color) {}
    typename Dst::Pixel operator()(uint32 d, uint32 s) const {
        if constexpr (std::is_same_v<Dst, FormatA8>) {
            return 0xFF;
        } else {
            const uint32 t = Tint(Convert<Format8888, Src>(s), color);
            return BlendOpaque<Dst>(d, Convert<Dst, Format8888>(t), t >> (32 - BlendBits<Dst>()));
        }
    }
};

// One run of len pixels, source and destination both moving right by one pixel.
template <class Dst, class Src, bool Key, class Step>
inline void RunPixels(typename Dst::Pixel* d, const typename Src::Pixel* s, uint32 len, const Step& step,
                      uint32 key) {
    if constexpr (Step::kIsCopy && !Key && std::is_same_v<Dst, Src> && Dst::kFill == 0) {
        std::memmove(d, s, size_t(len) * Dst::kBytes);
    } else {
        uint32 i = 0;
        if constexpr (!Key)
            i = RunKernel<Dst, Src, Step::kKind>(d, s, len, step.Param());
        for (; i < len; ++i) {
            const uint32 sv = s[i];
            const uint32 dv = d[i];
            const typename Dst::Pixel out = step(dv, sv);
            if constexpr (Key)
                d[i] = (sv & Src::kColorMask) == key ? typename Dst::Pixel(dv) : out;
            else
                d[i] = out;
        }
    }
}

template <class Dst, class Src, bool Key, class Step>
void PlainWalk(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& dst,
               const cKWBufferSurfaceDesc& src, const cBltInfo& info) {
    const Step step(info);
    for (uint32 n = 0; n < count; ++n) {
        const uint32 begin = spans[2 * n], end = spans[2 * n + 1];
        const uint32 y = begin >> 16, x = begin & 0xFFFF;
        auto* d = reinterpret_cast<typename Dst::Pixel*>(RowAddress(dst, y) + x * Dst::kBytes);
        const auto* s = reinterpret_cast<const typename Src::Pixel*>(RowAddress(src, y) + x * Src::kBytes);
        RunPixels<Dst, Src, Key>(d, s, end - begin, step, info.colorKey);
    }
}

template <class Dst, class Src, bool Key, class Step>
void StretchWalk(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& dst,
                 const cKWBufferSurfaceDesc& src, const cBltInfo& info) {
    const Step step(info);
    const uint32 key = info.colorKey, stepX = info.stepX;
    for (uint32 n = 0; n < count; ++n) {
        const uint32 begin = spans[2 * n], end = spans[2 * n + 1];
        const uint32 y = begin >> 16, x = begin & 0xFFFF, len = end - begin;
        auto* d = reinterpret_cast<typename Dst::Pixel*>(RowAddress(dst, y) + x * Dst::kBytes);
        const auto* row = reinterpret_cast<const typename Src::Pixel*>(
            RowAddress(src, (info.startY + y * info.stepY) >> 16));
        uint32 sampleX = info.startX + x * stepX;
        for (uint32 i = 0; i < len; ++i, sampleX += stepX) {
            const uint32 sv = row[sampleX >> 16];
            if constexpr (Key) {
                if ((sv & Src::kColorMask) == key)
                    continue;
            }
            d[i] = step(d[i], sv);
        }
    }
}

template <class Dst, class Src, bool Key, class Step>
void TiledWalk(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& dst,
               const cKWBufferSurfaceDesc& src, const cBltInfo& info) {
    const uint32 width = src.width, height = src.height;
    if (width == 0 || height == 0)
        return;
    const Step step(info);
    for (uint32 n = 0; n < count; ++n) {
        const uint32 begin = spans[2 * n], end = spans[2 * n + 1];
        const uint32 y = begin >> 16, x = begin & 0xFFFF;
        uint32 len = end - begin;
        auto* d = reinterpret_cast<typename Dst::Pixel*>(RowAddress(dst, y) + x * Dst::kBytes);
        const auto* row =
            reinterpret_cast<const typename Src::Pixel*>(RowAddress(src, (y + info.startY) % height));
        uint32 column = (x + info.startX) % width;
        // Whole pieces of the tile row, each a plain run.
        while (len) {
            const uint32 piece = len < width - column ? len : width - column;
            RunPixels<Dst, Src, Key>(d, row + column, piece, step, info.colorKey);
            d += piece;
            len -= piece;
            column = 0;
        }
    }
}

} // namespace nBlitDetail

// Which instance serves the modes that do not blend by alpha (copy and modulate): for the 565
// destination a source with alpha lends them to the same pixels read without it, which changes no
// result (565 keeps no alpha, and a tint's colour does not depend on its alpha).
template <class Dst, class Src> struct tNonAlphaSource { using type = Src; };
template <> struct tNonAlphaSource<Format565, Format4444> { using type = Format444; };
template <> struct tNonAlphaSource<Format565, Format1555> { using type = Format555; };
template <> struct tNonAlphaSource<Format565, Format8888> { using type = Formatx888; };
template <> struct tNonAlphaSource<Format565, FormatA8> { using type = FormatNull; };

template <class Dst, class Src, bool ColorKey> struct cBlitter {
    using Pixel = typename Dst::Pixel;
    using Desc = cKWBufferSurfaceDesc;

    template <template <class, class> class Step>
    static constexpr auto Plain = &nBlitDetail::PlainWalk<Dst, Src, ColorKey, Step<Dst, Src>>;
    template <template <class, class> class Step>
    static constexpr auto Stretch = &nBlitDetail::StretchWalk<Dst, Src, ColorKey, Step<Dst, Src>>;
    template <template <class, class> class Step>
    static constexpr auto Tiled = &nBlitDetail::TiledWalk<Dst, Src, ColorKey, Step<Dst, Src>>;

    static void Blt(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Plain<nBlitDetail::CopyStep>(spans, count, dst, src, info);
    }
    static void BltConstantAlpha(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Plain<nBlitDetail::ConstantAlphaStep>(spans, count, dst, src, info);
    }
    static void BltModulate(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Plain<nBlitDetail::ModulateStep>(spans, count, dst, src, info);
    }
    static void BltModulateAlpha(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Plain<nBlitDetail::ModulateAlphaStep>(spans, count, dst, src, info);
    }
    static void BltStretch(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Stretch<nBlitDetail::CopyStep>(spans, count, dst, src, info);
    }
    static void BltStretchConstantAlpha(const uint32* spans, uint32 count, Desc dst, Desc src,
                                        cBltInfo info) {
        Stretch<nBlitDetail::ConstantAlphaStep>(spans, count, dst, src, info);
    }
    static void BltStretchModulate(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Stretch<nBlitDetail::ModulateStep>(spans, count, dst, src, info);
    }
    static void BltStretchModulateAlpha(const uint32* spans, uint32 count, Desc dst, Desc src,
                                        cBltInfo info) {
        Stretch<nBlitDetail::ModulateAlphaStep>(spans, count, dst, src, info);
    }
    static void BltTiled(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Tiled<nBlitDetail::CopyStep>(spans, count, dst, src, info);
    }
    static void BltTiledConstantAlpha(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Tiled<nBlitDetail::ConstantAlphaStep>(spans, count, dst, src, info);
    }
    static void BltTiledModulate(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Tiled<nBlitDetail::ModulateStep>(spans, count, dst, src, info);
    }
    static void BltTiledModulateAlpha(const uint32* spans, uint32 count, Desc dst, Desc src, cBltInfo info) {
        Tiled<nBlitDetail::ModulateAlphaStep>(spans, count, dst, src, info);
    }

    // Converts a width × height rectangle, rows advancing by each description's stride (a negative
    // stride walks upwards).
    static void BltRect(uint32 width, uint32 height, Desc dst, Desc src, cBltInfo info) {
        const nBlitDetail::CopyStep<Dst, Src> step(info);
        uint8* d = dst.colorSurfaceBits;
        const uint8* s = src.colorSurfaceBits;
        if constexpr (!ColorKey && std::is_same_v<Dst, Src> && Dst::kFill == 0) {
            // Rows that follow one another without a gap on both sides are one block: one move of
            // it, where a move a row (of 4 KB, say, on both sides at the same place in a page) is
            // several times slower with some C libraries and processors.
            const intptr_t rowBytes = intptr_t(width) * Dst::kBytes;
            if (height > 1 && intptr_t(dst.colorSurfaceStride) == rowBytes &&
                intptr_t(src.colorSurfaceStride) == rowBytes) {
                std::memmove(d, s, size_t(rowBytes) * height);
                return;
            }
        }
        for (uint32 row = 0; row < height; ++row) {
            nBlitDetail::RunPixels<Dst, Src, ColorKey>(reinterpret_cast<Pixel*>(d),
                                                       reinterpret_cast<const typename Src::Pixel*>(s), width,
                                                       step, info.colorKey);
            d += intptr_t(dst.colorSurfaceStride);
            s += intptr_t(src.colorSurfaceStride);
        }
    }

    // The twelve members in blit-mode order.
    static const tSpanBlitFn sRenderVtbl[kBltModeCount];
};

template <class Dst, class Src, bool ColorKey>
constexpr tSpanBlitFn cBlitter<Dst, Src, ColorKey>::sRenderVtbl[kBltModeCount] = {
    &cBlitter<Dst, typename tNonAlphaSource<Dst, Src>::type, ColorKey>::Blt,
    &cBlitter::BltConstantAlpha,
    &cBlitter<Dst, typename tNonAlphaSource<Dst, Src>::type, ColorKey>::BltModulate,
    &cBlitter::BltModulateAlpha,
    &cBlitter<Dst, typename tNonAlphaSource<Dst, Src>::type, ColorKey>::BltStretch,
    &cBlitter::BltStretchConstantAlpha,
    &cBlitter<Dst, typename tNonAlphaSource<Dst, Src>::type, ColorKey>::BltStretchModulate,
    &cBlitter::BltStretchModulateAlpha,
    &cBlitter<Dst, typename tNonAlphaSource<Dst, Src>::type, ColorKey>::BltTiled,
    &cBlitter::BltTiledConstantAlpha,
    &cBlitter<Dst, typename tNonAlphaSource<Dst, Src>::type, ColorKey>::BltTiledModulate,
    &cBlitter::BltTiledModulateAlpha,
};

} // namespace nKWDrawSoftRender
