#include "gfx2d/buffer/buffer_clip.h"

#include <algorithm>
#include <cstdint>

#include "gfx2d/buffer/saturate.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace {

constexpr uint32 kLeft = 4, kRight = 8, kAbove = 1, kBelow = 2;

uint32 Code(int32 x, int32 y, int32 left, int32 top, int32 right, int32 bottom) {
    uint32 code = 0;
    if (x < left)
        code |= kLeft;
    if (x > right)
        code |= kRight;
    if (y < top)
        code |= kAbove;
    if (y > bottom)
        code |= kBelow;
    return code;
}

// a + (b - a) * (e - c) / (d - c), the product in 128 bits so that far coordinates cannot overflow
// (each factor takes up to 33 bits); the division truncates toward zero.
int32 Intercept(int32 a, int32 b, int32 e, int32 c, int32 d) {
    return int32(int64(a) + int64(__int128(int64(b) - a) * (int64(e) - c) / (int64(d) - c)));
}

// v + by, held to the 32-bit range: rectangles from data may sit at the ends of it.
int32 Moved(int32 v, int64 by) {
    return int32(std::clamp<int64>(int64(v) + by, INT32_MIN, INT32_MAX));
}

} // namespace

namespace gfx2d {

bool GenericBufferClip(cIKWBuffer* dest, cJNRect& src, cJNRect& dst, const cJNRect* clip,
                       cIKWBuffer* source) {
    cJNRect area;
    dest->GetBufferArea(area);
    if (dst.right > area.right) {
        src.right = Moved(src.right, int64(area.right) - dst.right);
        dst.right = area.right;
        if (dst.right <= dst.left)
            return false;
    }
    if (dst.left < 0) {
        src.left = Moved(src.left, -int64(dst.left));
        dst.left = 0;
        if (dst.left >= dst.right)
            return false;
    }
    if (dst.bottom > area.bottom) {
        src.bottom = Moved(src.bottom, int64(area.bottom) - dst.bottom);
        dst.bottom = area.bottom;
        if (dst.bottom <= dst.top)
            return false;
    }
    if (dst.top < 0) {
        src.top = Moved(src.top, -int64(dst.top));
        dst.top = 0;
        if (dst.top >= dst.bottom)
            return false;
    }
    if (clip) {
        if (dst.right > clip->right) {
            src.right = Moved(src.right, int64(clip->right) - dst.right);
            dst.right = clip->right;
        }
        if (clip->left > dst.left) {
            src.left = Moved(src.left, int64(clip->left) - dst.left);
            dst.left = clip->left;
        }
        if (dst.bottom > clip->bottom) {
            src.bottom = Moved(src.bottom, int64(clip->bottom) - dst.bottom);
            dst.bottom = clip->bottom;
        }
        if (clip->top > dst.top) {
            src.top = Moved(src.top, int64(clip->top) - dst.top);
            dst.top = clip->top;
        }
    }
    if (source) {
        cJNRect limit;
        source->GetBufferArea(limit);
        if (src.left < limit.left) {
            dst.left = Moved(dst.left, int64(limit.left) - src.left);
            src.left = limit.left;
        }
        if (src.top < limit.top) {
            dst.top = Moved(dst.top, int64(limit.top) - src.top);
            src.top = limit.top;
        }
        if (src.right > limit.right) {
            dst.right = Moved(dst.right, int64(limit.right) - src.right);
            src.right = limit.right;
        }
        if (src.bottom > limit.bottom) {
            dst.bottom = Moved(dst.bottom, int64(limit.bottom) - src.bottom);
            src.bottom = limit.bottom;
        }
        if (src.left >= src.right || src.top >= src.bottom)
            return false;
    }
    return dst.left < dst.right && dst.top < dst.bottom;
}

bool GenericBufferClipStretch(cIKWBuffer* dest, cJNRect& src, cJNRect& dst, const cJNRect* clip) {
    if (dst.right == dst.left || dst.bottom == dst.top)
        return false;
    const float ratioX = float(int64(src.right) - src.left) / float(int64(dst.right) - dst.left);
    const float ratioY = float(int64(src.bottom) - src.top) / float(int64(dst.bottom) - dst.top);
    const cJNRect entry = dst;
    bool changed = false;
    const int32 width = int32(dest->Width());
    const int32 height = int32(dest->Height());
    if (dst.right > width) {
        dst.right = width;
        changed = true;
        if (dst.right <= dst.left)
            return false;
    }
    if (dst.left < 0) {
        dst.left = 0;
        changed = true;
        if (dst.left >= dst.right)
            return false;
    }
    if (dst.bottom > height) {
        dst.bottom = height;
        changed = true;
        if (dst.bottom <= dst.top)
            return false;
    }
    if (dst.top < 0) {
        dst.top = 0;
        changed = true;
        if (dst.top >= dst.bottom)
            return false;
    }
    if (clip) {
        if (dst.right > clip->right) {
            dst.right = clip->right;
            changed = true;
        }
        if (clip->left > dst.left) {
            dst.left = clip->left;
            changed = true;
        }
        if (dst.bottom > clip->bottom) {
            dst.bottom = clip->bottom;
            changed = true;
        }
        if (clip->top > dst.top) {
            dst.top = clip->top;
            changed = true;
        }
    }
    if (dst.left >= dst.right || dst.top >= dst.bottom)
        return false;
    if (!changed)
        return true;
    if ((ratioX == 0.5f && dst.right - dst.left == 1) || (ratioY == 0.5f && dst.bottom - dst.top == 1))
        return false;
    if (dst.left != entry.left)
        src.left = Moved(src.left, TruncToInt(double(ratioX * float(int64(dst.left) - entry.left))));
    if (dst.top != entry.top)
        src.top = Moved(src.top, TruncToInt(double(ratioY * float(int64(dst.top) - entry.top))));
    src.right = TruncToInt(double(ratioX * float(dst.right - dst.left) + float(src.left)));
    src.bottom = TruncToInt(double(ratioY * float(dst.bottom - dst.top) + float(src.top)));
    // A source collapsed to no width keeps one column; at the lowest coordinate there is none to
    // its left, so it grows to the right instead.
    if (src.left == src.right) {
        if (src.left == 0 || src.left == INT32_MIN)
            ++src.right;
        else
            --src.left;
    }
    if (src.top == src.bottom) {
        if (src.top == 0 || src.top == INT32_MIN)
            ++src.bottom;
        else
            --src.top;
    }
    return true;
}

bool ClipLineToRect(int32& x1, int32& y1, int32& x2, int32& y2, int32 left, int32 top, int32 right,
                    int32 bottom) {
    int32 ax = x1, ay = y1, bx = x2, by = y2;
    uint32 codeA = Code(ax, ay, left, top, right, bottom);
    uint32 codeB = Code(bx, by, left, top, right, bottom);
    // Each pass moves one end onto an edge; a valid rectangle needs at most four passes, and a
    // reversed one (right < left) is rejected rather than walked for ever.
    for (int pass = 0;; ++pass) {
        if ((codeA | codeB) == 0)
            break;
        if ((codeA & codeB) != 0 || pass == 8)
            return false;
        const bool first = codeA != 0;
        const uint32 code = first ? codeA : codeB;
        int32 x, y;
        if ((code & (kAbove | kBelow)) != 0 && ay == by)
            return false;
        if ((code & (kAbove | kBelow)) == 0 && ax == bx)
            return false;
        if (code & kAbove) {
            y = top;
            x = Intercept(ax, bx, y, ay, by);
        } else if (code & kBelow) {
            y = bottom;
            x = Intercept(ax, bx, y, ay, by);
        } else if (code & kRight) {
            x = right;
            y = Intercept(ay, by, x, ax, bx);
        } else {
            x = left;
            y = Intercept(ay, by, x, ax, bx);
        }
        if (first) {
            ax = x;
            ay = y;
            codeA = Code(ax, ay, left, top, right, bottom);
        } else {
            bx = x;
            by = y;
            codeB = Code(bx, by, left, top, right, bottom);
        }
    }
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
    return true;
}

} // namespace gfx2d
