// The vectors of the 3D model library: 2-, 3- and 4-component single-precision values, copied by
// value, with no heap memory and no virtual operations. World coordinates are right-handed with Y
// up; a terrain cell is 16 units. A cY3DVector4 also serves as a float colour (red, green, blue,
// alpha).
//
// Everything here is inline: the occupants and other libraries below the model library use these
// types without linking to it.
#pragma once

#include <cmath>

#include "ground/types.h"

namespace nY3D {

// Selects the constructors that set every component to one value.
struct Y3DBlockTag {
    float value;
};

} // namespace nY3D

class cY3DVector2 {
public:
    constexpr cY3DVector2() = default;
    constexpr cY3DVector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr explicit cY3DVector2(nY3D::Y3DBlockTag tag) : x(tag.value), y(tag.value) {}

    // No range check: index 0 or 1.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    friend constexpr bool operator==(const cY3DVector2&, const cY3DVector2&) = default;

    float x = 0.0f;
    float y = 0.0f;
};

class cY3DVector3 {
public:
    constexpr cY3DVector3() = default;
    constexpr cY3DVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit cY3DVector3(nY3D::Y3DBlockTag tag) : x(tag.value), y(tag.value), z(tag.value) {}

    // No range check: index 0 to 2.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    cY3DVector3& operator+=(const cY3DVector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    cY3DVector3& operator-=(const cY3DVector3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    cY3DVector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // One division, then three multiplications.
    cY3DVector3& operator/=(float s) { return *this *= 1.0f / s; }

    float GetLength() const { return std::sqrt(x * x + y * y + z * z); }
    float Norm() const { return GetLength(); }
    // Multiplies by 1/length; a zero vector becomes NaN (callers do not normalise zero vectors).
    void Normalize() { *this *= 1.0f / GetLength(); }

    friend constexpr bool operator==(const cY3DVector3&, const cY3DVector3&) = default;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class cY3DVector4 {
public:
    constexpr cY3DVector4() = default;
    constexpr cY3DVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // x, y and z from the 3-D vector and w = 1.
    cY3DVector4& operator=(const cY3DVector3& v) {
        x = v.x;
        y = v.y;
        z = v.z;
        w = 1.0f;
        return *this;
    }

    // No range check: index 0 to 3.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    friend constexpr bool operator==(const cY3DVector4&, const cY3DVector4&) = default;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// ---- 2-D ----

inline cY3DVector2 operator+(const cY3DVector2& a, const cY3DVector2& b) {
    return {a.x + b.x, a.y + b.y};
}
inline cY3DVector2 operator-(const cY3DVector2& a, const cY3DVector2& b) {
    return {a.x - b.x, a.y - b.y};
}
inline cY3DVector2 operator*(const cY3DVector2& v, float s) {
    return {v.x * s, v.y * s};
}
inline cY3DVector2 operator*(float s, const cY3DVector2& v) {
    return {s * v.x, s * v.y};
}

// ---- 3-D ----

inline cY3DVector3 operator+(const cY3DVector3& a, const cY3DVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline cY3DVector3 operator-(const cY3DVector3& a, const cY3DVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline cY3DVector3 operator-(const cY3DVector3& v) {
    return {-v.x, -v.y, -v.z};
}
inline cY3DVector3 operator*(const cY3DVector3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
inline cY3DVector3 operator*(float s, const cY3DVector3& v) {
    return {s * v.x, s * v.y, s * v.z};
}
// Component by component.
inline cY3DVector3 operator*(const cY3DVector3& a, const cY3DVector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float dot(const cY3DVector3& a, const cY3DVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline cY3DVector3 cross(const cY3DVector3& a, const cY3DVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The same value as cross.
inline cY3DVector3 ortho(const cY3DVector3& a, const cY3DVector3& b) {
    return cross(a, b);
}
// a + (b - a)·t per component.
inline cY3DVector3 lerp(const cY3DVector3& a, const cY3DVector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// ---- 4-D ----

inline float dot(const cY3DVector4& a, const cY3DVector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
