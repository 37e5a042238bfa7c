#include "gfx2d/blit/alpha_blit_system.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx2d/buffer/buffer_clip.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace gfx2d {

namespace {

constexpr uint32 kBlitLock = 0x8040;

const float kShadeFactors[32] = {0.25f, 0.282f, 0.313f, 0.344f, 0.375f, 0.406f, 0.438f,  0.469f,
                                 0.5f,  0.563f, 0.625f, 0.688f, 0.75f,  0.875f, 0.9375f, 1.0f,
                                 1.0f,  1.125f, 1.25f,  1.375f, 1.5f,   1.625f, 1.75f,   1.87f,
                                 2.0f,  2.25f,  2.5f,   2.75f,  3.0f,   3.33f,  3.67f,   4.0f};
constexpr uint32 kNeutralShade = 15;

struct AlphaSystem {
    std::unique_ptr<cAlphaTables> tables = std::make_unique<cAlphaTables>();
    bool initialised = false;
};
AlphaSystem& System() {
    static AlphaSystem system;
    return system;
}

// The channel layout of a destination.
enum class eLayout { kNone, k555, k565, k32 };

struct Surface {
    uint8* bits = nullptr;
    int32 stride = 0;
    uint32 bytes = 0;
    int32 width = 0, height = 0;
    uint8* At(int32 x, int32 y) const { return bits + intptr_t(stride) * y + intptr_t(x) * bytes; }
    bool Holds(const cJNRect& r) const {
        return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left <= r.right &&
               r.top <= r.bottom;
    }
};
Surface SurfaceOf(cIKWBuffer* b) {
    Surface s;
    s.bits = b->GetColorSurfaceBits();
    s.stride = b->GetColorSurfaceStride();
    s.bytes = b->GetBytesPerPixel();
    s.width = int32(b->Width());
    s.height = int32(b->Height());
    return s;
}

struct Layout {
    eLayout kind = eLayout::kNone;
    // The 5-5-5 types keep their top bit: ARGB1555's alpha, and RGB555's, whose native values
    // carry 0x8000 (an upload as 1555 would otherwise drop blended pixels as transparent).
    bool keepTopBit = false;
};
Layout LayoutOf(cIKWBuffer* dest) {
    const uint32 type = dest->GetColorType().type;
    const uint32 bits = dest->GetBitsPerPixel();
    if (bits == 16 && (type == 4 || type == 6))
        return {eLayout::k555, true};
    if (bits == 16 && type == 5)
        return {eLayout::k565, false};
    if (bits == 32 && (type == 8 || type == 9))
        return {eLayout::k32, false};
    return {};
}

struct Channels {
    uint32 r, g, b;
};
Channels Split(uint32 p, eLayout l) {
    switch (l) {
    case eLayout::k555:
        return {(p >> 10) & 31, (p >> 5) & 31, p & 31};
    case eLayout::k565:
        return {(p >> 11) & 31, (p >> 6) & 31, p & 31};
    default:
        return {(p >> 16) & 255, (p >> 8) & 255, p & 255};
    }
}
uint32 Pack(const Channels& c, const Layout& l, uint32 old) {
    switch (l.kind) {
    case eLayout::k555:
        return (c.r << 10) | (c.g << 5) | c.b | (l.keepTopBit ? old & 0x8000 : 0);
    case eLayout::k565:
        return (c.r << 11) | (c.g << 6) | c.b;
    default:
        return (old & 0xFF000000) | (c.r << 16) | (c.g << 8) | c.b;
    }
}

uint32 Load(const uint8* p, uint32 bytes) {
    if (bytes == 2) {
        uint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store(uint8* p, uint32 bytes, uint32 v) {
    if (bytes == 2) {
        const uint16 w = uint16(v);
        std::memcpy(p, &w, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// blend(s, d, z) per channel: through the table on 16 bits, directly on 8-bit channels.
Channels Blend(const Channels& s, const Channels& d, uint32 z, eLayout l) {
    if (l == eLayout::k32)
        return {BlendChannel(s.r, d.r, z), BlendChannel(s.g, d.g, z), BlendChannel(s.b, d.b, z)};
    const uint8* t = System().tables->blendTable5Bit;
    return {t[s.r * 1024 + d.r * 32 + z], t[s.g * 1024 + d.g * 32 + z], t[s.b * 1024 + d.b * 32 + z]};
}
uint32 ShadeChannel8(uint32 c, uint32 v) {
    return std::min<uint32>(255, uint32(float(c) * kShadeFactors[v]));
}
Channels Shade(const Channels& c, uint32 v, eLayout l) {
    if (l == eLayout::k32)
        return {ShadeChannel8(c.r, v), ShadeChannel8(c.g, v), ShadeChannel8(c.b, v)};
    const uint8* t = System().tables->shadeTable5Bit;
    return {t[c.r * 32 + v], t[c.g * 32 + v], t[c.b * 32 + v]};
}

// An alpha that is not a number counts as 0.
uint32 LevelOf(float alpha, float scale) {
    const float v = alpha * scale;
    return !(v > 0) ? 0 : v >= 31 ? 31 : uint32(v);
}

// Locks every buffer given, in order; unlocks in reverse on the way out.
class LockSet {
public:
    bool Add(cIKWBuffer* b) {
        if (b == nullptr)
            return false;
        if (!b->Lock(kBlitLock))
            return false;
        mLocked[mCount++] = b;
        return true;
    }
    ~LockSet() {
        while (mCount)
            mLocked[--mCount]->Unlock(kBlitLock);
    }

private:
    cIKWBuffer* mLocked[3] = {};
    int mCount = 0;
};

// The frame of every point-form worker: walks the source rectangle with the destination pixel at the
// same offset from the destination point. perPixel(column, row, destination pixel address).
template <class PerPixel>
void Walk(const Surface& dst, const cJNRect& src, const cJNPoint& at, PerPixel perPixel) {
    for (int32 j = 0; j < src.Height(); ++j) {
        uint8* d = dst.At(at.x, at.y + j);
        for (int32 i = 0; i < src.Width(); ++i, d += dst.bytes)
            perPixel(src.left + i, src.top + j, d);
    }
}

// In 64 bits, each far edge held to the 32-bit range: rectangles from data may span all of it.
cJNRect DestRectOf(const cJNRect& src, const cJNPoint& at) {
    return cJNRect(at.x, at.y, Saturate32(int64(at.x) + (int64(src.right) - src.left)),
                   Saturate32(int64(at.y) + (int64(src.bottom) - src.top)));
}

// Clips the point form and calls the worker with the clipped rectangle and corner.
template <class Worker>
bool ClipPoint(cIKWBuffer* dest, cIKWBuffer* source, const cJNRect& sourceRect, const cJNPoint& destPoint,
               const cJNRect* clip, Worker worker) {
    if (dest == nullptr)
        return false;
    cJNRect src = sourceRect, dst = DestRectOf(sourceRect, destPoint);
    if (!GenericBufferClip(dest, src, dst, clip, source))
        return false;
    return worker(src, cJNPoint(dst.left, dst.top));
}

// The source image's key, if it has one on. 16 bits compare the low 16 bits; 32 bits compare the
// colour bits only, as the buffers' own keyed blits and IsPixelTransparent do, so a keyed pixel
// whose alpha differs from the key's (a cursor's, cleared to alpha 0) is still left out.
struct Key {
    bool on = false;
    uint32 value = 0;
    bool Skips(uint32 pixel, uint32 bytes) const {
        return on &&
               (bytes == 2 ? (pixel & 0xFFFF) == (value & 0xFFFF) : ((pixel ^ value) & 0x00FFFFFF) == 0);
    }
};
Key KeyOf(cIKWBuffer* source) {
    Key k;
    if (source->GetTransparency())
        k.on = source->GetTransparentColor(k.value);
    return k;
}

// Every image blit of the alpha family: per pixel compute(source pixel, map byte, destination
// pixel, out) gives the new destination pixel, or false to leave it.
template <class Compute>
bool AlphaFamily(cIKWBuffer* source, cIKWBuffer* dest, cIKWBuffer* map, const cJNRect& src,
                 const cJNPoint& at, Compute compute) {
    LockSet locks;
    if ((source && !locks.Add(source)) || !locks.Add(dest) || (map && !locks.Add(map)))
        return false;
    const Layout layout = LayoutOf(dest);
    if (layout.kind == eLayout::kNone)
        return true;
    const Surface d = SurfaceOf(dest);
    Surface s = source ? SurfaceOf(source) : Surface();
    const Surface m = map ? SurfaceOf(map) : Surface();
    if (!d.Holds(DestRectOf(src, at)) || (source && (!s.Holds(src) || s.bytes != d.bytes)) ||
        (map && (!m.Holds(src) || m.bytes != 1)))
        return true; // nothing that could be read or written safely
    // A buffer blended onto itself is read as it was before the blit, whichever way the rectangles
    // overlap.
    std::vector<uint8> before;
    if (source && s.bits != nullptr && s.bits == d.bits && s.stride > 0) {
        before.assign(s.bits, s.bits + size_t(s.stride) * size_t(s.height));
        s.bits = before.data();
    }
    const Key key = source ? KeyOf(source) : Key();
    Walk(d, src, at, [&](int32 x, int32 y, uint8* dp) {
        const uint32 sp = source ? Load(s.At(x, y), s.bytes) : 0;
        if (key.Skips(sp, d.bytes))
            return;
        const uint32 dv = Load(dp, d.bytes);
        uint32 out = 0;
        if (compute(sp, map ? *m.At(x, y) : 0u, dv, layout, out))
            Store(dp, d.bytes, out);
    });
    return true;
}

// colour blended over the destination pixel at level z (a level outside 0..31 leaves it).
bool BlendAt(uint32 colour, uint32 z, uint32 dv, const Layout& layout, uint32& out) {
    if (z > 31)
        return false;
    out = Pack(Blend(Split(colour, layout.kind), Split(dv, layout.kind), z, layout.kind), layout, dv);
    return true;
}

// The shade family over a shade map: v from valueOf(map byte); 15 leaves the pixel. Doubling draws
// each value into a 2 × 2 block.
template <class ValueOf>
bool ShadeFamily(cIKWBuffer* dest, cIKWBuffer* map, const cJNRect& src, const cJNRect& dstRect, bool doubled,
                 ValueOf valueOf) {
    LockSet locks;
    if (!locks.Add(dest) || !locks.Add(map))
        return false;
    const Layout layout = LayoutOf(dest);
    if (layout.kind == eLayout::kNone)
        return true;
    const Surface d = SurfaceOf(dest), m = SurfaceOf(map);
    if (!m.Holds(src) || m.bytes != 1 || !d.Holds(dstRect))
        return true;
    const int32 scale = doubled ? 2 : 1;
    if (doubled && dstRect.Width() != 2 * src.Width())
        return true;
    for (int32 j = 0; j < src.Height() && dstRect.top + scale * j < dstRect.bottom; ++j)
        for (int32 i = 0; i < src.Width(); ++i) {
            const uint32 v = valueOf(*m.At(src.left + i, src.top + j));
            if (v == kNeutralShade || v > 31)
                continue;
            for (int32 by = 0; by < scale; ++by)
                for (int32 bx = 0; bx < scale; ++bx) {
                    const int32 x = dstRect.left + scale * i + bx, y = dstRect.top + scale * j + by;
                    if (y >= dstRect.bottom)
                        continue;
                    uint8* dp = d.At(x, y);
                    const uint32 dv = Load(dp, d.bytes);
                    Store(dp, d.bytes, Pack(Shade(Split(dv, layout.kind), v, layout.kind), layout, dv));
                }
        }
    return true;
}

// The shade value pulled toward neutral by the constant alpha.
uint32 ModifiedShade(uint32 mapByte, uint32 a) {
    return mapByte > 31 ? mapByte : System().tables->shadeAlphaModificationTable[mapByte * 32 + a];
}

// A 16-bit pixel of colour type 4 to 7 with each channel halved (rounding down) or doubled and
// saturated: 5-6-5 and 5-5-5 as the default tables build them, ARGB4444 per nibble with its alpha
// kept, and the 5-5-5 types keeping their top bit as the blends do.
uint32 Shaded16(uint32 p, uint32 type, bool shadow) {
    const auto sat = [](uint32 v, uint32 top) { return std::min(top, 2 * v); };
    switch (type) {
    case 5:
        if (shadow)
            return (p >> 1) & 0x7BEF;
        return (sat(p >> 11, 31) << 11) | (sat((p >> 5) & 63, 63) << 5) | sat(p & 31, 31);
    case 7:
        if (shadow)
            return (p & 0xF000) | ((p >> 1) & 0x0777);
        return (p & 0xF000) | (sat((p >> 8) & 15, 15) << 8) | (sat((p >> 4) & 15, 15) << 4) | sat(p & 15, 15);
    default: {
        const uint32 alpha = p & 0x8000;
        if (shadow)
            return alpha | (((p & 0x7FFF) >> 1) & 0x3DEF);
        return alpha | (sat((p >> 10) & 31, 31) << 10) | (sat((p >> 5) & 31, 31) << 5) | sat(p & 31, 31);
    }
    }
}

bool ClipStretch(cIKWBuffer* dest, const cJNRect& sourceRect, const cJNRect& destRect, const cJNRect* clip,
                 cJNRect& src, cJNRect& dst) {
    if (dest == nullptr)
        return false;
    src = sourceRect, dst = destRect;
    if (!GenericBufferClipStretch(dest, src, dst, clip))
        return false;
    if (dst.Width() % 2)
        --dst.right;
    if (dst.Height() % 2)
        --dst.bottom;
    return true;
}

} // namespace

bool BuildAlphaTables(const cKWBufferColorType& type, cAlphaTables& t) {
    std::memset(&t, 0, sizeof t);
    for (int32 v = 0; v < 32; ++v)
        for (int32 a = 0; a < 32; ++a)
            t.shadeAlphaModificationTable[v * 32 + a] = uint8(std::min(31, 15 + (a * (v - 15)) / 31));
    for (uint32 s = 0; s < 32; ++s)
        for (uint32 d = 0; d < 32; ++d)
            for (uint32 z = 0; z < 32; ++z)
                t.blendTable5Bit[s * 1024 + d * 32 + z] = uint8(std::min(31u, BlendChannel(s, d, z)));
    const uint32 kind = type.type;
    if (kind < 4 || kind > 9)
        return false;
    for (uint32 i = 0; i < 65536; ++i) {
        if (kind == 5) {
            const uint32 r = i >> 11, g = (i >> 5) & 63, b = i & 31;
            t.defaultShadowTable[i] = uint16((i >> 1) & 0x7BEF);
            t.defaultBrightTable[i] =
                uint16((std::min(31u, 2 * r) << 11) | (std::min(63u, 2 * g) << 5) | std::min(31u, 2 * b));
        } else {
            const uint32 r = (i >> 10) & 31, g = (i >> 5) & 31, b = i & 31;
            t.defaultShadowTable[i] = uint16(((i & 0x7FFF) >> 1) & 0x3DEF);
            t.defaultBrightTable[i] =
                uint16((std::min(31u, 2 * r) << 10) | (std::min(31u, 2 * g) << 5) | std::min(31u, 2 * b));
        }
    }
    for (uint32 c = 0; c < 32; ++c)
        for (uint32 v = 0; v < 32; ++v)
            t.shadeTable5Bit[c * 32 + v] = uint8(std::min(31u, uint32(float(c) * kShadeFactors[v])));
    return true;
}

bool InitAlphaSystem(const cKWBufferColorType& type) {
    AlphaSystem& system = System();
    if (system.initialised)
        return true;
    // Only a start that built the tables decides them: a refused type (one without a pixel
    // layout) leaves the system to a later start, instead of all-zero tables that shade black.
    system.initialised = BuildAlphaTables(type, *system.tables);
    return system.initialised;
}

const cAlphaTables& AlphaTables() {
    return *System().tables;
}

bool AlphaBltNoClip(cIKWBuffer* source, cIKWBuffer* dest, cIKWBuffer* alphaMap, const cJNRect& sourceRect,
                    const cJNPoint& destPoint) {
    if (source == nullptr || alphaMap == nullptr)
        return false;
    return AlphaFamily(
        source, dest, alphaMap, sourceRect, destPoint,
        [](uint32 s, uint32 m, uint32 d, const Layout& l, uint32& out) { return BlendAt(s, m, d, l, out); });
}
bool AlphaBlt(cIKWBuffer* source, cIKWBuffer* dest, cIKWBuffer* alphaMap, const cJNRect& sourceRect,
              const cJNPoint& destPoint, const cJNRect* clip) {
    return ClipPoint(dest, source, sourceRect, destPoint, clip, [&](const cJNRect& s, const cJNPoint& p) {
        return AlphaBltNoClip(source, dest, alphaMap, s, p);
    });
}

bool AlphaBltConstAlphaNoClip(cIKWBuffer* source, cIKWBuffer* dest, float alpha, const cJNRect& sourceRect,
                              const cJNPoint& destPoint) {
    if (source == nullptr)
        return false;
    const uint32 z = LevelOf(alpha, 32);
    return AlphaFamily(
        source, dest, nullptr, sourceRect, destPoint,
        [z](uint32 s, uint32, uint32 d, const Layout& l, uint32& out) { return BlendAt(s, z, d, l, out); });
}
bool AlphaBltConstAlpha(cIKWBuffer* source, cIKWBuffer* dest, float alpha, const cJNRect& sourceRect,
                        const cJNPoint& destPoint, const cJNRect* clip) {
    return ClipPoint(dest, source, sourceRect, destPoint, clip, [&](const cJNRect& s, const cJNPoint& p) {
        return AlphaBltConstAlphaNoClip(source, dest, alpha, s, p);
    });
}

bool AlphaBltConstSourceNoClip(uint32 color, cIKWBuffer* dest, cIKWBuffer* alphaMap,
                               const cJNRect& sourceRect, const cJNPoint& destPoint) {
    if (alphaMap == nullptr)
        return false;
    return AlphaFamily(nullptr, dest, alphaMap, sourceRect, destPoint,
                       [color](uint32, uint32 m, uint32 d, const Layout& l, uint32& out) {
                           return BlendAt(color, m, d, l, out);
                       });
}
bool AlphaBltConstSource(uint32 color, cIKWBuffer* dest, cIKWBuffer* alphaMap, const cJNRect& sourceRect,
                         const cJNPoint& destPoint, const cJNRect* clip) {
    return ClipPoint(dest, alphaMap, sourceRect, destPoint, clip, [&](const cJNRect& s, const cJNPoint& p) {
        return AlphaBltConstSourceNoClip(color, dest, alphaMap, s, p);
    });
}

bool AlphaBltSelfAlphaNoClip(cIKWBuffer* source, cIKWBuffer* dest, const cJNRect& sourceRect,
                             const cJNPoint& destPoint) {
    if (source == nullptr)
        return false;
    const bool wide = source->GetBitsPerPixel() == 32;
    return AlphaFamily(source, dest, nullptr, sourceRect, destPoint,
                       [wide](uint32 s, uint32, uint32 d, const Layout& l, uint32& out) {
                           return BlendAt(s, wide ? (s & 0xFF) >> 3 : s & 31, d, l, out);
                       });
}
bool AlphaBltSelfAlpha(cIKWBuffer* source, cIKWBuffer* dest, const cJNRect& sourceRect,
                       const cJNPoint& destPoint, const cJNRect* clip) {
    return ClipPoint(dest, source, sourceRect, destPoint, clip, [&](const cJNRect& s, const cJNPoint& p) {
        return AlphaBltSelfAlphaNoClip(source, dest, s, p);
    });
}

bool AlphaBltHalfAlphaVariableSource1ConstSource2NoClip(cIKWBuffer* source, cIKWBuffer* dest, uint32 color,
                                                        const cJNRect& sourceRect,
                                                        const cJNPoint& destPoint) {
    if (source == nullptr || dest == nullptr)
        return false;
    // The colour at level 16 over the source pixel: each channel the half-and-half mix, rounded
    // down, packed as the destination's layout packs a blend.
    return AlphaFamily(source, dest, nullptr, sourceRect, destPoint,
                       [color](uint32 s, uint32, uint32 d, const Layout& l, uint32& out) {
                           out = Pack(Blend(Split(color, l.kind), Split(s, l.kind), 16, l.kind), l, d);
                           return true;
                       });
}
bool AlphaBltHalfAlphaVariableSource1ConstSource2(cIKWBuffer* source, cIKWBuffer* dest, uint32 color,
                                                  const cJNRect& sourceRect, const cJNPoint& destPoint,
                                                  const cJNRect* clip) {
    return ClipPoint(dest, source, sourceRect, destPoint, clip, [&](const cJNRect& s, const cJNPoint& p) {
        return AlphaBltHalfAlphaVariableSource1ConstSource2NoClip(source, dest, color, s, p);
    });
}

bool ShadeBltConstAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                              const cJNPoint& destPoint, const uint16* table) {
    if (dest == nullptr || mask == nullptr || table == nullptr)
        return false;
    LockSet locks;
    if (!locks.Add(dest) || !locks.Add(mask))
        return false;
    const Surface d = SurfaceOf(dest), m = SurfaceOf(mask);
    if (!m.Holds(sourceRect) || m.bytes != 1 || !d.Holds(DestRectOf(sourceRect, destPoint)))
        return true;
    const cAlphaTables& t = AlphaTables();
    const bool shadow = table == t.defaultShadowTable, bright = table == t.defaultBrightTable;
    const uint32 bits = dest->GetBitsPerPixel();
    const uint32 type = dest->GetColorType().type;
    if (bits != 16 && !(bits == 32 && (type == 8 || type == 9) && (shadow || bright)))
        return true;
    // The default variants follow the destination's own 16-bit layout: the tables hold the one
    // layout they were built for, and another layout's pixels looked up in them come out garbled.
    const bool ownLayout = (shadow || bright) && bits == 16 && type >= 4 && type <= 7;
    Walk(d, sourceRect, destPoint, [&](int32 x, int32 y, uint8* dp) {
        if (*m.At(x, y) == 0)
            return;
        const uint32 dv = Load(dp, d.bytes);
        if (ownLayout) {
            Store(dp, 2, Shaded16(dv, type, shadow));
            return;
        }
        if (bits == 16) {
            Store(dp, 2, table[dv & 0xFFFF]);
            return;
        }
        // 32 bits: each 8-bit channel halved, or doubled and saturated; alpha kept.
        Channels c = Split(dv, eLayout::k32);
        for (uint32* ch : {&c.r, &c.g, &c.b})
            *ch = shadow ? *ch >> 1 : std::min(255u, *ch * 2);
        Store(dp, 4, Pack(c, {eLayout::k32, false}, dv));
    });
    return true;
}
bool ShadeBltConstAlpha(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                        const cJNPoint& destPoint, const uint16* table, const cJNRect* clip) {
    return ClipPoint(dest, mask, sourceRect, destPoint, clip, [&](const cJNRect& s, const cJNPoint& p) {
        return ShadeBltConstAlphaNoClip(dest, mask, s, p, table);
    });
}
bool ShadowBlitConstAlpha(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                          const cJNPoint& destPoint, const cJNRect* clip) {
    return ShadeBltConstAlpha(dest, mask, sourceRect, destPoint, AlphaTables().defaultShadowTable, clip);
}
bool BrightBlitConstAlpha(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                          const cJNPoint& destPoint, const cJNRect* clip) {
    return ShadeBltConstAlpha(dest, mask, sourceRect, destPoint, AlphaTables().defaultBrightTable, clip);
}

bool ShadeBltNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                    const cJNPoint& destPoint) {
    if (dest == nullptr || shadeMap == nullptr)
        return false;
    return ShadeFamily(dest, shadeMap, sourceRect, DestRectOf(sourceRect, destPoint), false,
                       [](uint32 m) { return m; });
}
bool ShadeBlt(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect, const cJNPoint& destPoint,
              const cJNRect* clip) {
    return ClipPoint(dest, shadeMap, sourceRect, destPoint, clip, [&](const cJNRect& s, const cJNPoint& p) {
        return ShadeBltNoClip(dest, shadeMap, s, p);
    });
}

bool ShadeBltWithAdditionalAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                       const cJNRect& sourceRect, const cJNPoint& destPoint) {
    if (dest == nullptr || shadeMap == nullptr)
        return false;
    const uint32 a = LevelOf(alpha, 31);
    return ShadeFamily(dest, shadeMap, sourceRect, DestRectOf(sourceRect, destPoint), false,
                       [a](uint32 m) { return ModifiedShade(m, a); });
}
bool ShadeBltWithAdditionalAlpha(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                 const cJNRect& sourceRect, const cJNPoint& destPoint, const cJNRect* clip) {
    return ClipPoint(dest, shadeMap, sourceRect, destPoint, clip, [&](const cJNRect& s, const cJNPoint& p) {
        return ShadeBltWithAdditionalAlphaNoClip(dest, shadeMap, alpha, s, p);
    });
}

bool ShadeBltStretchNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                           const cJNRect& destRect) {
    if (dest == nullptr || shadeMap == nullptr)
        return false;
    return ShadeFamily(dest, shadeMap, sourceRect, destRect, true, [](uint32 m) { return m; });
}
bool ShadeBltStretch(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                     const cJNRect& destRect, const cJNRect* clip) {
    cJNRect src, dst;
    if (!ClipStretch(dest, sourceRect, destRect, clip, src, dst))
        return false;
    return ShadeBltStretchNoClip(dest, shadeMap, src, dst);
}

bool ShadeBltStretchWithAdditionalAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                              const cJNRect& sourceRect, const cJNRect& destRect) {
    if (dest == nullptr || shadeMap == nullptr)
        return false;
    const uint32 a = LevelOf(alpha, 31);
    return ShadeFamily(dest, shadeMap, sourceRect, destRect, true,
                       [a](uint32 m) { return ModifiedShade(m, a); });
}
bool ShadeBltStretchWithAdditionalAlpha(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                        const cJNRect& sourceRect, const cJNRect& destRect,
                                        const cJNRect* clip) {
    cJNRect src, dst;
    if (!ClipStretch(dest, sourceRect, destRect, clip, src, dst))
        return false;
    return ShadeBltStretchWithAdditionalAlphaNoClip(dest, shadeMap, alpha, src, dst);
}

} // namespace gfx2d
