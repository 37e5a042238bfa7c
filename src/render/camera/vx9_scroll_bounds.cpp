#include "render/camera/vx9_scroll_bounds.h"

#include <cmath>

namespace {

float Dot(const cY3DVector2& a, const cY3DVector2& b) {
    return a.x * b.x + a.y * b.y;
}

} // namespace

cY3DVector2 VX9ClampScrollToBounds(const std::vector<cY3DVector2>& polygon, const cY3DVector2& from,
                                   const cY3DVector2& to) {
    if (polygon.empty())
        return to;
    cY3DVector2 s = from;
    cY3DVector2 e = to;
    const cY3DVector2 direction = to - from;
    bool slidAlong = false;
    bool slidAgainst = false;
    const size_t n = polygon.size();
    for (size_t round = 0; round < n; ++round) {
        // The edge crossed first (smallest fraction below 1).
        float bestT = 1.0f;
        bool crossed = false;
        cY3DVector2 edgeA, edgeB;
        size_t previous = n - 1;
        for (size_t i = 0; i < n; previous = i, ++i) {
            const cY3DVector2& a = polygon[previous];
            const cY3DVector2& b = polygon[i];
            const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
            if (length < 1e-8f)
                continue;
            const cY3DVector2 normal((a.y - b.y) / length, (b.x - a.x) / length);
            const float c = Dot(normal, a);
            const float dE = Dot(normal, e) - c;
            const float dS = Dot(normal, s) - c;
            if (dE <= 0.0f && dS > dE) {
                const float t = dS / (dS - dE);
                if (t < bestT) {
                    bestT = t;
                    crossed = true;
                    edgeA = a;
                    edgeB = b;
                }
            }
        }
        if (!crossed)
            return e;
        const float t = bestT < 0.001f ? 0.0f : bestT - 0.0001f;
        const cY3DVector2 rest = (e - s) * (1.0f - t);
        s = s + (e - s) * t;
        const cY3DVector2 edge = edgeB - edgeA;
        if (Dot(edge, direction) < 0.0f)
            slidAgainst = true;
        else
            slidAlong = true;
        if (slidAgainst && slidAlong)
            return s;
        const float edgeLength = std::sqrt(Dot(edge, edge));
        const cY3DVector2 u = edge * (1.0f / edgeLength);
        e = s + u * Dot(u, rest);
    }
    return from;
}
