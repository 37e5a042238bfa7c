#include "ui/fonts/kw_buffer_font_renderer.h"

#include <algorithm>

#include "gfx2d/interfaces/kw_buffer_interface.h"

uint8 cKWBufferFontRenderer::fontBlendTable5Bit[32 * 32 * 32];
bool cKWBufferFontRenderer::mbAlphaInitialized = false;

namespace {

// The blend of two 5-bit (or 4-bit) channel values at weight a / 32.
inline uint32 Blend5(uint32 text, uint32 target, uint32 a) {
    return cKWBufferFontRenderer::fontBlendTable5Bit[text * 1024 + target * 32 + a];
}

// Every channel of a 32-bit pixel: (text x c + pixel x (256 - c) + 128) / 256, two channels a
// multiplication.
inline uint32 Blend32(uint32 text, uint32 pixel, uint32 c) {
    constexpr uint32 M = 0x00FF00FF;
    const uint32 rb = (((text & M) * c + (pixel & M) * (256 - c) + 0x00800080) >> 8) & M;
    const uint32 ag = (((text >> 8) & M) * c + ((pixel >> 8) & M) * (256 - c) + 0x00800080) & ~M;
    return rb | ag;
}

inline uint32 Load24(const uint8* p) {
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16;
}

inline void Store24(uint8* p, uint32 v) {
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
    p[2] = uint8(v >> 16);
}

inline uint16 Blend16(uint32 type, uint32 text, uint32 pixel, uint32 a) {
    switch (type) {
    case cKWBufferColorType::kColorTypeRGB555:
    case cKWBufferColorType::kColorTypeARGB1555: {
        // The top bit is the target's own (unused in 555, its alpha in 1555).
        const uint32 r = Blend5((text >> 10) & 31, (pixel >> 10) & 31, a);
        const uint32 g = Blend5((text >> 5) & 31, (pixel >> 5) & 31, a);
        const uint32 b = Blend5(text & 31, pixel & 31, a);
        return uint16((pixel & 0x8000) | r << 10 | g << 5 | b);
    }
    case cKWBufferColorType::kColorTypeRGB565: {
        const uint32 r = Blend5((text >> 11) & 31, (pixel >> 11) & 31, a);
        const uint32 g = Blend5((text >> 6) & 31, (pixel >> 6) & 31, a);
        const uint32 b = Blend5(text & 31, pixel & 31, a);
        return uint16(r << 11 | g << 6 | b);
    }
    default: { // 4444: the colour channels as 4-bit values, opaque
        const uint32 r = Blend5((text >> 8) & 15, (pixel >> 8) & 15, a);
        const uint32 g = Blend5((text >> 4) & 15, (pixel >> 4) & 15, a);
        const uint32 b = Blend5(text & 15, pixel & 15, a);
        return uint16(0xF000 | r << 8 | g << 4 | b);
    }
    }
}

} // namespace

void cKWBufferFontRenderer::PrepAlpha() {
    for (uint32 text = 0; text < 32; ++text)
        for (uint32 target = 0; target < 32; ++target)
            for (uint32 a = 0; a < 32; ++a) {
                const float weight = float(a) / 32.0f;
                const float value = float(text) * weight + float(target) * (1.0f - weight);
                fontBlendTable5Bit[text * 1024 + target * 32 + a] = uint8(value);
            }
}

cKWBufferFontRenderer::cKWBufferFontRenderer() {
    if (!mbAlphaInitialized) {
        PrepAlpha();
        mbAlphaInitialized = true;
    }
}

cIKWUnknown* KWCOM_CreatecKWBufferFontRenderer() {
    return static_cast<cIKWFontRenderer*>(new cKWBufferFontRenderer);
}

bool cKWBufferFontRenderer::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWFontRendererIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWFontRenderer*>(this);
    AddRef();
    return true;
}

uint32 cKWBufferFontRenderer::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWBufferFontRenderer::DrawBegin(cIKWFont*, void* surface, eRenderingMode) {
    return surface != nullptr && static_cast<cIKWBuffer*>(surface)->Lock(kLockFlags);
}

bool cKWBufferFontRenderer::DrawEnd(cIKWFont*, void* surface, eRenderingMode) {
    return surface != nullptr && static_cast<cIKWBuffer*>(surface)->Unlock(kLockFlags);
}

bool cKWBufferFontRenderer::DrawChars(cIKWFont* font, void* surface, const sGlyphInfo* glyphs, uint32 count,
                                      eRenderingMode mode, const uint32* colours, const cJNRect* clip) {
    if (surface == nullptr || (glyphs == nullptr && count != 0) || colours == nullptr)
        return false;
    auto* buffer = static_cast<cIKWBuffer*>(surface);
    for (uint32 i = 0; i < count; ++i) {
        const sGlyphInfo& g = glyphs[i];
        if (g.code < 32)
            continue;
        DrawChar(font, buffer, g.dest, g.code, g.source, cJNRect(0, 0, int32(g.width), int32(g.height)),
                 g.stride, mode, colours, clip);
    }
    return true;
}

bool cKWBufferFontRenderer::DrawChar(cIKWFont*, cIKWBuffer* buffer, const cJNRect& dest, uint32,
                                     const uint8* source, const cJNRect& sourceRect, uint32 stride,
                                     eRenderingMode mode, const uint32* colours, const cJNRect* clip) {
    if (buffer == nullptr || source == nullptr || colours == nullptr)
        return false;
    const int64 width = buffer->Width();
    const int64 height = buffer->Height();
    const uint32 bytes = buffer->GetBytesPerPixel();
    // Work in 64 bits: a rectangle near the ends of the 32-bit range must not overflow.
    int64 dl = dest.left, dt = dest.top, dr = dest.right, db = dest.bottom;
    int64 sl = sourceRect.left, st = sourceRect.top, sr = sourceRect.right, sb = sourceRect.bottom;
    auto cut = [&](int64 left, int64 top, int64 right, int64 bottom) {
        if (dl < left) {
            sl += left - dl;
            dl = left;
        }
        if (dt < top) {
            st += top - dt;
            dt = top;
        }
        if (dr > right) {
            sr -= dr - right;
            dr = right;
        }
        if (db > bottom) {
            sb -= db - bottom;
            db = bottom;
        }
    };
    if (clip)
        cut(clip->left, clip->top, clip->right, clip->bottom);
    cut(0, 0, width, height);
    const int64 w = std::min(dr - dl, sr - sl);
    const int64 h = std::min(db - dt, sb - st);
    if (w <= 0 || h <= 0 || sl < 0 || st < 0)
        return true;
    uint8* bits = buffer->GetColorSurfaceBits();
    if (bits == nullptr || (bytes < 2 || bytes > 4))
        return false;
    const int64 pitch = buffer->GetColorSurfaceStride();
    const uint32 type = mode == kRenderAlpha ? uint32(buffer->GetColorType().type) : 0;
    if (bytes == 2 && mode == kRenderAlpha && (type < 4 || type > 7))
        return true; // no blend for a 16-bit layout it does not know
    const uint32 text = colours[0];
    for (int64 y = 0; y < h; ++y) {
        const uint8* from = source + (st + y) * int64(stride) + sl;
        uint8* row = bits + (dt + y) * pitch + dl * bytes;
        for (int64 x = 0; x < w; ++x) {
            const uint32 c = from[x];
            if (c == 0)
                continue;
            uint8* px = row + x * bytes;
            uint32 value;
            if (mode == kRenderMonochrome) {
                if (c <= 127)
                    continue;
                value = text;
            } else if (mode == kRenderPalette) {
                value = colours[(c >> 4) * 8];
            } else if (bytes == 2) {
                value = Blend16(type, text & 0xFFFF, *reinterpret_cast<uint16*>(px), c >> 3);
            } else if (bytes == 3) {
                value = Blend32(text, Load24(px), c);
            } else {
                value = Blend32(text, *reinterpret_cast<uint32*>(px), c);
            }
            if (bytes == 2)
                *reinterpret_cast<uint16*>(px) = uint16(value);
            else if (bytes == 3)
                Store24(px, value);
            else
                *reinterpret_cast<uint32*>(px) = value;
        }
    }
    return true;
}
