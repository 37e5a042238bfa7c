// The draw context's tessellators: operations an engine asks to have broken up become simpler
// operations (points and lines become quads, curves line quads, ellipses rings of quads or
// polygons, quads and polygons triangles), handed back through DrawNoTransform so that the engine
// is asked again about each simpler one. Each writes the current output buffer; DrawNoTransform
// swaps the two buffers, so the next level writes the other one while its input stays intact.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "gfx2d/draw/kw_draw_context.h"

namespace {

constexpr float kTwoPi = 6.28318f;

void Append(std::vector<float>& out, std::initializer_list<float> values) {
    out.insert(out.end(), values);
}

} // namespace

void cKWDrawContext::TesselateDrawPoint(const float* points, int32 count) {
    std::vector<float>& out = Output();
    out.clear();
    for (int32 i = 0; i < count; ++i) {
        const float x = points[2 * i], y = points[2 * i + 1];
        Append(out, {x - 0.5f, y - 0.5f, x + 0.5f, y - 0.5f, x + 0.5f, y + 0.5f, x - 0.5f, y + 0.5f});
    }
    DrawNoTransform(kFillQuad, out.data(), int32(out.size() / 2));
}

void cKWDrawContext::TesselateLine(const float* points, int32 count) {
    Output().clear();
    for (int32 i = 0; i + 1 < count; i += 2)
        TesselateLineAdd(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]);
    std::vector<float>& out = Output();
    DrawNoTransform(kFillQuad, out.data(), int32(out.size() / 2));
}

void cKWDrawContext::TesselateLineAdd(float x1, float y1, float x2, float y2) {
    std::vector<float>& out = Output();
    const float dx = x2 - x1, dy = y2 - y1;
    if (!mState.antialiasing) {
        // As wide as the line width across, half a pixel past both ends along.
        float h = float(mState.lineWidth) * 0.5f;
        float e;
        if (std::fabs(dx) < std::fabs(dy)) {
            if (dy <= 0) {
                h = -h;
                e = -0.5f;
            } else {
                e = 0.5f;
            }
            Append(out, {x1 + h, y1 - e, x1 - h, y1 - e, x2 - h, y2 + e, x2 + h, y2 + e});
        } else {
            if (dx <= 0) {
                h = -h;
                e = -0.5f;
            } else {
                e = 0.5f;
            }
            Append(out, {x1 - e, y1 - h, x1 - e, y1 + h, x2 + e, y2 + h, x2 + e, y2 - h});
        }
        return;
    }
    // The true perpendicular width, ends not extended.
    const float length2 = dx * dx + dy * dy;
    if (length2 > 1e-8f) {
        const float k = (mState.lineThickness * 0.5f) / std::sqrt(length2);
        const float nx = dy * k, ny = dx * k;
        Append(out, {x1 + nx, y1 - ny, x1 - nx, y1 + ny, x2 - nx, y2 + ny, x2 + nx, y2 - ny});
    } else {
        Append(out, {0, 0, 0, 0, 0, 0, 0, 0});
    }
}

void cKWDrawContext::TesselateCubicBezier(const float* points, int32 count) {
    Output().clear();
    for (int32 c = 0; c + 3 < count; c += 4) {
        const float* p = points + 2 * c;
        float a[2], b[2], cc[2], d[2];
        for (int k = 0; k < 2; ++k) {
            a[k] = -p[k] + 3 * p[2 + k] - 3 * p[4 + k] + p[6 + k];
            b[k] = 3 * p[k] - 6 * p[2 + k] + 3 * p[4 + k];
            cc[k] = 3 * (p[2 + k] - p[k]);
            d[k] = p[k];
        }
        float px = p[0], py = p[1];
        for (int i = 1; i <= 16; ++i) {
            const float t = float(i) / 16.0f;
            const float x = ((a[0] * t + b[0]) * t + cc[0]) * t + d[0];
            const float y = ((a[1] * t + b[1]) * t + cc[1]) * t + d[1];
            TesselateLineAdd(px, py, x, y);
            px = x;
            py = y;
        }
    }
    std::vector<float>& out = Output();
    DrawNoTransform(kFillQuad, out.data(), int32(out.size() / 2));
}

void cKWDrawContext::TesselateEllipse(const float* points, int32 count) {
    if (mState.antialiasing) {
        RasterizeEllipse(points, count);
        return;
    }
    std::vector<float>& out = Output();
    out.clear();
    for (int32 e = 0; e + 1 < count; e += 2) {
        const float x1 = points[2 * e], y1 = points[2 * e + 1], x2 = points[2 * e + 2],
                    y2 = points[2 * e + 3];
        const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
        const float rx = std::fabs(x1 - x2) * 0.5f, ry = std::fabs(y1 - y2) * 0.5f;
        const float r = std::max(rx, ry);
        int32 k = r > 1.0f ? int32(std::min(std::ceil(std::sqrt(r)), 65536.0f)) : 1;
        k = (k + 1) / 2;
        const int32 n = 8 * k;
        const float step = kTwoPi / float(n);
        float ox = 1.0f, oy = 0.0f;
        float angle = 0.0f;
        float prevInX = 0, prevInY = 0, prevOutX = 0, prevOutY = 0;
        int32 counter = k - 1;
        for (int32 i = 0; i <= n; ++i, angle += step) {
            const float ix = cx + rx * std::cos(angle), iy = cy + ry * std::sin(angle);
            const float outX = ix + ox, outY = iy + oy;
            if (i > 0)
                Append(out, {prevOutX, prevOutY, prevInX, prevInY, ix, iy, outX, outY});
            prevInX = ix;
            prevInY = iy;
            prevOutX = outX;
            prevOutY = outY;
            if (++counter == 2 * k) {
                counter = 0;
                const float nox = -oy, noy = ox;
                Append(out, {outX, outY, ix, iy, ix, iy, ix + nox, iy + noy});
                ox = nox;
                oy = noy;
                prevOutX = ix + ox;
                prevOutY = iy + oy;
            }
        }
    }
    DrawNoTransform(kFillQuad, out.data(), int32(out.size() / 2));
}

void cKWDrawContext::TesselateFillRect(const float* points, int32 count) {
    std::vector<float>& out = Output();
    out.clear();
    for (int32 i = 0; i + 1 < count; i += 2) {
        const float l = points[2 * i], t = points[2 * i + 1], r = points[2 * i + 2], b = points[2 * i + 3];
        // A rectangle whose right edge lies left of its left edge, or its bottom above its top, is
        // empty, as it is to the rasteriser; as a quad it would fill the mirrored rectangle.
        if (!(l < r && t < b))
            continue;
        Append(out, {l, t, r, t, r, b, l, b});
    }
    DrawNoTransform(kFillQuad, out.data(), int32(out.size() / 2));
}

void cKWDrawContext::TesselateFillEllipse(const float* points, int32 count) {
    for (int32 e = 0; e + 1 < count; e += 2) {
        const float x1 = points[2 * e], y1 = points[2 * e + 1], x2 = points[2 * e + 2],
                    y2 = points[2 * e + 3];
        const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
        const float rx = std::fabs(x1 - x2) * 0.5f, ry = std::fabs(y1 - y2) * 0.5f;
        const float r = std::max(rx, ry);
        const int32 k = r > 1.0f ? int32(std::min(std::ceil(std::sqrt(r)), 65536.0f)) : 1;
        const float s = kTwoPi / float(4 * k);
        std::vector<float>& out = Output();
        out.clear();
        for (int32 i = 1; i <= 4 * k; ++i) {
            const float angle = -s * float(i);
            Append(out, {cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
        }
        // The next ellipse writes this buffer again, not the one holding this level's input.
        const uint32 mine = mCurrent;
        DrawNoTransform(kFillPolygon, out.data(), int32(out.size() / 2));
        mCurrent = mine;
    }
}

void cKWDrawContext::TesselateFillQuad(const float* points, int32 count) {
    std::vector<float>& out = Output();
    out.clear();
    for (int32 q = 0; q + 3 < count; q += 4) {
        const float* p = points + 2 * q;
        Append(out, {p[0], p[1], p[2], p[3], p[4], p[5]});
        Append(out, {p[0], p[1], p[4], p[5], p[6], p[7]});
    }
    DrawNoTransform(kFillTri, out.data(), int32(out.size() / 2));
}

void cKWDrawContext::TesselateFillPolygon(const float* points, int32 count) {
    if (count < 3 || mpEngine == nullptr)
        return;
    // A fan from the first corner, straight to the engine.
    float tri[6] = {points[0], points[1], 0, 0, 0, 0};
    for (int32 i = 1; i + 1 < count; ++i) {
        tri[2] = points[2 * i];
        tri[3] = points[2 * i + 1];
        tri[4] = points[2 * i + 2];
        tri[5] = points[2 * i + 3];
        mpEngine->Draw(kFillTri, tri, 3);
    }
}
