// Rotation quaternions and the interpolator between two of them.
//
// The interpolator keeps the start, the end turned onto the start's side of the sphere (so that the
// shorter arc is taken), the angle between them and the reciprocal of its sine, and a flag for two
// rotations so close that the angle is not used. Interpolate walks the arc at a constant rate
// (spherical interpolation); for nearly equal rotations it blends linearly and normalises, which
// is what the opposite pair q and -q (the same rotation) comes to.
#pragma once

#include "model3d/math/y3d_matrix.h"

class cY3DQuaternion {
public:
    constexpr cY3DQuaternion() = default;
    constexpr cY3DQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // The rotation matrix of a unit quaternion.
    void To(cY3DMatrix3& m) const;

    friend constexpr bool operator==(const cY3DQuaternion&, const cY3DQuaternion&) = default;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

inline float dot(const cY3DQuaternion& a, const cY3DQuaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

class cY3DQuaternionInterpolator {
public:
    // Nearer than this (1 - |a·b|), the two count as the same rotation.
    static constexpr float kSameRotation = 0.0001f;

    // Quaternions off unit length are taken at unit length (the start and end kept are those).
    void Init(const cY3DQuaternion& a, const cY3DQuaternion& b);
    // Sets the current quaternion t of the way from start (0) to end (1) and returns it.
    const cY3DQuaternion& Interpolate(float t);

    const cY3DQuaternion& GetStart() const { return mStart; }
    const cY3DQuaternion& GetCurrent() const { return mCurrent; }
    const cY3DQuaternion& GetEnd() const { return mEnd; }
    float GetAngle() const { return mAngle; }
    bool IsNearlySame() const { return mNearlySame; }

private:
    cY3DQuaternion mStart;
    cY3DQuaternion mCurrent;
    cY3DQuaternion mEnd;
    float mAngle = 0.0f;
    float mReciprocalSine = 0.0f;
    bool mNearlySame = false;
};
