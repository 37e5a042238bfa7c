#include "model3d/math/y3d_quaternion.h"

#include <cmath>

void cY3DQuaternion::To(cY3DMatrix3& m) const {
    m[0] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)};
    m[1] = {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)};
    m[2] = {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)};
}

namespace {

// A quaternion stands for the rotation of its direction: one whose length is off 1 by more than
// rounding is brought to unit length (a zero one is kept as it is), so that the angle between two
// and the blend of them are those of their rotations.
cY3DQuaternion Unit(const cY3DQuaternion& q) {
    const float lengthSquared = dot(q, q);
    if (lengthSquared == 0.0f || std::fabs(lengthSquared - 1.0f) <= 1e-5f)
        return q;
    const float k = 1.0f / std::sqrt(lengthSquared);
    return {q.x * k, q.y * k, q.z * k, q.w * k};
}

} // namespace

void cY3DQuaternionInterpolator::Init(const cY3DQuaternion& from, const cY3DQuaternion& to) {
    const cY3DQuaternion a = Unit(from);
    const cY3DQuaternion b = Unit(to);
    mStart = a;
    mCurrent = a;
    mEnd = b;
    mNearlySame = false;
    float d = dot(a, b);
    if (d < 0.0f) {
        mEnd = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (1.0f - d > kSameRotation) {
        mAngle = std::acos(d);
        mReciprocalSine = 1.0f / std::sin(mAngle);
    } else {
        mNearlySame = true;
    }
}

const cY3DQuaternion& cY3DQuaternionInterpolator::Interpolate(float t) {
    float k0, k1;
    if (mNearlySame) {
        k0 = 1.0f - t;
        k1 = t;
    } else {
        k0 = std::sin((1.0f - t) * mAngle) * mReciprocalSine;
        k1 = std::sin(t * mAngle) * mReciprocalSine;
    }
    cY3DQuaternion q(k0 * mStart.x + k1 * mEnd.x, k0 * mStart.y + k1 * mEnd.y, k0 * mStart.z + k1 * mEnd.z,
                     k0 * mStart.w + k1 * mEnd.w);
    const float length = std::sqrt(dot(q, q));
    if (length > 0.0f) {
        const float k = 1.0f / length;
        q = {q.x * k, q.y * k, q.z * k, q.w * k};
    }
    mCurrent = q;
    return mCurrent;
}
