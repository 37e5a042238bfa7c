// The draw context's rasterisers: operations an engine asks to have as spans become horizontal
// pixel spans clipped to the context's clip, handed to the engine in one list per operation.
//
// Fills cover a pixel when its centre is inside: an edge at v gives the first covered pixel
// ceil(v - 0.5). Lines and curves run in 24.8 fixed point: a Bresenham walk that starts at the
// sub-pixel end and judges end pixels by the diamond rule (a pixel is drawn when the line leaves
// the diamond inscribed in it), so segments joined end to end draw their shared pixel once; curves
// are walked by forward differences in 64-bit fixed point.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gfx2d/buffer/saturate.h"
#include "gfx2d/buffer/span_list.h"
#include "gfx2d/draw/kw_draw_context.h"

namespace {

// 24.8 fixed point of a coordinate, held within +-2^30 (four million pixels) so that the line
// arithmetic below stays far from overflow.
int32 Fixed(float v) {
    return int32(
        std::clamp<int64>(gfx2d::FloorToInt64(double(v) * 256.0 + 0.5), -(int64(1) << 30), int64(1) << 30));
}

constexpr float kKappa = 0.5522848f;

} // namespace

void cKWDrawContext::AddSpan(int32 y, int32 xBegin, int32 xEnd) {
    // Long lists go to the engine in batches that stay in the cache; the engine draws spans in
    // order, so the pixels are the same as from one list.
    constexpr size_t kBatchWords = 2 * 4096;
    if (mSpans.size() >= kBatchWords && !mBltFromTarget) {
        FlushSpans();
        mSpans.clear();
    }
    mSpans.push_back((uint32(y) << 16) | (uint32(xBegin) & 0xFFFF));
    mSpans.push_back((uint32(y) << 16) | (uint32(xEnd) & 0xFFFF));
}

void cKWDrawContext::FlushSpans() {
    if (!mSpans.empty() && mpEngine)
        mpEngine->DrawPreclippedSpanList(mSpans.data(), int32(mSpans.size() / 2));
}

void cKWDrawContext::RasterizeDrawPoint(const float* points, int32 count) {
    std::vector<float> rects;
    rects.reserve(size_t(count) * 4);
    for (int32 i = 0; i < count; ++i) {
        const float x = points[2 * i], y = points[2 * i + 1];
        rects.insert(rects.end(), {x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f});
    }
    DrawNoTransform(kFillRect, rects.data(), count * 2);
}

void cKWDrawContext::RasterizeEllipse(const float* points, int32 count) {
    std::vector<float> curves;
    for (int32 e = 0; e + 1 < count; e += 2) {
        const float x1 = points[2 * e], y1 = points[2 * e + 1], x2 = points[2 * e + 2],
                    y2 = points[2 * e + 3];
        const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
        const float rx = std::fabs(x1 - x2) * 0.5f, ry = std::fabs(y1 - y2) * 0.5f;
        const float kx = kKappa * rx, ky = kKappa * ry;
        curves.insert(curves.end(), {cx + rx, cy, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry});
        curves.insert(curves.end(), {cx, cy + ry, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy});
        curves.insert(curves.end(), {cx - rx, cy, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry});
        curves.insert(curves.end(), {cx, cy - ry, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy});
    }
    DrawNoTransform(kDrawCubicBezier, curves.data(), int32(curves.size() / 2));
}

void cKWDrawContext::RasterizeFillRect(const float* points, int32 count) {
    mSpans.clear();
    const cJNRect& clip = mEngineClip;
    for (int32 i = 0; i + 1 < count; i += 2) {
        const int32 left = std::max(gfx2d::CeilToInt(double(points[2 * i]) - 0.5), clip.left);
        const int32 top = std::max(gfx2d::CeilToInt(double(points[2 * i + 1]) - 0.5), clip.top);
        const int32 right = std::min(gfx2d::CeilToInt(double(points[2 * i + 2]) - 0.5), clip.right);
        const int32 bottom = std::min(gfx2d::CeilToInt(double(points[2 * i + 3]) - 0.5), clip.bottom);
        if (top < bottom && left < right)
            for (int32 y = top; y < bottom; ++y)
                AddSpan(y, left, right);
    }
    FlushSpans();
}

void cKWDrawContext::RasterizeFillEllipse(const float* points, int32 count) {
    mSpans.clear();
    const cJNRect& clip = mEngineClip;
    for (int32 e = 0; e + 1 < count; e += 2) {
        const float xmin = std::min(points[2 * e], points[2 * e + 2]),
                    xmax = std::max(points[2 * e], points[2 * e + 2]);
        const float ymin = std::min(points[2 * e + 1], points[2 * e + 3]),
                    ymax = std::max(points[2 * e + 1], points[2 * e + 3]);
        const int32 top = std::max(gfx2d::CeilToInt(double(ymin) - 0.5), clip.top);
        const int32 bottom = std::min(gfx2d::CeilToInt(double(ymax) - 0.5), clip.bottom);
        const float ry = (ymax - ymin) / 2, rx = (xmax - xmin) / 2;
        const float cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
        if (!(ry * ry > 0.0f))
            continue;
        for (int32 y = top; y < bottom; ++y) {
            const float dy = float(y) - (cy - 0.5f);
            const float q = ry * ry - dy * dy;
            if (!(q > 0.0f))
                continue;
            const float w = (rx / ry) * std::sqrt(q);
            const int32 left = std::max(gfx2d::CeilToInt(double((cx - 0.5f) - w)), clip.left);
            const int32 right = std::min(gfx2d::CeilToInt(double((cx - 0.5f) + w)), clip.right);
            if (left < right)
                AddSpan(y, left, right);
        }
    }
    FlushSpans();
}

void cKWDrawContext::RasterizeConvex(const float* points, int32 count, int32 perShape) {
    mSpans.clear();
    if (perShape < 3)
        return;
    const cJNRect& clip = mEngineClip;
    cJNSpanList list;
    list.SetRowWindow(clip.top, clip.bottom);
    for (int32 s = 0; s + perShape <= count; s += perShape) {
        list.SetPolygonSimple(points + 2 * s, perShape);
        for (const cJNSpanList::Span& span : list.Spans()) {
            if (span.y < clip.top)
                continue;
            if (span.y >= clip.bottom)
                break;
            const int32 xb = std::max<int32>(span.xBegin, clip.left),
                        xe = std::min<int32>(span.xEnd, clip.right);
            if (xb < xe)
                AddSpan(span.y, xb, xe);
        }
    }
    FlushSpans();
}

void cKWDrawContext::RasterizeLine(const float* points, int32 count) {
    mSpans.clear();
    for (int32 i = 0; i + 1 < count; i += 2)
        RasterizeLineFixedPt(Fixed(points[2 * i]), Fixed(points[2 * i + 1]), Fixed(points[2 * i + 2]),
                             Fixed(points[2 * i + 3]));
    FlushSpans();
}

void cKWDrawContext::RasterizeCubicBezier(const float* points, int32 count) {
    mSpans.clear();
    constexpr int kFraction = 30;
    for (int32 c = 0; c + 3 < count; c += 4) {
        const float* p = points + 2 * c;
        int64 X[4][2];
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 2; ++k)
                X[i][k] = Fixed(p[2 * i + k]);
        int64 a[2], b[2], cc[2];
        int64 M = 0;
        for (int k = 0; k < 2; ++k) {
            a[k] = (X[3][k] - X[0][k]) - 3 * (X[2][k] - X[1][k]);
            b[k] = 3 * (X[2][k] + X[0][k]) - 6 * X[1][k];
            cc[k] = 3 * (X[1][k] - X[0][k]);
            M = std::max({M, std::abs(6 * a[k] + 2 * b[k]), std::abs(2 * b[k])});
        }
        // N steps, a power of two up to 1024, so that the second difference stays within 4/256.
        int shift = 0;
        for (int64 threshold = 4, step = 1024; threshold < M && step > 1; threshold *= 4, step /= 2)
            ++shift;
        const int32 n = 1 << shift;
        int64 pos[2], d1[2], d2[2], d3[2];
        for (int k = 0; k < 2; ++k) {
            const int64 a3 = a[k] * (int64(1) << (kFraction - 3 * shift));
            const int64 b2 = b[k] * (int64(1) << (kFraction - 2 * shift));
            const int64 c1 = cc[k] * (int64(1) << (kFraction - shift));
            d1[k] = a3 + b2 + c1;
            d2[k] = 6 * a3 + 2 * b2;
            d3[k] = 6 * a3;
            pos[k] = X[0][k] * (int64(1) << kFraction) + (int64(1) << (kFraction - 1));
        }
        int32 px = int32(X[0][0]), py = int32(X[0][1]);
        for (int32 i = 0; i < n; ++i) {
            for (int k = 0; k < 2; ++k) {
                pos[k] += d1[k];
                d1[k] += d2[k];
                d2[k] += d3[k];
            }
            const int32 x = int32(pos[0] >> kFraction), y = int32(pos[1] >> kFraction);
            RasterizeLineFixedPt(px, py, x, y);
            px = x;
            py = y;
        }
    }
    FlushSpans();
}

void cKWDrawContext::RasterizeLineFixedPt(int32 x1In, int32 y1In, int32 x2In, int32 y2In) {
    int64 x1 = x1In | 1, y1 = y1In | 1, x2 = x2In | 1, y2 = y2In | 1;
    const cJNRect& clip = mEngineClip;
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return;
    const bool yMajor = std::abs(y2 - y1) > std::abs(x2 - x1);
    // Major and minor coordinates of both ends, and the clip on each axis.
    int64 ma1 = yMajor ? y1 : x1, mi1 = yMajor ? x1 : y1;
    int64 ma2 = yMajor ? y2 : x2, mi2 = yMajor ? x2 : y2;
    const int64 majorFirst = yMajor ? clip.top : clip.left,
                majorLast = (yMajor ? clip.bottom : clip.right) - 1;
    const int64 minorLow = yMajor ? clip.left : clip.top, minorHigh = (yMajor ? clip.right : clip.bottom) - 1;

    // The diamond rule, judged in the direction the segment was given.
    const bool forward = ma2 >= ma1;
    const auto judge = [forward](int64 major, int64 minor, bool& beyond, bool& inside) {
        const int64 fMajor = major & 255, fMinor = minor & 255;
        beyond = forward ? fMajor >= 128 : fMajor < 128;
        inside = std::abs(fMajor - 128) + std::abs(fMinor - 128) <= 128;
    };
    bool beyond1, inside1, beyond2, inside2;
    judge(ma1, mi1, beyond1, inside1);
    judge(ma2, mi2, beyond2, inside2);
    bool drawFirst = !(beyond1 && !inside1);
    bool drawLast = beyond2 && !inside2;
    if (!forward) {
        std::swap(ma1, ma2);
        std::swap(mi1, mi2);
        std::swap(drawFirst, drawLast);
    }
    const int64 step = mi2 >= mi1 ? 1 : -1;
    const int64 D = ma2 - ma1, d = std::abs(mi2 - mi1);
    // The clip's minor edges in the direction of travel.
    const int64 minorFirst = step > 0 ? minorLow : minorHigh, minorLast = step > 0 ? minorHigh : minorLow;
    const auto before = [step](int64 a, int64 b) { return step > 0 ? a < b : a > b; };

    int64 major = ma1 >> 8, minor = mi1 >> 8;
    int64 majorEnd = ma2 >> 8;
    const int64 minorEndPixel = mi2 >> 8;
    const int64 centreMajor = major * 256 + 128, centreMinor = minor * 256 + 128;
    int64 error = D + (((centreMajor - ma1) * (-2 * d) + 2 * D * step * (centreMinor - mi1)) >> 8);
    const auto advance = [&] {
        error -= 2 * d;
        ++major;
        if (error < 0) {
            error += 2 * D;
            minor += step;
        }
    };
    if (!drawFirst)
        advance();
    if (!drawLast)
        --majorEnd;
    if (error < 0) {
        error += 2 * D;
        minor += step;
    } else if (error >= 2 * D && D > 0) {
        error -= 2 * D;
        minor -= step;
    }

    // Clip along the major axis.
    if (major < majorFirst) {
        const int64 skipped = majorFirst - major;
        major = majorFirst;
        error -= 2 * d * skipped;
        if (error < 0 && D > 0) {
            const int64 rows = (-error + 2 * D - 1) / (2 * D);
            error += 2 * D * rows;
            minor += step * rows;
        }
    }
    majorEnd = std::min(majorEnd, majorLast);
    // Clip along the minor axis.
    if (before(minor, minorFirst)) {
        if (before(minorEndPixel, minorFirst) || d == 0)
            return;
        error += 2 * D * std::abs(minorFirst - minor);
        minor = minorFirst;
        if (error >= 2 * D) {
            const int64 k = (error - 2 * D) / (2 * d) + 1;
            major += k;
            error -= 2 * d * k;
        }
    }
    if (before(minorLast, minorEndPixel)) {
        if (before(minorLast, minor) || d == 0)
            return;
        majorEnd = std::min(majorEnd, major + (2 * D * std::abs(minorLast - minor) + error) / (2 * d));
    }
    // One span per pixel, except that a run of pixels along one row (a flat line) shares a span.
    const size_t firstWord = mSpans.size();
    while (major <= majorEnd) {
        const int64 x = yMajor ? minor : major, y = yMajor ? major : minor;
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) {
            const uint32 begin = (uint32(y) << 16) | uint32(x);
            if (!yMajor && mSpans.size() > firstWord && mSpans.back() == begin)
                ++mSpans.back();
            else
                AddSpan(int32(y), int32(x), int32(x) + 1);
        }
        advance();
    }
}
