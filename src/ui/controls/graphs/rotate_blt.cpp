#include "ui/controls/graphs/rotate_blt.h"

#include <algorithm>
#include <cstring>

#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace nKWGraphs {

bool RotateBltSimple(cIKWBuffer* target, cIKWBuffer* source, const cJNRect& sourceRect, const cJNPoint& at,
                     uint32 degrees, const cJNRect* clip) {
    if (target == nullptr || source == nullptr)
        return false;
    if (!source->Lock(0x8040))
        return false;
    const uint32 bytes = source->GetBytesPerPixel();
    bool ok = bytes >= 1 && bytes <= 4 && bytes == target->GetBytesPerPixel() &&
              target->GetColorSurfaceBits() != nullptr && source->GetColorSurfaceBits() != nullptr;
    if (ok) {
        degrees %= 360;
        // Only the part of the source rectangle inside the source is read.
        const int32 sl = std::max(sourceRect.left, 0), st = std::max(sourceRect.top, 0);
        const int32 sr = std::min(sourceRect.right, int32(source->Width()));
        const int32 sb = std::min(sourceRect.bottom, int32(source->Height()));
        // Offsets and extents in 64 bits: a rectangle reaching from one end of the int32 range to
        // the other is wider than 32 bits hold, and its pixels lie that far from its corner.
        const int64 w = int64(sourceRect.right) - sourceRect.left, h = int64(sourceRect.bottom) - sourceRect.top;
        cJNRect bounds(0, 0, int32(target->Width()), int32(target->Height()));
        if (clip != nullptr)
            bounds = cJNRect(std::max(bounds.left, clip->left), std::max(bounds.top, clip->top),
                             std::min(bounds.right, clip->right), std::min(bounds.bottom, clip->bottom));
        uint32 key = 0;
        const bool keyed = source->GetTransparency() && source->GetTransparentColor(key);
        const uint32 keyMask = bytes == 4 ? 0xffffffffu : (1u << (8 * bytes)) - 1;
        key &= keyMask;
        uint8* const targetBits = target->GetColorSurfaceBits();
        const int32 targetStride = target->GetColorSurfaceStride();
        const uint8* const sourceBits = source->GetColorSurfaceBits();
        const int32 sourceStride = source->GetColorSurfaceStride();
        for (int32 sy = st; sy < sb; ++sy) {
            const int64 y = int64(sy) - sourceRect.top;
            for (int32 sx = sl; sx < sr; ++sx) {
                const int64 x = int64(sx) - sourceRect.left;
                int64 tx = int64(at.x) + x, ty = int64(at.y) + y;
                if (degrees == 90) {
                    tx = int64(at.x) + y;
                    ty = int64(at.y) + w - 1 - x;
                } else if (degrees == 180) {
                    tx = int64(at.x) + w - 1 - x;
                    ty = int64(at.y) + h - 1 - y;
                } else if (degrees == 270) {
                    tx = int64(at.x) + h - 1 - y;
                    ty = int64(at.y) + x;
                }
                if (tx < bounds.left || tx >= bounds.right || ty < bounds.top || ty >= bounds.bottom)
                    continue;
                const uint8* from = sourceBits + intptr_t(sy) * sourceStride + intptr_t(sx) * bytes;
                if (keyed) {
                    uint32 value = 0;
                    std::memcpy(&value, from, bytes);
                    if ((value & keyMask) == key)
                        continue;
                }
                std::memcpy(targetBits + intptr_t(ty) * targetStride + intptr_t(tx) * bytes, from, bytes);
            }
        }
    }
    source->Unlock(0x8040);
    return ok;
}

cJNRect RotateBltSourceShown(const cJNRect& sourceRect, const cJNPoint& at, uint32 degrees, const cJNRect& bounds) {
    degrees %= 360;
    const int64 w = std::max<int64>(int64(sourceRect.right) - sourceRect.left, 0);
    const int64 h = std::max<int64>(int64(sourceRect.bottom) - sourceRect.top, 0);
    const bool across = degrees == 90 || degrees == 270;
    // The turned rectangle's extent from `at`, and the part of it inside the bounds.
    const int64 turnedW = across ? h : w, turnedH = across ? w : h;
    const int64 x0 = std::clamp<int64>(int64(bounds.left) - at.x, 0, turnedW);
    const int64 x1 = std::clamp<int64>(int64(bounds.right) - at.x, x0, turnedW);
    const int64 y0 = std::clamp<int64>(int64(bounds.top) - at.y, 0, turnedH);
    const int64 y1 = std::clamp<int64>(int64(bounds.bottom) - at.y, y0, turnedH);
    if (x0 == x1 || y0 == y1)
        return cJNRect(sourceRect.left, sourceRect.top, sourceRect.left, sourceRect.top);
    // Back through the turn (see RotateBltSimple) to offsets inside the source rectangle.
    int64 l = x0, t = y0, r = x1, b = y1;
    if (degrees == 90) {
        l = w - y1, r = w - y0, t = x0, b = x1;
    } else if (degrees == 180) {
        l = w - x1, r = w - x0, t = h - y1, b = h - y0;
    } else if (degrees == 270) {
        l = y0, r = y1, t = h - x1, b = h - x0;
    }
    // Every offset lies within the source rectangle's own extent, so the sums stay in range.
    return cJNRect(int32(sourceRect.left + l), int32(sourceRect.top + t), int32(sourceRect.left + r),
                   int32(sourceRect.top + b));
}

} // namespace nKWGraphs
