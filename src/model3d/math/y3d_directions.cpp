#include "model3d/math/y3d_directions.h"

#include <cmath>

#include "util/system/random/jn_random.h"

namespace nY3D {

void TriangleDoubleAreaNormal(const cY3DVector3& a, const cY3DVector3& b, const cY3DVector3& c, cY3DVector3& n) {
    const cY3DVector3* v[3] = {&a, &b, &c};
    n = {};
    for (int k = 0; k < 3; ++k) {
        const cY3DVector3& i = *v[k];
        const cY3DVector3& j = *v[(k + 1) % 3];
        n.x += (i.y - j.y) * (i.z + j.z);
        n.y += (i.z - j.z) * (i.x + j.x);
        n.z += (i.x - j.x) * (i.y + j.y);
    }
}

cY3DVector2 RandomDirection2(cJNRandom& random) {
    for (;;) {
        const float x = static_cast<float>(random.RandomDoubleRangeUniform(-1.0, 1.0));
        const float y = static_cast<float>(random.RandomDoubleRangeUniform(-1.0, 1.0));
        const float s = x * x + y * y;
        if (s > 1.0f || s < 0.0001f)
            continue;
        const float k = 1.0f / std::sqrt(s);
        return {x * k, y * k};
    }
}

cY3DVector3 RandomDirection3(cJNRandom& random) {
    for (;;) {
        const float x = static_cast<float>(random.RandomDoubleRangeUniform(-1.0, 1.0));
        const float y = static_cast<float>(random.RandomDoubleRangeUniform(-1.0, 1.0));
        const float z = static_cast<float>(random.RandomDoubleRangeUniform(-1.0, 1.0));
        const float s = x * x + y * y + z * z;
        if (s > 1.0f || s < 0.0001f)
            continue;
        const float k = 1.0f / std::sqrt(s);
        return {x * k, y * k, z * k};
    }
}

void AlignZToDirWithYUp(const cY3DVector3& d, cY3DMatrix3& m) {
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    cY3DVector3 x, y;
    if (h > 0.0f) {
        x = cY3DVector3(d.z, 0.0f, -d.x) * (1.0f / h);
        y = cross(d, x);
    } else {
        x = {0.0f, 0.0f, 1.0f};
        y = {1.0f, 0.0f, 0.0f};
    }
    m.SetColumns(x, y, d);
}

void AlignXToDirWithYUp(const cY3DVector3& d, cY3DMatrix3& m) {
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    cY3DVector3 y, z;
    if (h > 0.0f) {
        z = cY3DVector3(-d.z, 0.0f, d.x) * (1.0f / h);
        y = cross(z, d);
    } else {
        y = {0.0f, 0.0f, 1.0f};
        z = {1.0f, 0.0f, 0.0f};
    }
    m.SetColumns(d, y, z);
}

void AlignYToDir(const cY3DVector3& d, cY3DMatrix3& m) {
    cY3DVector3 x, z;
    if (std::fabs(d.x) > std::fabs(d.z)) {
        x = cY3DVector3(d.y, -d.x, 0.0f) * (1.0f / std::sqrt(d.x * d.x + d.y * d.y));
        z = cross(x, d);
    } else {
        const float l = std::sqrt(d.y * d.y + d.z * d.z);
        if (!(l > 0.0f)) {
            // Only a zero d gets here (|d.x| is not above |d.z| = 0).
            m = cY3DMatrix3(kIdentity);
            return;
        }
        z = cY3DVector3(0.0f, -d.z, d.y) * (1.0f / l);
        x = cross(d, z);
    }
    m.SetColumns(x, d, z);
}

void AlignDirToZWithYUp(const cY3DVector3& d, cY3DMatrix3& m) {
    AlignZToDirWithYUp(d, m);
    m.Transpose();
}

void AlignDirToXWithYUp(const cY3DVector3& d, cY3DMatrix3& m) {
    AlignXToDirWithYUp(d, m);
    m.Transpose();
}

} // namespace nY3D
