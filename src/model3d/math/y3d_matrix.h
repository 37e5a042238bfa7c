// The 3×3 rotation matrix and the 4×4 matrix of the model library, both stored row by row.
// Vectors are columns: a matrix M acts on v as M·v, so the columns of a rotation are the rotated X,
// Y and Z axes. The rotations about the axes and the rotations built from angles or an axis live in
// y3d_matrix.cpp; the rest is inline so that libraries below the model library can use the type.
#pragma once

#include "model3d/math/y3d_vector.h"

namespace nY3D {

// Selects the identity constructor of cY3DMatrix3.
struct Y3DIdentityTag {};
inline constexpr Y3DIdentityTag kIdentity{};

} // namespace nY3D

class cY3DMatrix3 {
public:
    // All nine elements 0.
    constexpr cY3DMatrix3() = default;
    constexpr explicit cY3DMatrix3(nY3D::Y3DIdentityTag) : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}
    constexpr cY3DMatrix3(const cY3DVector3& row0, const cY3DVector3& row1, const cY3DVector3& row2)
        : m{row0, row1, row2} {}

    // Row i (no range check).
    cY3DVector3& operator[](int i) { return m[i]; }
    const cY3DVector3& operator[](int i) const { return m[i]; }

    void SetColumn(int i, const cY3DVector3& v) {
        m[0][i] = v.x;
        m[1][i] = v.y;
        m[2][i] = v.z;
    }
    void SetColumns(const cY3DVector3& a, const cY3DVector3& b, const cY3DVector3& c) {
        SetColumn(0, a);
        SetColumn(1, b);
        SetColumn(2, c);
    }
    cY3DVector3 GetColumn(int i) const { return {m[0][i], m[1][i], m[2][i]}; }

    // this = this·b.
    cY3DMatrix3& operator*=(const cY3DMatrix3& b) {
        cY3DMatrix3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        return *this = r;
    }

    void Transpose() {
        float t = m[0][1];
        m[0][1] = m[1][0];
        m[1][0] = t;
        t = m[0][2];
        m[0][2] = m[2][0];
        m[2][0] = t;
        t = m[1][2];
        m[1][2] = m[2][1];
        m[2][1] = t;
    }

    // Post-multiply by the rotation about the axis (this = this·R), right-hand rule.
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    // this = Mx(ax)·My(ay)·Mz(az), in closed form.
    void From(float ax, float ay, float az);
    // The rotation by `angle` about `axis` (right-hand rule); the axis need not be a unit vector.
    void From(const cY3DVector3& axis, float angle);

    friend constexpr bool operator==(const cY3DMatrix3&, const cY3DMatrix3&) = default;

    cY3DVector3 m[3];
};

inline cY3DMatrix3 operator*(const cY3DMatrix3& a, const cY3DMatrix3& b) {
    cY3DMatrix3 r = a;
    r *= b;
    return r;
}

// M·v.
inline cY3DVector3 operator*(const cY3DMatrix3& a, const cY3DVector3& v) {
    return {a.m[0].x * v.x + a.m[0].y * v.y + a.m[0].z * v.z, a.m[1].x * v.x + a.m[1].y * v.y + a.m[1].z * v.z,
            a.m[2].x * v.x + a.m[2].y * v.y + a.m[2].z * v.z};
}

class cY3DMatrix4 {
public:
    constexpr cY3DMatrix4() = default;
    constexpr cY3DMatrix4(const cY3DVector4& row0, const cY3DVector4& row1, const cY3DVector4& row2,
                          const cY3DVector4& row3)
        : m{row0, row1, row2, row3} {}

    static constexpr cY3DMatrix4 Identity() {
        return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    }

    // Row i (no range check).
    cY3DVector4& operator[](int i) { return m[i]; }
    const cY3DVector4& operator[](int i) const { return m[i]; }

    // The sixteen elements column by column (element 4c + r is row r of column c), as the driver's
    // LoadMatrix takes them.
    void GetColumnMajor(float out[16]) const {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                out[4 * c + r] = m[r][c];
    }

    // The inverse by cofactors; false, with `out` untouched, when the matrix is singular.
    bool Invert(cY3DMatrix4& out) const;

    friend constexpr bool operator==(const cY3DMatrix4&, const cY3DMatrix4&) = default;

    cY3DVector4 m[4];
};

// M·v.
inline cY3DVector4 operator*(const cY3DMatrix4& a, const cY3DVector4& v) {
    return {dot(a.m[0], v), dot(a.m[1], v), dot(a.m[2], v), dot(a.m[3], v)};
}

inline cY3DMatrix4 operator*(const cY3DMatrix4& a, const cY3DMatrix4& b) {
    cY3DMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}
