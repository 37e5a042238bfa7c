#include "gfx2d/buffer/span_list.h"

#include <algorithm>
#include <cmath>

#include "gfx2d/buffer/saturate.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace {

int16 Column(int64 fixed) {
    return int16(std::clamp<int64>(fixed >> 16, INT16_MIN, INT16_MAX));
}

// 16.16 edge positions are held within +-2^60: far past any column a span can name, and far from
// overflow when stepped.
constexpr int64 kFar = int64(1) << 60;

int64 Stepped(int64 x, int64 step, int64 rows) {
    const __int128 moved = __int128(x) + __int128(step) * rows;
    return int64(std::clamp<__int128>(moved, -kFar, kFar));
}

} // namespace

void cJNSpanList::SetEllipse(float x1, float y1, float x2, float y2) {
    mSpans.clear();
    int32 ys = gfx2d::CeilToInt(y1 - 0.5f);
    int32 ye = gfx2d::CeilToInt(y2 - 0.5f);
    if (ys > ye)
        return;
    const float h = y2 - y1;
    if (h == 0.0f)
        return;
    const float ratio = (x2 - x1) / h;
    const float r2 = 0.25f * h * h;
    const float cx = 0.5f * (x1 + x2) - 0.5f;
    const float cy = 0.5f * (y1 + y2) - 0.5f;
    ys = std::max(ys, mTop);
    ye = int32(std::min<int64>(ye, int64(mBottom) - 1));
    if (ys > ye)
        return;
    mSpans.reserve(size_t(std::min<int64>(int64(ye) - ys + 1, 65536)));
    for (int32 y = ys;; ++y) {
        const float dy = float(y) - cy;
        const float q = r2 - dy * dy;
        if (q > 0.0f) {
            const float half = ratio * std::sqrt(q);
            const int32 xb = gfx2d::CeilToInt(cx - half), xe = gfx2d::CeilToInt(cx + half);
            if (xe > xb)
                mSpans.push_back({y, int16(std::clamp(xb, int32(INT16_MIN), int32(INT16_MAX))),
                                  int16(std::clamp(xe, int32(INT16_MIN), int32(INT16_MAX)))});
        }
        if (y == ye)
            break;
    }
}

void cJNSpanList::SetPolygonSimple(const float* points, int32 n) {
    mSpans.clear();
    if (n < 3)
        return;
    int32 top = 0;
    for (int32 i = 1; i < n; ++i)
        if (points[2 * i + 1] < points[2 * top + 1])
            top = i;
    std::vector<sPolygonPoint> p;
    p.resize(size_t(n));
    for (int32 i = 0; i < n; ++i) {
        const int32 k = (top + i) % n;
        const float x = points[2 * k] - 0.5f, y = points[2 * k + 1] - 0.5f;
        p[size_t(i)] = {x, y, gfx2d::CeilToInt(y)};
    }
    RasterizeSimplePolygon(p.data(), n);
}

void cJNSpanList::RasterizeSimplePolygon(const sPolygonPoint* p, int32 n) {
    if (n < 3)
        return;
    struct Edge {
        int64 x = 0;
        int64 step = 0;
        int32 end = 0;
    };
    // Sets an edge from corner a to corner b up for row y.
    const auto setUp = [](Edge& e, const sPolygonPoint& a, const sPolygonPoint& b, int64 y) {
        const double slope = (double(b.x) - a.x) / (double(b.y) - a.y);
        e.x = std::clamp<int64>(gfx2d::FloorToInt64(65536.0 * (slope * (double(y) - a.y) + a.x) + 0.5), -kFar,
                                kFar) +
              0xFFFF;
        e.step = std::clamp<int64>(gfx2d::FloorToInt64(65536.0 * slope + 0.5), -kFar, kFar);
        e.end = b.iy;
    };
    int64 y = p[0].iy; // 64 bits: rows run one past the last 32-bit row
    Edge left, right;
    left.end = right.end = y;
    int32 li = 0, ri = n; // the right chain walks p[n - 1], p[n - 2], ...
    for (;;) {
        if (y == left.end) {
            int32 next = li;
            do {
                ++next;
                if (next >= n)
                    return;
            } while (p[next].iy <= y);
            setUp(left, p[next - 1], p[next], y);
            li = next;
        }
        if (y == right.end) {
            int32 at = ri;
            for (;;) {
                const int32 next = at - 1;
                if (next <= 0 || p[next].iy < y)
                    return; // the chains have met
                if (p[next].iy > y)
                    break;
                at = next;
            }
            setUp(right, p[at % n], p[at - 1], y);
            ri = at - 1;
        }
        if (y >= mBottom)
            return;
        if (y < mTop) {
            // Step over the rows above the window in one go: k steps of an edge are k additions.
            const int64 k = std::min<int64>({mTop, left.end, right.end}) - y;
            left.x = Stepped(left.x, left.step, k);
            right.x = Stepped(right.x, right.step, k);
            y += k;
            continue;
        }
        // The chains meet the rows from either side, whichever way round the corners are listed.
        const int16 a = Column(left.x), b = Column(right.x);
        mSpans.push_back({int32(y), std::min(a, b), std::max(a, b)});
        left.x = Stepped(left.x, left.step, 1);
        right.x = Stepped(right.x, right.step, 1);
        ++y;
    }
}

void cJNSpanList::Draw(cIKWBuffer* b, uint32 color) const {
    cJNRect area;
    b->GetBufferArea(area);
    auto it = mSpans.begin();
    while (it != mSpans.end() && it->y < area.top)
        ++it;
    if (!b->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill))
        return;
    for (; it != mSpans.end() && it->y < area.bottom; ++it) {
        const int32 xb = std::max<int32>(it->xBegin, area.left), xe = std::min<int32>(it->xEnd, area.right);
        if (xb < xe)
            b->Fill(color, xb, it->y, xe, it->y + 1, nullptr);
    }
    b->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);
}
