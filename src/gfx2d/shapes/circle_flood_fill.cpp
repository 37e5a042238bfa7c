#include "gfx2d/shapes/circle_flood_fill.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace gfx2d {

namespace {

constexpr int32 kCircleLimit = 4096;

uint32 LoadRawPixel(const uint8* p, uint32 bytes) {
    uint32 v = 0;
    for (uint32 i = 0; i < bytes; ++i)
        v |= uint32(p[i]) << (8 * i);
    return v;
}
void StoreRawPixel(uint8* p, uint32 bytes, uint32 v) {
    for (uint32 i = 0; i < bytes; ++i)
        p[i] = uint8(v >> (8 * i));
}
uint32 ReduceToPixel(uint32 color, uint32 bytes) {
    return bytes >= 4 ? color : color & ((1u << (8 * bytes)) - 1);
}

// The midpoint walk of radius r: the x at which each row from end to r − 1 was entered.
struct MidpointWalk {
    int32 radius = 0;
    int32 end = 0;
    std::vector<int32> entry; // entry[y − end]

    explicit MidpointWalk(int32 r) : radius(r) {
        int32 x = 0, y = r, d = 1 - r, dE = 3, dSE = 5 - 2 * r;
        std::vector<int32> byRow(size_t(std::max(r, 0)) + 1, 0);
        while (x < y) {
            ++x;
            if (d < 0) {
                d += dE, dE += 2, dSE += 2;
            } else {
                d += dSE, dE += 2, dSE += 4, --y;
                byRow[size_t(y)] = x;
            }
        }
        end = y;
        entry.assign(byRow.begin() + end, byRow.begin() + std::max(end, r));
    }
    int32 Entry(int32 row) const { return entry[size_t(row - end)]; }
    // Inside the outline: rows below the walk's end whole, the others up to their entry column.
    bool Inside(int32 p, int32 q) const { return q < end || (q <= radius - 1 && p <= Entry(q)); }
};

struct PixelTarget {
    uint8* pixels;
    int32 stride;
    uint32 bytes;
    int32 width, height;
    uint32 value;
    void Set(int32 x, int32 y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        StoreRawPixel(pixels + intptr_t(stride) * y + intptr_t(x) * bytes, bytes, value);
    }
};

// Every visible pixel of the square around the centre that `keep` accepts, by (p, q) = the smaller
// and larger of |dx| and |dy|.
template <class Keep> void SetRegion(const PixelTarget& t, int32 cx, int32 cy, int32 r, Keep keep) {
    const int32 y0 = std::max(cy - r, 0), y1 = std::min(cy + r, t.height - 1);
    const int32 x0 = std::max(cx - r, 0), x1 = std::min(cx + r, t.width - 1);
    for (int32 y = y0; y <= y1; ++y)
        for (int32 x = x0; x <= x1; ++x) {
            const int32 ax = std::abs(x - cx), ay = std::abs(y - cy);
            if (keep(std::min(ax, ay), std::max(ax, ay)))
                t.Set(x, y);
        }
}

} // namespace

bool JNDrawDrawCircle(cIKWBuffer* buffer, int32 x1, int32 y1, int32 x2, int32 y2, uint32 color,
                      uint32 thickness) {
    (void)y2;
    if (buffer == nullptr)
        return false;
    // The square's width in 64 bits: the corners may lie at the ends of the 32-bit range.
    const int64 side = int64(x2) - x1;
    if (side >= 0 && uint64(side / 2) <= thickness) {
        // Thickness reaching the radius: the filled disc of the square (its far edge held to the
        // 32-bit range).
        FillEllipse(buffer, x1, y1, x2, int32(std::min<int64>(int64(y1) + side, INT32_MAX)), color);
        return true;
    }
    if (x2 < x1)
        return false;
    const int64 bottom = int64(y1) + side;
    for (int64 v : {int64(x1), int64(y1), int64(x2), bottom})
        if (v < -kCircleLimit || v > kCircleLimit)
            return false;
    // Refused whatever the buffer holds, as the other refusals are.
    if (thickness == 0)
        return false;
    const int32 r = (x2 - x1) / 2, cx = (x1 + x2) / 2, cy = y1 + r;
    uint8* pixels = buffer->GetColorSurfaceBits();
    const uint32 bytes = buffer->GetBytesPerPixel();
    if (pixels == nullptr || bytes == 0 || bytes > 4)
        return true;
    const PixelTarget t{pixels,
                        buffer->GetColorSurfaceStride(),
                        bytes,
                        int32(buffer->Width()),
                        int32(buffer->Height()),
                        ReduceToPixel(color, bytes)};

    t.Set(cx - r, cy), t.Set(cx + r, cy), t.Set(cx, cy - r), t.Set(cx, cy + r);
    if (thickness == 1) {
        int32 x = 0, y = r, d = 1 - r, dE = 3, dSE = 5 - 2 * r;
        while (x < y) {
            ++x;
            if (d < 0) {
                d += dE, dE += 2, dSE += 2;
            } else {
                d += dSE, dE += 2, dSE += 4, --y;
            }
            for (int32 sx : {-1, 1})
                for (int32 sy : {-1, 1}) {
                    t.Set(cx + sx * x, cy + sy * y);
                    t.Set(cx + sx * y, cy + sy * x);
                }
        }
        return true;
    }
    // A ring: inside the outer walk and not inside the inner one.
    const MidpointWalk outer(r), inner(r - int32(thickness));
    const int32 ri = inner.radius;
    SetRegion(t, cx, cy, r, [&](int32 p, int32 q) {
        if (q >= r || !outer.Inside(p, q))
            return false;
        return !(q < ri && (q < inner.end || p < inner.Entry(q)));
    });
    return true;
}

bool FloodFillImp(int32 x, int32 y, uint32 width, uint32 height, uint8* pixels, int32 stride,
                  uint32 bytesPerPixel, uint32 color, uint32 queueCapacity) {
    if (x < 0 || y < 0 || uint32(x) >= width || uint32(y) >= height)
        return true;
    const uint32 bytes = bytesPerPixel;
    auto at = [&](int32 px, int32 py) { return pixels + intptr_t(stride) * py + intptr_t(px) * bytes; };
    const uint32 oldValue = LoadRawPixel(at(x, y), bytes);
    const uint32 newValue = ReduceToPixel(color, bytes);
    if (oldValue == newValue)
        return true;

    // Pixels set so far, one bit each.
    const size_t bitWords = (size_t(width) * height + 63) / 64;
    std::unique_ptr<uint64[]> filled(new (std::nothrow) uint64[bitWords]());
    if (!filled)
        return false;
    auto isFilled = [&](int32 px, int32 py) {
        const size_t i = size_t(py) * width + size_t(px);
        return (filled[i / 64] >> (i % 64)) & 1;
    };
    // A set pixel holds the new value, which differs from the old one.
    auto isOld = [&](int32 px, int32 py) { return LoadRawPixel(at(px, py), bytes) == oldValue; };
    auto set = [&](int32 px, int32 py) {
        StoreRawPixel(at(px, py), bytes, newValue);
        const size_t i = size_t(py) * width + size_t(px);
        filled[i / 64] |= uint64(1) << (i % 64);
    };

    // Pending segments: explore row ys + dy from xl to xr. A ring queue of fixed size; a segment
    // that finds it full is dropped and recovered by the rescan below.
    struct HorizontalSegment {
        int32 y, xl, xr, dy;
    };
    queueCapacity = std::max<uint32>(queueCapacity, 4);
    std::vector<HorizontalSegment> queue(queueCapacity);
    uint32 head = 0, count = 0;
    bool dropped = false;
    const int32 w = int32(width), h = int32(height);
    auto push = [&](int32 ys, int32 xl, int32 xr, int32 dy) {
        if (ys + dy < 0 || ys + dy >= h)
            return;
        if (count == queueCapacity) {
            dropped = true;
            return;
        }
        queue[(head + count) % queueCapacity] = {ys, xl, xr, dy};
        ++count;
    };

    push(y, x, x, 1);
    push(y + 1, x, x, -1);
    for (;;) {
        while (count) {
            const HorizontalSegment s = queue[head];
            head = (head + 1) % queueCapacity;
            --count;
            const int32 row = s.y + s.dy;
            int32 px = s.xl;
            while (px >= 0 && isOld(px, row))
                set(px--, row);
            int32 l = 0;
            bool skip = px >= s.xl;
            if (!skip) {
                l = px + 1;
                if (l < s.xl)
                    push(row, l, s.xl - 1, -s.dy);
                px = s.xl + 1;
            }
            for (;;) {
                if (!skip) {
                    while (px < w && isOld(px, row))
                        set(px++, row);
                    push(row, l, px - 1, s.dy);
                    if (px > s.xr + 1)
                        push(row, s.xr + 1, px - 1, -s.dy);
                }
                skip = false;
                for (++px; px <= s.xr && !isOld(px, row); ++px) {
                }
                l = px;
                if (px > s.xr)
                    break;
            }
        }
        if (!dropped)
            break;
        // Some segments found the queue full: every unfilled region pixel next to a filled one
        // starts a segment again.
        dropped = false;
        for (int32 ry = 0; ry < h && !dropped; ++ry)
            for (int32 rx = 0; rx < w && !dropped; ++rx) {
                if (!isOld(rx, ry))
                    continue;
                if ((ry > 0 && isFilled(rx, ry - 1)) || (ry + 1 < h && isFilled(rx, ry + 1)) ||
                    (rx > 0 && isFilled(rx - 1, ry)) || (rx + 1 < w && isFilled(rx + 1, ry))) {
                    // As the seed: row ry + 1 at rx, and row ry from rx (whose span then reaches
                    // the rows on both sides).
                    push(ry, rx, rx, 1);
                    push(ry + 1, rx, rx, -1);
                }
            }
        if (!count && !dropped)
            break;
    }
    return true;
}

bool JNDrawFloodFill(cIKWBuffer* buffer, int32 x, int32 y, uint32 color) {
    if (buffer == nullptr)
        return false;
    const uint32 bits = buffer->GetBitsPerPixel();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    uint8* pixels = buffer->GetColorSurfaceBits();
    if (pixels == nullptr)
        return true;
    return FloodFillImp(x, y, buffer->Width(), buffer->Height(), pixels, buffer->GetColorSurfaceStride(),
                        bits / 8, color);
}

} // namespace gfx2d
