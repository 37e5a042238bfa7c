// The placement of a model: a rotation, a translation and a uniform scale, mapping a point p to
// scale·(rotation·p) + translation, with part flags that say which parts are present (0 means the
// identity) and an 8-bit change counter.
//
// Every operation that changes a transform bumps its counter (wrapping at 256), so that holders of
// derived data (the camera's view transform, the draw context's loaded matrix) can tell that it
// moved by comparing a saved counter. A copy-constructed transform starts its own count at 0;
// assignment bumps the destination's count instead of taking the source's. An absent part always
// holds its neutral value (identity rotation, zero translation, scale 1), so TransformPoint may
// compute all three parts whatever the flags say.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

#include "model3d/math/y3d_matrix.h"

class cY3DTransform {
public:
    enum : uint8 {
        kTranslation = 1,
        kScale = 2,
        kRotation = 4,
    };

    cY3DTransform() = default;
    cY3DTransform(const cY3DTransform& other)
        : mFlags(other.mFlags), mRotation(other.mRotation), mTranslation(other.mTranslation),
          mScale(other.mScale) {}
    cY3DTransform& operator=(const cY3DTransform& other) {
        mRotation = other.mRotation;
        mTranslation = other.mTranslation;
        mScale = other.mScale;
        mFlags = other.mFlags;
        Bump();
        return *this;
    }

    uint8 GetCounter() const { return mCounter; }
    uint8 GetFlags() const { return mFlags; }
    bool IsIdentity() const { return mFlags == 0; }

    // Resets every part when the transform is not the identity already (only then is the counter
    // bumped).
    void MakeIdentity() {
        if (mFlags == 0)
            return;
        mRotation = cY3DMatrix3(nY3D::kIdentity);
        mTranslation = {};
        mScale = 1.0f;
        mFlags = 0;
        Bump();
    }

    const cY3DMatrix3& GetRotation() const { return mRotation; }
    const cY3DVector3& GetTranslation() const { return mTranslation; }
    float GetScale() const { return mScale; }

    void SetOrientation(const cY3DMatrix3& rotation) {
        mRotation = rotation;
        mFlags |= kRotation;
        Bump();
    }
    // Z = dir normalised, X = (up × Z) normalised, Y = Z × X; the rotation's columns are X, Y, Z.
    // A zero (or not finite) direction names no rotation: nothing changes, and the answer is false.
    // An up along the direction (or a zero up) leaves X open: it is taken square to Z from the
    // world axis least along Z, so the matrix stays a rotation rather than filling with NaNs.
    bool SetRotation(const cY3DVector3& dir, const cY3DVector3& up) {
        const float length = dir.GetLength();
        if (!(length > 0.0f) || !std::isfinite(length))
            return false;
        cY3DVector3 z = dir;
        z *= 1.0f / length;
        cY3DVector3 x = cross(up, z);
        float side = x.GetLength();
        if (!(side > 1e-6f * up.GetLength()) || !std::isfinite(side)) {
            const float ax = std::fabs(z.x), ay = std::fabs(z.y), az = std::fabs(z.z);
            const cY3DVector3 axis = ax <= ay && ax <= az ? cY3DVector3(1.0f, 0.0f, 0.0f)
                                     : ay <= az           ? cY3DVector3(0.0f, 1.0f, 0.0f)
                                                          : cY3DVector3(0.0f, 0.0f, 1.0f);
            x = cross(axis, z);
            side = x.GetLength();
        }
        x *= 1.0f / side;
        mRotation.SetColumns(x, cross(z, x), z);
        mFlags |= kRotation;
        Bump();
        return true;
    }
    void SetTranslation(const cY3DVector3& t) {
        mTranslation = t;
        mFlags |= kTranslation;
        Bump();
    }
    // A scale of exactly 1 clears the scale flag, so a transform with only a unit scale is the
    // identity.
    void SetScale(float s) {
        mScale = s;
        if (s == 1.0f)
            mFlags &= ~kScale;
        else
            mFlags |= kScale;
        Bump();
    }
    // Clears the rotation flag and sets the identity rotation (the camera and the animated
    // instances reset a rotation before rotating about single axes).
    void ClearRotation() {
        mRotation = cY3DMatrix3(nY3D::kIdentity);
        mFlags &= ~kRotation;
        Bump();
    }
    // For the rotations about single axes: the caller changes the matrix in place, then marks it.
    cY3DMatrix3& EditRotation() { return mRotation; }
    void MarkRotationChanged() {
        mFlags |= kRotation;
        Bump();
    }

    // scale·(rotation·p) + translation.
    cY3DVector3 Transformed(const cY3DVector3& p) const { return (mRotation * p) * mScale + mTranslation; }
    // The same, in place.
    void TransformPoint(cY3DVector3& p) const { p = Transformed(p); }
    // Carries `count` points through the transform, in[i] to out[i] (the two may be the same
    // array), with the arithmetic of Transformed. The parts are held in locals for the whole run,
    // so that the compiler need not read them again after every store. The points are walked as
    // one run of floats, three to a point: the compiler then sees loads and stores three floats
    // apart, which it takes several points at a time in whole registers and sorts into x, y and z
    // lanes; read through the members (or copied whole), each float became a load of its own.
    void TransformPoints(const cY3DVector3* in, cY3DVector3* out, size_t count) const {
        const float m00 = mRotation.m[0].x, m01 = mRotation.m[0].y, m02 = mRotation.m[0].z;
        const float m10 = mRotation.m[1].x, m11 = mRotation.m[1].y, m12 = mRotation.m[1].z;
        const float m20 = mRotation.m[2].x, m21 = mRotation.m[2].y, m22 = mRotation.m[2].z;
        const float s = mScale, tx = mTranslation.x, ty = mTranslation.y, tz = mTranslation.z;
        static_assert(sizeof(cY3DVector3) == 3 * sizeof(float));
        // The arrays' own addresses (a point's x is its first member): no member is read through
        // them when there are no points, and an empty vector's data may be null.
        const float* from = reinterpret_cast<const float*>(in);
        float* to = reinterpret_cast<float*>(out);
        for (size_t i = 0; i < count; ++i, from += 3, to += 3) {
            const float x = from[0], y = from[1], z = from[2];
            const float o0 = (m00 * x + m01 * y + m02 * z) * s + tx;
            const float o1 = (m10 * x + m11 * y + m12 * z) * s + ty;
            const float o2 = (m20 * x + m21 * y + m22 * z) * s + tz;
            to[0] = o0;
            to[1] = o1;
            to[2] = o2;
        }
    }
    // rotation·v, without scale or translation.
    cY3DVector3 TransformVector(const cY3DVector3& v) const { return mRotation * v; }

    // this = this·b: b first, then this. Composing with an identity on either side gives the other
    // operand (an identity b changes nothing, not even the counter).
    cY3DTransform& operator*=(const cY3DTransform& b) {
        if (b.mFlags == 0)
            return *this;
        if (mFlags == 0)
            return *this = b;
        mTranslation = mTranslation + (mRotation * b.mTranslation) * mScale;
        mRotation *= b.mRotation;
        mScale *= b.mScale;
        mFlags |= b.mFlags;
        Bump();
        return *this;
    }

private:
    void Bump() { mCounter = static_cast<uint8>(mCounter + 1); }

    uint8 mCounter = 0;
    uint8 mFlags = 0;
    cY3DMatrix3 mRotation{nY3D::kIdentity};
    cY3DVector3 mTranslation;
    float mScale = 1.0f;
};

// a·b: the transform that applies b first and then a. With an identity b the result is a copy of a
// (counter 0); with an identity a it is b assigned (counter 1); otherwise a composed once (counter 1).
inline cY3DTransform operator*(const cY3DTransform& a, const cY3DTransform& b) {
    cY3DTransform r(a);
    if (b.IsIdentity())
        return r;
    if (a.IsIdentity())
        r = b;
    else
        r *= b;
    return r;
}
