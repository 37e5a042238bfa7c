// Span renderers: the software draw engine's one back end per target format. Each writes a span
// list into a locked surface: a solid fill, a colour gradient, a fill blended by an alpha, a
// gradient blended by its own alpha, or an image blit passed on to the blitter family. The
// renderers hold no state; an object is its dispatch pointer alone.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "softrender/blt_info.h"

namespace nKWDrawSoftRender {

// A gradient: per channel (0 blue, 1 green, 2 red, 3 alpha) a 16.16 fixed-point value whose integer
// part 0..255 is the intensity; at pixel (x, y) it is start + deltaX × x + deltaY × y, in wrapping
// 32-bit arithmetic and not clamped.
struct cGradientInfo {
    int32 start[4] = {};
    int32 deltaX[4] = {};
    int32 deltaY[4] = {};
};

class cISpanRender {
public:
    virtual ~cISpanRender() = default;
    // Fills the spans with the target's native pixel word.
    virtual void RenderSolid(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,
                             uint32 nativeColor) = 0;
    virtual void RenderGradient(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,
                                const cGradientInfo& gradient) = 0;
    // Blends the native colour over the spans by the alpha byte of argbColor (0xAARRGGBB); the
    // pixels written come out opaque.
    virtual void RenderAlpha(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,
                             uint32 nativeColor, uint32 argbColor) = 0;
    virtual void RenderAlphaGradient(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,
                                     const cGradientInfo& gradient) = 0;
    // Blits through the blitter of info.srcFormat, info.hasColorKey and mode (0..11).
    virtual void RenderBlt(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,
                           const cKWBufferSurfaceDesc& source, const cBltInfo& info, uint32 mode) = 0;
};

#define VD_SPAN_RENDER_CLASS(Name)                                                                           \
    class Name final : public cISpanRender {                                                                 \
    public:                                                                                                  \
        void RenderSolid(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,              \
                         uint32 nativeColor) override;                                                       \
        void RenderGradient(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,           \
                            const cGradientInfo& gradient) override;                                         \
        void RenderAlpha(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,              \
                         uint32 nativeColor, uint32 argbColor) override;                                     \
        void RenderAlphaGradient(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,      \
                                 const cGradientInfo& gradient) override;                                    \
        void RenderBlt(const uint32* spans, uint32 count, const cKWBufferSurfaceDesc& target,                \
                       const cKWBufferSurfaceDesc& source, const cBltInfo& info, uint32 mode) override;      \
    }

// 8-bit targets, drawn as alpha only.
VD_SPAN_RENDER_CLASS(cSpanRender8);
VD_SPAN_RENDER_CLASS(cSpanRender565);
// ARGB1555 and RGB555 targets (an RGB555 pixel gets the alpha bit the 1555 rules write).
VD_SPAN_RENDER_CLASS(cSpanRender1555);
VD_SPAN_RENDER_CLASS(cSpanRender4444);
// ARGB8888 and RGB888 targets (an RGB888 pixel gets the alpha byte in its top byte).
VD_SPAN_RENDER_CLASS(cSpanRender8888);

#undef VD_SPAN_RENDER_CLASS

// A new renderer for a target of this colour type, or null for a type that has none (0, 1, 3,
// above 9).
cISpanRender* NewSpanRenderForColorType(cKWBufferColorType::eColorType type);

} // namespace nKWDrawSoftRender
