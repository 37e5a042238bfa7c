#include "model3d/math/y3d_matrix.h"

#include <cmath>
#include <limits>

#include "model3d/math/y3d_quaternion.h"

void cY3DMatrix3::RotateX(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this *= cY3DMatrix3({1, 0, 0}, {0, c, -s}, {0, s, c});
}

void cY3DMatrix3::RotateY(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this *= cY3DMatrix3({c, 0, s}, {0, 1, 0}, {-s, 0, c});
}

void cY3DMatrix3::RotateZ(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this *= cY3DMatrix3({c, -s, 0}, {s, c, 0}, {0, 0, 1});
}

void cY3DMatrix3::From(float ax, float ay, float az) {
    const float cx = std::cos(ax), sx = std::sin(ax);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    m[0] = {cy * cz, -cy * sz, sy};
    m[1] = {sx * sy * cz + cx * sz, cx * cz - sx * sy * sz, -sx * cy};
    m[2] = {sx * sz - cx * sy * cz, sx * cz + cx * sy * sz, cx * cy};
}

void cY3DMatrix3::From(const cY3DVector3& axis, float angle) {
    // No axis turns nothing: the zero quaternion part gives the identity, where normalising it would
    // give NaNs.
    cY3DVector3 a = axis;
    if (dot(a, a) > 0.0f)
        a.Normalize();
    const float s = std::sin(angle * 0.5f);
    cY3DQuaternion(a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f)).To(*this);
}

bool cY3DMatrix4::Invert(cY3DMatrix4& out) const {
    // Cofactors in double precision over the row-major elements.
    double a[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[4 * r + c] = m[r][c];
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0.0 || !std::isfinite(det))
        return false;
    // An inverse with entries past the float range (a nearly singular matrix) is no inverse to use.
    const double k = 1.0 / det;
    cY3DMatrix4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double v = inv[4 * r + c] * k;
            if (!(std::fabs(v) <= double(std::numeric_limits<float>::max())))
                return false;
            result.m[r][c] = static_cast<float>(v);
        }
    }
    out = result;
    return true;
}
