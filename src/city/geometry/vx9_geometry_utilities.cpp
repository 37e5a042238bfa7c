#include "city/geometry/vx9_geometry_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VX9GeometryUtilities {

namespace {

constexpr float kTolerance = 0.01f;
// The ray-triangle determinant is |direction|·|e1|·|e2| times the sines and cosines of the angles
// between them; below this share of that product the triangle is taken as seen edge-on.
constexpr float kRelativeTriangleTolerance = 1e-6f;
constexpr uint32 kClipBufferVertices = 40;

float Dot(const float* u, const float* w) {
    return u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
}
void Sub(const float* u, const float* w, float* out) {
    out[0] = u[0] - w[0];
    out[1] = u[1] - w[1];
    out[2] = u[2] - w[2];
}
float Sqrt(float v) {
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

} // namespace

bool RayIntersectsBoundingBox(const float* origin, const float* direction, const float* boxMin,
                              const float* boxMax, float* where) {
    bool inside = true;
    bool outside[3] = {false, false, false};
    float candidate[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (origin[i] < boxMin[i]) {
            candidate[i] = boxMin[i];
            outside[i] = true;
            inside = false;
        } else if (origin[i] > boxMax[i]) {
            candidate[i] = boxMax[i];
            outside[i] = true;
            inside = false;
        }
    }
    if (inside) {
        if (where)
            std::copy(origin, origin + 3, where);
        return true;
    }
    float t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = outside[i] && direction[i] != 0.0f ? (candidate[i] - origin[i]) / direction[i] : -1.0f;
    int chosen = 0;
    if (t[0] < t[1])
        chosen = 1;
    if (t[chosen] < t[2])
        chosen = 2;
    if (t[chosen] < 0.0f)
        return false;
    float hit[3];
    for (int i = 0; i < 3; ++i) {
        if (i == chosen) {
            hit[i] = candidate[i];
            continue;
        }
        hit[i] = origin[i] + t[chosen] * direction[i];
        if (hit[i] < boxMin[i] || hit[i] > boxMax[i])
            return false;
    }
    if (where)
        std::copy(hit, hit + 3, where);
    return true;
}

bool RayIntersectsTriangle(const float* origin, const float* direction, const float* a, const float* b,
                           const float* c, float* where) {
    float e1[3], e2[3], h[3], s[3], q[3];
    Sub(b, a, e1);
    Sub(c, a, e2);
    CrossProduct(direction, e2, h);
    const float det = Dot(e1, h);
    const float scale = Sqrt(Dot(direction, direction)) * Sqrt(Dot(e1, e1)) * Sqrt(Dot(e2, e2));
    if (!(std::fabs(det) > kRelativeTriangleTolerance * scale))
        return false;
    const float inv = 1.0f / det;
    Sub(origin, a, s);
    const float u = Dot(s, h) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    CrossProduct(s, e1, q);
    const float v = Dot(direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = Dot(e2, q) * inv;
    if (t < 0.0f)
        return false; // the triangle lies behind the origin
    if (where) {
        for (int i = 0; i < 3; ++i)
            where[i] = origin[i] + t * direction[i];
    }
    return true;
}

void TriangleToPlaneEquation(const float* p1, const float* p2, const float* p3, float* plane) {
    const float x1 = p1[0], y1 = p1[1], z1 = p1[2];
    const float x2 = p2[0], y2 = p2[1], z2 = p2[2];
    const float x3 = p3[0], y3 = p3[1], z3 = p3[2];
    plane[0] = y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2);
    plane[1] = z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2);
    plane[2] = x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
    plane[3] = -(x1 * (y2 * z3 - y3 * z2) + x2 * (y3 * z1 - y1 * z3) + x3 * (y1 * z2 - y2 * z1));
}

float PointDistanceToRay(const float* point, const float* origin, const float* direction) {
    const float dd = Dot(direction, direction);
    const float t = dd != 0.0f ? (Dot(direction, point) - Dot(direction, origin)) / dd : 0.0f;
    float closest[3];
    for (int i = 0; i < 3; ++i)
        closest[i] = origin[i] + t * direction[i];
    return LengthOfLine(point, closest);
}

float PointDistanceToRectangle(const float* point, const float* rectMin, const float* rectMax) {
    const float dx = std::max({rectMin[0] - point[0], 0.0f, point[0] - rectMax[0]});
    const float dy = std::max({rectMin[1] - point[1], 0.0f, point[1] - rectMax[1]});
    if (dx == 0.0f)
        return dy;
    if (dy == 0.0f)
        return dx;
    return Sqrt(dx * dx + dy * dy);
}

bool RayIntersectsPlane(const float* origin, const float* direction, const float* plane, float* where) {
    const float denominator = Dot(plane, direction);
    const float numerator = Dot(plane, origin) + plane[3];
    if (std::fabs(denominator) < kTolerance) {
        if (std::fabs(numerator) < kTolerance) {
            if (where)
                std::copy(origin, origin + 3, where);
            return true;
        }
    } else {
        const float t = -(numerator / denominator);
        if (t >= 0.0f) {
            if (where) {
                for (int i = 0; i < 3; ++i)
                    where[i] = origin[i] + t * direction[i];
            }
            return true;
        }
    }
    if (where)
        where[0] = where[1] = where[2] = 0.0f;
    return false;
}

bool RaysIntersect2D(const float* p1, const float* d1, const float* p2, const float* d2, float* where) {
    const float det = d1[1] * d2[0] - d1[0] * d2[1];
    if (std::fabs(det) < kTolerance)
        return false;
    const float t = ((p2[1] - p1[1]) * d2[0] - (p2[0] - p1[0]) * d2[1]) / det;
    where[0] = p1[0] + t * d1[0];
    where[1] = p1[1] + t * d1[1];
    return true;
}

bool LinesIntersect2D(const float* a1, const float* a2, const float* b1, const float* b2, float* where) {
    const float ax = a2[0] - a1[0], ay = a2[1] - a1[1];
    const float bx = b1[0] - b2[0], by = b1[1] - b2[1];
    const float cx = b1[0] - a1[0], cy = b1[1] - a1[1];
    const float den = ax * by - bx * ay;
    if (std::fabs(den) < kTolerance)
        return false;
    const float t = (cx * by - bx * cy) / den;
    const float s = (ax * cy - cx * ay) / den;
    if (t < 0.0f || t > 1.0f || s < 0.0f || s > 1.0f)
        return false;
    if (where) {
        where[0] = a1[0] + t * ax;
        where[1] = a1[1] + t * ay;
    }
    return true;
}

float PointRelativeToRay2D(const float* point, const float* origin, const float* direction) {
    return (point[0] - origin[0]) * direction[1] - (point[1] - origin[1]) * direction[0];
}

float PointRelativeToLine2D(const float* point, const float* a, const float* b) {
    return (b[1] - a[1]) * (point[0] - a[0]) - (b[0] - a[0]) * (point[1] - a[1]);
}

bool PointInRectangle2D(const float* point, const float* rectMin, const float* rectMax) {
    return rectMin[0] <= point[0] && point[0] < rectMax[0] && rectMin[1] <= point[1] && point[1] < rectMax[1];
}

namespace {

void BoundingBox(const float* vertices, uint32 count, uint32 dims, float* boxMin, float* boxMax) {
    std::copy(vertices, vertices + dims, boxMin);
    std::copy(vertices, vertices + dims, boxMax);
    for (uint32 v = 1; v < count; ++v) {
        for (uint32 i = 0; i < dims; ++i) {
            const float value = vertices[v * dims + i];
            boxMin[i] = std::min(boxMin[i], value);
            boxMax[i] = std::max(boxMax[i], value);
        }
    }
}

} // namespace

void GetBoundingBoxOfVertices(const float* vertices, uint32 count, float* boxMin, float* boxMax) {
    BoundingBox(vertices, count, 3, boxMin, boxMax);
}

void GetBoundingBoxOfVertices2D(const float* vertices, uint32 count, float* boxMin, float* boxMax) {
    BoundingBox(vertices, count, 2, boxMin, boxMax);
}

bool BoundingBoxesIntersect(const float* minA, const float* maxA, const float* minB, const float* maxB,
                            float* outMin, float* outMax) {
    for (int i = 0; i < 3; ++i) {
        if (minA[i] >= maxB[i] || minB[i] >= maxA[i])
            return false;
    }
    if (outMin) {
        for (int i = 0; i < 3; ++i) {
            outMin[i] = std::max(minA[i], minB[i]);
            outMax[i] = std::min(maxA[i], maxB[i]);
        }
    }
    return true;
}

void GetNormalToTriangle(const float* a, const float* b, const float* c, float* normal) {
    float cb[3], ab[3];
    Sub(c, b, cb);
    Sub(a, b, ab);
    CrossProduct(cb, ab, normal);
}

void CrossProduct(const float* u, const float* w, float* out) {
    const float x = u[1] * w[2] - u[2] * w[1];
    const float y = u[2] * w[0] - u[0] * w[2];
    const float z = u[0] * w[1] - u[1] * w[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

float GetAreaOfTriangle(const float* a, const float* b, const float* c) {
    float ab[3], cb[3], n[3];
    Sub(a, b, ab);
    Sub(c, b, cb);
    CrossProduct(ab, cb, n);
    return Sqrt(Dot(n, n));
}

void PointAndVectorToPlaneEquation(const float* point, const float* normal, float* plane) {
    plane[0] = normal[0];
    plane[1] = normal[1];
    plane[2] = normal[2];
    plane[3] = -Dot(normal, point);
}

float LengthOfLine(const float* a, const float* b) {
    return Sqrt(LengthOfLineSquared(a, b));
}
float LengthOfLine2D(const float* a, const float* b) {
    return Sqrt(LengthOfLineSquared2D(a, b));
}

float LengthOfLineSquared(const float* a, const float* b) {
    float d[3];
    Sub(b, a, d);
    return Dot(d, d);
}

float LengthOfLineSquared2D(const float* a, const float* b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    return dx * dx + dy * dy;
}

void ScaleVector2D(float* vector, float length) {
    const float current = Sqrt(vector[0] * vector[0] + vector[1] * vector[1]);
    if (current > kTolerance) {
        const float factor = length / current;
        vector[0] *= factor;
        vector[1] *= factor;
    }
}

void RotatePoint(const float* centre, const float* point, float angle, int32 axis, float* out) {
    int i = 0, j = 1; // about Z: x and y
    if (axis == 0) {
        i = 1;
        j = 2;
    } else if (axis == 1) {
        i = 0;
        j = 2;
    }
    const float cosA = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float sinA = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float di = point[i] - centre[i];
    const float dj = point[j] - centre[j];
    const float ci = centre[i], cj = centre[j];
    out[i] = ci + di * cosA - dj * sinA;
    out[j] = cj + di * sinA + dj * cosA;
}

void RotatePoint2D(const float* centre, const float* point, float angle, float* out) {
    RotatePoint(centre, point, angle, 2, out);
}

void ClipPolygonToEdge2D(const float* a, const float* b, const float* polygon, uint32 count, float* out,
                         uint32 maxOut, uint32& outCount) {
    outCount = 0;
    if (count < 1)
        return;
    auto emit = [&](float x, float y) {
        if (outCount < maxOut) {
            out[outCount * 2] = x;
            out[outCount * 2 + 1] = y;
            ++outCount;
        }
    };
    const float line[2] = {b[0] - a[0], b[1] - a[1]};
    // Where the edge from p to q crosses the line. Where the edge runs within the determinant
    // tolerance of the line, the point comes from the two side values instead, which differ in sign.
    auto emitCrossing = [&](const float* p, float sideP, const float* q, float sideQ) {
        const float d[2] = {q[0] - p[0], q[1] - p[1]};
        float where[2];
        if (!RaysIntersect2D(p, d, a, line, where)) {
            const float t = sideP / (sideP - sideQ);
            where[0] = p[0] + t * d[0];
            where[1] = p[1] + t * d[1];
        }
        emit(where[0], where[1]);
    };
    const float* previous = polygon + (count - 1) * 2;
    float previousSide = PointRelativeToLine2D(previous, a, b);
    for (uint32 v = 0; v < count; ++v) {
        const float* current = polygon + v * 2;
        const float side = PointRelativeToLine2D(current, a, b);
        const bool currentInside = side >= 0.0f;
        const bool previousInside = previousSide >= 0.0f;
        if (currentInside) {
            if (!previousInside)
                emitCrossing(previous, previousSide, current, side);
            emit(current[0], current[1]);
        } else if (previousInside) {
            emitCrossing(previous, previousSide, current, side);
        }
        previous = current;
        previousSide = side;
    }
}

void ClipPolygonToPolygon2D(const float* subject, uint32 subjectCount, const float* clip, uint32 clipCount,
                            float* out, uint32 maxOut, uint32& outCount) {
    float buffers[2][kClipBufferVertices * 2];
    const float* current = subject;
    uint32 count = subjectCount;
    for (uint32 e = 0; e < clipCount; ++e) {
        const float* from = clip + ((e + clipCount - 1) % clipCount) * 2;
        const float* to = clip + e * 2;
        float* next = buffers[e % 2];
        uint32 clipped = 0;
        ClipPolygonToEdge2D(from, to, current, count, next, kClipBufferVertices, clipped);
        count = std::min(clipped, maxOut);
        current = next;
    }
    outCount = std::min(count, maxOut);
    std::memmove(out, current, outCount * 2 * sizeof(float));
}

} // namespace VX9GeometryUtilities
