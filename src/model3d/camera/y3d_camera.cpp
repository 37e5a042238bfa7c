#include "model3d/camera/y3d_camera.h"

#include <cmath>

#include "framework/object/game_class_ids.h"

namespace {

bool IsFinite(const cY3DVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

bool cY3DCamera::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWUnknownIID && iid != kIY3DCameraIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

uint32 cY3DCamera::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cY3DCamera::SetViewport(float width, float height) {
    mViewportWidth = width;
    mViewportHeight = height;
    BumpProjection();
    ClearSubview();
}

void cY3DCamera::SetDepthSize(float size) {
    mDepthSize = size;
    BumpProjection();
}

void cY3DCamera::SetSubview(float x, float y, float width, float height) {
    mSubviewX = x;
    mSubviewY = y;
    mSubviewWidth = width;
    mSubviewHeight = height;
    mSubview = true;
    BumpProjection();
}

void cY3DCamera::ClearSubview() {
    mSubviewX = 0.0f;
    mSubviewY = 0.0f;
    mSubviewWidth = mViewportWidth;
    mSubviewHeight = mViewportHeight;
    mSubview = false;
    BumpProjection();
}

void cY3DCamera::SetViewportOffset(const cY3DVector2& offset) {
    mViewportOffset = offset;
    BumpProjection();
}

void cY3DCamera::SetDepthOffset(float offset) {
    mDepthOffset = offset;
    BumpProjection();
}

bool cY3DCamera::SetViewVolume(float left, float right, float bottom, float top, float nearZ, float farZ) {
    mLeft = left;
    mRight = right;
    mBottom = bottom;
    mTop = top;
    mNear = nearZ;
    mFar = farZ;
    BumpProjection();
    return true;
}

bool cY3DCamera::SetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    mProjectionType = kProjectionOrthographic;
    return SetViewVolume(left, right, bottom, top, nearZ, farZ);
}

bool cY3DCamera::SetFrustum(float left, float right, float bottom, float top, float nearZ, float farZ) {
    mProjectionType = kProjectionPerspective;
    return SetViewVolume(left, right, bottom, top, nearZ, farZ);
}

void cY3DCamera::MakeIdentity() {
    mLocal.MakeIdentity();
    mView.MakeIdentity();
    mViewState = ++mPlacementCounter;
}

void cY3DCamera::SetPosition(const cY3DVector3& p) {
    mLocal.SetTranslation(p);
    ++mPlacementCounter;
}

// Two changes of the placement, each counted: the new rotation, then the look itself (the local
// transform's own counter moves twice as well).
void cY3DCamera::LookAt(const cY3DVector3& target, const cY3DVector3& up) {
    mLocal.SetRotation(mLocal.GetTranslation() - target, up);
    ++mPlacementCounter;
    mLocal.MarkRotationChanged();
    mLookAt = target;
    mLookAtUp = up;
    mLookAtState = ++mPlacementCounter;
}

void cY3DCamera::GetLookAt(cY3DVector3& p) {
    p = mLookAt;
    mLookAtState = mPlacementCounter;
}

const cY3DTransform& cY3DCamera::ViewXform() {
    if (mViewState != mPlacementCounter)
        UpdateViewXform();
    return mView;
}

// The inverse of s·R·p + t: p = (1/s)·Rᵀ·(q - t).
void cY3DCamera::UpdateViewXform() {
    mView = mLocal;
    cY3DVector3 t = -mLocal.GetTranslation();
    const uint8 flags = mLocal.GetFlags();
    cY3DMatrix3 r = mLocal.GetRotation();
    if (flags & cY3DTransform::kRotation) {
        r.Transpose();
        t = r * t;
        mView.SetOrientation(r);
    }
    if (flags & cY3DTransform::kScale) {
        const float s = 1.0f / mLocal.GetScale();
        t = t * s;
        mView.SetScale(s);
    }
    if (flags & cY3DTransform::kTranslation)
        mView.SetTranslation(t);
    mViewState = mPlacementCounter;
}

void cY3DCamera::GetViewVolume(float& left, float& right, float& bottom, float& top, float& nearZ,
                               float& farZ) const {
    // No offset moves nothing, also on an empty viewport (where the division would give NaN).
    const cY3DVector2& o = mViewportOffset;
    const float dx = o.x != 0.0f ? (mRight - mLeft) * o.x / mViewportWidth : 0.0f;
    const float dy = o.y != 0.0f ? (mTop - mBottom) * o.y / mViewportHeight : 0.0f;
    left = mLeft + dx;
    right = mRight + dx;
    bottom = mBottom + dy;
    top = mTop + dy;
    nearZ = mNear;
    farZ = mFar;
}

const cY3DMatrix4& cY3DCamera::ProjectionMatrix() {
    if (mProjectionMatrixState != mProjectionCounter)
        UpdateProjection();
    return mProjection;
}

const cY3DMatrix4& cY3DCamera::InverseProjectionMatrix() {
    if (mProjectionMatrixState != mProjectionCounter)
        UpdateProjection();
    return mInverseProjection;
}

void cY3DCamera::UpdateProjection() {
    const float W = mViewportWidth, H = mViewportHeight;
    const float sx = mSubviewX, sy = mSubviewY, sw = mSubviewWidth, sh = mSubviewHeight;
    float kx = 1.0f, ky = 1.0f;
    float ex = -2.0f * mViewportOffset.x / sw;
    float ey = -2.0f * mViewportOffset.y / sh;
    if (mSubview) {
        kx = W / sw;
        ky = H / sh;
        ex = ex + kx - 1.0f - 2.0f * sx / sw;
        ey = ey + ky - 1.0f - 2.0f * sy / sh;
    }
    const float l = mLeft, r = mRight, b = mBottom, t = mTop, n = mNear, f = mFar;
    const float ax = kx / (r - l);
    const float ay = ky / (t - b);
    const float az = 1.0f / (f - n);
    const float ez = -mDepthOffset / mDepthSize;
    if (mProjectionType != kProjectionPerspective) {
        mProjection = cY3DMatrix4({2 * ax, 0, 0, ex - ax * (r + l)}, {0, 2 * ay, 0, ey - ay * (t + b)},
                                  {0, 0, -2 * az, ez - az * (f + n)}, {0, 0, 0, 1});
        const cY3DMatrix4& P = mProjection;
        mInverseProjection = cY3DMatrix4({1 / P[0][0], 0, 0, -P[0][3] / P[0][0]}, {0, 1 / P[1][1], 0, -P[1][3] / P[1][1]},
                                         {0, 0, 1 / P[2][2], -P[2][3] / P[2][2]}, {0, 0, 0, 1});
    } else {
        mProjection = cY3DMatrix4({2 * n * ax, 0, ax * (r + l) - ex, 0}, {0, 2 * n * ay, ay * (t + b) - ey, 0},
                                  {0, 0, -az * (f + n) - ez, -2 * n * f * az}, {0, 0, -1, 0});
        cY3DMatrix4 inverse;
        mInverseProjection = mProjection.Invert(inverse) ? inverse : cY3DMatrix4();
    }
    mProjectionMatrixState = mProjectionCounter;
}

// A subview's y is measured from the viewport's bottom, as the driver's viewport and the projection
// take it; points on the viewport are measured from its top.
float cY3DCamera::SubviewTop() const {
    return mSubview ? mViewportHeight - mSubviewY - mSubviewHeight : mSubviewY;
}

bool cY3DCamera::Project(const cY3DVector3& world, cY3DVector3& out) {
    const cY3DVector3 v = ViewXform().Transformed(world);
    cY3DVector4 p;
    p = v;
    const cY3DVector4 c = ProjectionMatrix() * p;
    // A point on or behind the eye plane (a perspective w at or below zero) has no place: divided
    // by a negative w it would land mirrored through the middle, as if it were in front.
    if (c.w < kMinimumW)
        return false;
    const float k = 1.0f / c.w;
    const cY3DVector3 placed(mSubviewX + mSubviewWidth * (1.0f + c.x * k) * 0.5f,
                             SubviewTop() + mSubviewHeight * (1.0f - c.y * k) * 0.5f, c.z * k);
    // An empty viewport or view volume puts no point anywhere (its divisions give NaNs).
    if (!IsFinite(placed))
        return false;
    out = placed;
    return true;
}

bool cY3DCamera::UnProject(const cY3DVector3& in, cY3DVector3& out) {
    const float nx = 2.0f * (in.x - mSubviewX) / mSubviewWidth - 1.0f;
    const float ny = 2.0f * (SubviewTop() + mSubviewHeight - in.y) / mSubviewHeight - 1.0f;
    const cY3DVector4 q = InverseProjectionMatrix() * cY3DVector4(nx, ny, in.z, 1.0f);
    if (std::fabs(q.w) < kMinimumW)
        return false;
    const float k = 1.0f / q.w;
    cY3DVector3 p(q.x * k, q.y * k, q.z * k);
    const cY3DTransform& view = ViewXform();
    cY3DMatrix3 rt = view.GetRotation();
    rt.Transpose();
    const cY3DVector3 world = rt * ((p - view.GetTranslation()) * (1.0f / view.GetScale()));
    if (!IsFinite(world))
        return false;
    out = world;
    return true;
}

bool cY3DCamera::GetEyeRay(const cY3DVector2& point, cY3DVector3& origin, cY3DVector3& direction) {
    cY3DVector3 position;
    GetPosition(position);
    // Without a far point under the viewport point (an empty viewport or view volume) there is no
    // ray to cast.
    cY3DVector3 farPoint;
    if (!UnProject({point.x, point.y, 1.0f}, farPoint))
        return false;
    if (mProjectionType == kProjectionPerspective) {
        origin = position;
        direction = farPoint - position;
        return true;
    }
    direction = mLookAt - position;
    const float lengthSquared = dot(direction, direction);
    if (lengthSquared > 0.0f)
        direction *= mFar / std::sqrt(lengthSquared);
    origin = farPoint - direction;
    return true;
}

cIKWUnknown* KWCOM_CreatecY3DCamera() {
    return new cY3DCamera();
}

uint32 KWCOM_cY3DCameraCLSID() {
    return kY3DCameraCLSID;
}
