// Where a ray meets a triangle, by Moller and Trumbore's method, for the renderer's model pick and
// the terrain view's ground pick. Either face counts. The answer is the distance along the ray in
// lengths of its direction, which need not be of unit length; the point is origin + direction *
// distance. A hit behind the origin is a miss, and so is a ray whose determinant against the
// triangle is smaller than minDeterminant: each caller passes the tolerance its own scale wants.
// A triangle or ray with a coordinate that is not a number, or a corner at infinity, is missed.
//
// Always inlined: the pick loops call it for every triangle they try.
#pragma once

#include <cmath>

#include "model3d/math/y3d_vector.h"

// True with distance set on a hit; distance is left alone on a miss.
[[gnu::always_inline]] inline bool Y3DRayHitsTriangle(const cY3DVector3& origin, const cY3DVector3& direction,
                                                      const cY3DVector3& a, const cY3DVector3& b,
                                                      const cY3DVector3& c, float minDeterminant,
                                                      float& distance) {
    const cY3DVector3 e1 = b - a, e2 = c - a;
    const cY3DVector3 p = cross(direction, e2);
    // Each test asks for what a hit needs, so that a value that is not a number (a damaged
    // model's vertex, a ray from nowhere), for which every comparison fails, is a miss.
    const float det = dot(e1, p);
    if (!(std::fabs(det) >= minDeterminant))
        return false;
    const float inv = 1.0f / det;
    const cY3DVector3 s = origin - a;
    const float u = dot(s, p) * inv;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const cY3DVector3 q = cross(s, e1);
    const float v = dot(direction, q) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    const float t = dot(e2, q) * inv;
    if (!(t >= 0.0f))
        return false;
    distance = t;
    return true;
}
