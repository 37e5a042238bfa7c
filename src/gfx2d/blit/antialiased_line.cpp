#include "gfx2d/blit/antialiased_line.h"

#include <algorithm>
#include <cstring>

#include "gfx2d/blit/alpha_blit_system.h"
#include "gfx2d/buffer/buffer_clip.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace gfx2d {

namespace {

constexpr uint32 kDrawLock = 0x8040;

// How one buffer's pixels blend: 5-bit channels in the 5-5-5 or 5-6-5 layout, 4-bit channels of
// ARGB4444, or 32-bit lanes.
enum class eBlend { kNone, k555, k565, k4444, k32 };

struct Target {
    uint8* bits = nullptr;
    int32 stride = 0;
    uint32 bytes = 0;
    int32 width = 0, height = 0;
    eBlend blend = eBlend::kNone;
    bool keepTopBit = false;

    uint8* At(int32 x, int32 y) const { return bits + intptr_t(stride) * y + intptr_t(x) * bytes; }
    bool Inside(int32 x, int32 y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32 Get(int32 x, int32 y) const {
        if (bytes == 2) {
            uint16 v;
            std::memcpy(&v, At(x, y), 2);
            return v;
        }
        uint32 v;
        std::memcpy(&v, At(x, y), 4);
        return v;
    }
    void Put(int32 x, int32 y, uint32 v) const {
        if (bytes == 2) {
            const uint16 w = uint16(v);
            std::memcpy(At(x, y), &w, 2);
        } else {
            std::memcpy(At(x, y), &v, 4);
        }
    }
};

Target TargetOf(cIKWBuffer* b) {
    Target t;
    t.bits = b->GetColorSurfaceBits();
    t.stride = b->GetColorSurfaceStride();
    t.bytes = b->GetBitsPerPixel() / 8;
    t.width = int32(b->Width());
    t.height = int32(b->Height());
    const uint32 type = b->GetColorType().type;
    if (t.bytes == 2) {
        t.blend = type == 4 || type == 6 ? eBlend::k555
                  : type == 5            ? eBlend::k565
                  : type == 7            ? eBlend::k4444
                                         : eBlend::kNone;
        // The 5-5-5 types keep their top bit (ARGB1555's alpha, RGB555's 0x8000), as the alpha blits do.
        t.keepTopBit = type == 4 || type == 6;
    } else if (t.bytes == 4) {
        t.blend = type == 8 || type == 9 ? eBlend::k32 : eBlend::kNone;
    }
    return t;
}

// color blended into pixel p: 16-bit layouts at level z (0..31) through the blend table, 32-bit
// at weight w (0..255).
uint32 BlendPixel(const Target& t, uint32 color, uint32 p, uint32 z, uint32 w) {
    const uint8* table = AlphaTables().blendTable5Bit;
    auto ch = [&](uint32 s, uint32 d) { return uint32(table[s * 1024 + d * 32 + z]); };
    switch (t.blend) {
    case eBlend::k555:
        return (t.keepTopBit ? p & 0x8000 : 0) | ch((color >> 10) & 31, (p >> 10) & 31) << 10 |
               ch((color >> 5) & 31, (p >> 5) & 31) << 5 | ch(color & 31, p & 31);
    case eBlend::k565:
        return ch((color >> 11) & 31, (p >> 11) & 31) << 11 | ch((color >> 6) & 31, (p >> 6) & 31) << 6 |
               ch(color & 31, p & 31);
    case eBlend::k4444:
        return 0xF000 | ch((color >> 8) & 15, (p >> 8) & 15) << 8 |
               ch((color >> 4) & 15, (p >> 4) & 15) << 4 | ch(color & 15, p & 15);
    case eBlend::k32:
        return LaneBlend(color, p, w);
    default:
        return p;
    }
}

} // namespace

bool DrawLineAntialiased(cIKWBuffer* buffer, int32 x1, int32 y1, int32 x2, int32 y2, uint32 color,
                         int32 width, const cJNRect* clip) {
    if (buffer == nullptr)
        return false;
    if (width != 1)
        return buffer->DrawLine(x1, y1, x2, y2, int32(color), uint32(width));
    cJNRect window(0, 0, int32(buffer->Width()), int32(buffer->Height()));
    if (clip) {
        window.left = std::max(window.left, clip->left);
        window.top = std::max(window.top, clip->top);
        window.right = std::min(window.right, clip->right);
        window.bottom = std::min(window.bottom, clip->bottom);
    }
    if (window.left >= window.right || window.top >= window.bottom)
        return true;
    if (!ClipLineToRect(x1, y1, x2, y2, window.left, window.top, window.right - 1, window.bottom - 1))
        return true;
    return DrawLineAntialiasedNoClip(buffer, x1, y1, x2, y2, color, width);
}

bool DrawLineAntialiasedNoClip(cIKWBuffer* buffer, int32 x1, int32 y1, int32 x2, int32 y2, uint32 color,
                               int32 width) {
    if (buffer == nullptr)
        return false;
    if (width != 1)
        return buffer->DrawLine(x1, y1, x2, y2, int32(color), uint32(width));
    const bool lockHere = !buffer->IsLocked();
    if (lockHere && !buffer->Lock(kDrawLock))
        return false;
    struct Release {
        cIKWBuffer* buffer;
        bool on;
        ~Release() {
            if (on)
                buffer->Unlock(kDrawLock);
        }
    } release{buffer, lockHere};

    const Target t = TargetOf(buffer);
    if ((t.bytes != 2 && t.bytes != 4) || t.bits == nullptr)
        return true;
    if (!t.Inside(x1, y1) || !t.Inside(x2, y2))
        return false;
    const uint32 value = t.bytes == 2 ? color & 0xFFFF : color;

    // Straight lines include both end points, as the diagonal ones and the buffer's own lines do:
    // a flat line clipped at the window's edge keeps its last visible pixel, and a point draws.
    if (y1 == y2) {
        for (int32 x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            t.Put(x, y1, value);
        return true;
    }
    if (x1 == x2) {
        for (int32 y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            t.Put(x1, y, value);
        return true;
    }
    if (y2 < y1)
        std::swap(x1, x2), std::swap(y1, y2);
    t.Put(x1, y1, value);
    int32 dx = x2 - x1, xdir = 1;
    if (dx < 0)
        xdir = -1, dx = -dx;
    const int32 dy = y2 - y1;
    int32 x = x1, y = y1;
    // The two pixels of a step share the colour by the accumulator's top bits.
    auto blendPair = [&](int32 ax, int32 ay, int32 bx, int32 by, uint32 acc) {
        const uint32 z = acc >> 11, w = acc >> 8;
        if (t.Inside(ax, ay))
            t.Put(ax, ay, BlendPixel(t, value, t.Get(ax, ay), 31 - z, 255 - w));
        if (t.Inside(bx, by))
            t.Put(bx, by, BlendPixel(t, value, t.Get(bx, by), z, w));
    };
    if (dx == dy) {
        for (int32 i = 0; i < dy; ++i)
            t.Put(x += xdir, ++y, value);
        return true;
    }
    uint32 acc = 0;
    if (dy > dx) {
        const uint32 adj = (uint32(dx) << 16) / uint32(dy) & 0xFFFF;
        for (int32 i = 0; i < dy - 1; ++i) {
            const uint32 old = acc;
            acc = (acc + adj) & 0xFFFF;
            if (acc <= old)
                x += xdir;
            ++y;
            blendPair(x, y, x + xdir, y, acc);
        }
    } else {
        const uint32 adj = (uint32(dy) << 16) / uint32(dx) & 0xFFFF;
        for (int32 i = 0; i < dx - 1; ++i) {
            const uint32 old = acc;
            acc = (acc + adj) & 0xFFFF;
            if (acc <= old)
                ++y;
            x += xdir;
            blendPair(x, y, x, y + 1, acc);
        }
    }
    t.Put(x2, y2, value);
    return true;
}

bool AlphaFill(uint32 color, float alpha, cIKWBuffer* buffer, const cJNRect& rect, const cJNRect* clip) {
    if (buffer == nullptr)
        return false;
    cJNRect dummy(0, 0, Saturate32(int64(rect.right) - rect.left), Saturate32(int64(rect.bottom) - rect.top));
    cJNRect r = rect;
    if (!GenericBufferClip(buffer, dummy, r, clip))
        return false;
    return AlphaFillNoClip(color, alpha, buffer, r);
}

bool AlphaFillNoClip(uint32 color, float alpha, cIKWBuffer* buffer, const cJNRect& rect) {
    if (buffer == nullptr || !buffer->Lock(kDrawLock))
        return false;
    const Target t = TargetOf(buffer);
    // An alpha that is not a number counts as 0.
    const float scaled = alpha * 32.0f;
    const uint32 z = !(scaled > 0) ? 0 : scaled >= 31 ? 31 : uint32(scaled);
    const float wide = alpha * 256.0f;
    const uint32 w = !(wide > 0) ? 0 : wide >= 255 ? 255 : uint32(wide);
    const uint32 value = t.bytes == 2 ? color & 0xFFFF : color;
    // Of the 32-bit types only ARGB8888 is tinted; XRGB8888 is left as it is.
    const bool tinted =
        t.blend != eBlend::kNone &&
        (t.blend != eBlend::k32 || buffer->GetColorType().type == cKWBufferColorType::kColorTypeARGB8888);
    if (tinted && t.bits) {
        const int32 left = std::max(rect.left, 0), top = std::max(rect.top, 0);
        const int32 right = std::min(rect.right, t.width), bottom = std::min(rect.bottom, t.height);
        for (int32 y = top; y < bottom; ++y)
            for (int32 x = left; x < right; ++x)
                t.Put(x, y, BlendPixel(t, value, t.Get(x, y), z, w));
    }
    buffer->Unlock(kDrawLock);
    return true;
}

} // namespace gfx2d
