// The view utilities' computations: the frustum records, projections, ground-plane work and city
// geometry.
#include "render/view/vx9_view_utilities.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "model3d/camera/y3d_camera.h"
#include "render/camera/vx9_camera_control.h"
#include "render/camera/vx9_view_constants.h"

namespace {

cY3DVector3 Normalised(const cY3DVector3& v) {
    const float len = std::sqrt(dot(v, v));
    return len > 0.0f ? v * (1.0f / len) : v;
}

cY3DVector3 WithLength(const cY3DVector3& v, float length) {
    const float len = std::sqrt(dot(v, v));
    return len > 0.0f ? v * (length / len) : v;
}

// Where the ray from `from` through `to` meets y = 0; `to` when it runs level.
cY3DVector2 GroundOfSegment(const cY3DVector3& from, const cY3DVector3& to) {
    const cY3DVector3 d = to - from;
    if (std::fabs(d.y) < 1e-12f)
        return {to.x, to.z};
    const float t = -from.y / d.y;
    return {from.x + t * d.x, from.z + t * d.z};
}

// Clips a convex polygon against the rectangle [0, w] x [0, d]; at most `limit` points come out.
int ClipToCityRect(const cY3DVector2* in, int count, float w, float d, cY3DVector2* out, int limit) {
    cY3DVector2 a[16], b[16];
    int n = std::min(count, 16);
    std::copy(in, in + n, a);
    for (int side = 0; side < 4 && n > 0; ++side) {
        auto inside = [&](const cY3DVector2& p) {
            switch (side) {
            case 0:
                return p.x >= 0.0f;
            case 1:
                return p.y >= 0.0f;
            case 2:
                return p.x <= w;
            default:
                return p.y <= d;
            }
        };
        auto cut = [&](const cY3DVector2& p, const cY3DVector2& q) {
            float t = 0.0f;
            switch (side) {
            case 0:
                t = (0.0f - p.x) / (q.x - p.x);
                break;
            case 1:
                t = (0.0f - p.y) / (q.y - p.y);
                break;
            case 2:
                t = (w - p.x) / (q.x - p.x);
                break;
            default:
                t = (d - p.y) / (q.y - p.y);
                break;
            }
            return cY3DVector2(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y));
        };
        int m = 0;
        for (int i = 0; i < n && m < 15; ++i) {
            const cY3DVector2& p = a[i];
            const cY3DVector2& q = a[(i + 1) % n];
            const bool pin = inside(p), qin = inside(q);
            if (pin)
                b[m++] = p;
            if (pin != qin && m < 16)
                b[m++] = cut(p, q);
        }
        n = m;
        std::copy(b, b + n, a);
    }
    n = std::min(n, limit);
    std::copy(a, a + n, out);
    return n;
}

} // namespace

VX9ViewUtilities::VX9ViewUtilities() = default;

bool VX9ViewUtilities::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX9ViewUtilitiesIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIVX9ViewUtilities*>(this);
    return true;
}

void VX9ViewUtilities::GetCameraViewAnglesForRotation(int32 rotation, int32 zoom, float& yaw, float& pitch,
                                                      float& third) {
    const int32 z = std::clamp(zoom, 0, 4);
    yaw = kVX9YViewAngle + float(rotation) * 1.5707964f;
    pitch = kVX9PitchViewAngle[z];
    third = std::atan(std::tan(pitch) / std::cos(kVX9YViewAngle));
}

void VX9ViewUtilities::GetCameraViewAngles(float& yaw, float& pitch, float& third) const {
    GetCameraViewAnglesForRotation(mRotation, mZoom, yaw, pitch, third);
}

void VX9ViewUtilities::BuildCorners(VX9FrustumData& f, const cY3DVector3& eye, float halfWidth,
                                    float halfHeight) const {
    const cY3DVector3 n = WithLength(mDirection, f.nearZ);
    const cY3DVector3 g = WithLength(mDirection, f.farZ);
    const cY3DVector3 r = WithLength(mRight, halfWidth);
    const cY3DVector3 u = WithLength(mUp, halfHeight);
    f.nearCorner[0] = eye + n + r + u;
    f.nearCorner[1] = eye + n + r - u;
    f.nearCorner[2] = eye + n - r - u;
    f.nearCorner[3] = eye + n - r + u;
    cY3DCamera* camera = mSource != nullptr ? mSource->GetCamera() : nullptr;
    const bool ortho =
        camera == nullptr || camera->GetProjectionType() == cY3DCamera::kProjectionOrthographic;
    if (ortho || f.nearZ == 0.0f) {
        f.farCorner[0] = eye + g + r + u;
        f.farCorner[1] = eye + g + r - u;
        f.farCorner[2] = eye + g - r - u;
        f.farCorner[3] = eye + g - r + u;
    } else {
        for (int i = 0; i < 4; ++i)
            f.farCorner[i] = eye + (f.nearCorner[i] - eye) * (f.farZ / f.nearZ);
    }
    f.boxMin = f.boxMax = f.nearCorner[0];
    for (int i = 0; i < 4; ++i)
        for (const cY3DVector3& p : {f.nearCorner[i], f.farCorner[i]}) {
            f.boxMin = {std::min(f.boxMin.x, p.x), std::min(f.boxMin.y, p.y), std::min(f.boxMin.z, p.z)};
            f.boxMax = {std::max(f.boxMax.x, p.x), std::max(f.boxMax.y, p.y), std::max(f.boxMax.z, p.z)};
        }
}

void VX9ViewUtilities::BuildPlanesAndEdges(VX9FrustumData& f) const {
    const cY3DVector3 normals[6] = {mRight, -mRight, mUp, -mUp, mDirection, -mDirection};
    const cY3DVector3 points[6] = {f.nearCorner[3], f.nearCorner[0],     f.nearCorner[2],
                                   f.nearCorner[3], mView.nearCorner[3], mView.farCorner[3]};
    for (int i = 0; i < 6; ++i) {
        f.planeNormal[i] = normals[i];
        f.planeOffset[i] = -dot(normals[i], points[i]);
    }
    for (int i = 0; i < 2; ++i) {
        f.sideLine[i][0] = f.planeNormal[i].x;
        f.sideLine[i][1] = f.planeNormal[i].z;
        f.sideLine[i][2] = f.planeOffset[i];
    }
    f.edgeOrigin[0] = {f.nearCorner[3].x, f.nearCorner[3].z};
    f.edgeDirection[0] = {f.farCorner[3].x - f.nearCorner[3].x, f.farCorner[3].z - f.nearCorner[3].z};
    f.edgeOrigin[1] = {f.nearCorner[0].x, f.nearCorner[0].z};
    f.edgeDirection[1] = {f.farCorner[0].x - f.nearCorner[0].x, f.farCorner[0].z - f.nearCorner[0].z};
}

void VX9ViewUtilities::UpdateCameraPosition(cVX9CameraControl* control) {
    mVisibleAreaValid = false;
    mLimitsValid = false;
    mReady = false;
    cY3DCamera* camera = mSource != nullptr ? mSource->GetCamera() : nullptr;
    if (camera == nullptr || control == nullptr)
        return;
    camera->GetPosition(mEye);
    camera->GetLookAt(mLookAt);
    mDirection = mLookAt - mEye;
    mZoomReal = float(control->GetZoom());
    mZoom = static_cast<int32>(std::floor(mZoomReal));
    mRotation = control->GetRotation();
    control->GetViewportSize(mViewportWidth, mViewportHeight);
    mViewportSize[0] = float(mViewportWidth);
    mViewportSize[1] = float(mViewportHeight);
    mViewportSize[2] = 1.0f;
    control->GetDistancesToClipPlanes(mView.nearClip, mView.farClip);
    camera->GetViewVolume(mView.left, mView.right, mView.bottom, mView.top, mView.nearZ, mView.farZ);
    const float width = mView.right - mView.left, height = mView.top - mView.bottom;
    const float depth = mView.farZ - mView.nearZ;
    mSx = width != 0.0f ? float(mViewportWidth) / width : 1.0f;
    mSv = height != 0.0f ? float(mViewportHeight) / height : 1.0f;
    mSz = depth != 0.0f ? 1.0f / depth : 1.0f;
    mInvSx = 1.0f / mSx;
    mInvSv = 1.0f / mSv;
    mInvSz = 1.0f / mSz;
    mView.unitsPerPixel = control->GetUnitsPerPixel();
    mView.pixelsPerUnit = control->GetPixelsPerUnit();
    float third = 0.0f;
    GetCameraViewAngles(mYaw, mPitch, third);
    mRotationAngle = float(mRotation) * 1.5707964f;
    mSy = std::sin(-mYaw);
    mCy = std::cos(-mYaw);
    mSp = std::sin(mPitch);
    mCp = std::cos(mPitch);
    mDirection = Normalised(mDirection);
    mRight = Normalised(cross(mDirection, cY3DVector3(0.0f, 1.0f, 0.0f)));
    mUp = Normalised(cross(mRight, mDirection));
    BuildCorners(mView, mEye, width * 0.5f, height * 0.5f);
    BuildPlanesAndEdges(mView);
    GetFrustumAABBCityClipped(true, mView.cityMin, mView.cityMax);
    mReady = true;
}

void VX9ViewUtilities::BuildDrawFrustumForWholeViewport() {
    const int32 tl[2] = {0, 0};
    const int32 br[2] = {mViewportWidth, mViewportHeight};
    BuildDrawFrustumDataFromViewportRect(tl, br);
}

void VX9ViewUtilities::GetDrawRect(int32 rect[4]) const {
    std::copy(mDrawRect, mDrawRect + 4, rect);
}

void VX9ViewUtilities::BuildDrawFrustumDataFromViewportRect(const int32* topLeft, const int32* bottomRight) {
    mVisibleAreaValid = false;
    mLimitsValid = false;
    mDrawRect[0] = topLeft[0];
    mDrawRect[1] = topLeft[1];
    mDrawRect[2] = bottomRight[0];
    mDrawRect[3] = bottomRight[1];
    if (mDrawRect[0] == 0 && mDrawRect[1] == 0 && mDrawRect[2] == mViewportWidth &&
        mDrawRect[3] == mViewportHeight) {
        mDrawPartial = false;
        GetViewportLimitsGroundPlanePositions(nullptr, nullptr, nullptr, nullptr);
        mDraw = mView;
        return;
    }
    cY3DCamera* camera = mSource != nullptr ? mSource->GetCamera() : nullptr;
    if (camera == nullptr)
        return;
    mDrawPartial = true;
    VX9FrustumData& f = mDraw;
    f.nearZ = mView.nearZ;
    f.farZ = mView.farZ;
    const int32 cx = (mDrawRect[0] + mDrawRect[2]) / 2, cy = (mDrawRect[1] + mDrawRect[3]) / 2;
    const float s = mView.unitsPerPixel;
    if (mDrawRect[0] == 0 && mDrawRect[2] == mViewportWidth) {
        f.left = mView.left;
        f.right = mView.right;
    } else {
        f.left = float(mDrawRect[0] - cx) * s;
        f.right = float(mDrawRect[2] - cx) * s;
    }
    if (mDrawRect[1] == 0 && mDrawRect[3] == mViewportHeight) {
        f.top = mView.top;
        f.bottom = mView.bottom;
    } else {
        f.top = float(cy - mDrawRect[1]) * s;
        f.bottom = float(cy - mDrawRect[3]) * s;
    }
    float g[4][2];
    CalculateViewportGroundPlanePositions(g[0], g[1], g[2], g[3], mDrawRect, mDrawRect + 2);
    for (int i = 0; i < 4; ++i)
        f.ground[i] = {g[i][0], 0.0f, g[i][1]};
    float centre[3] = {float(cx), float(cy), 0.0f};
    UnProjectPointFromViewportCoordinatesToWorldCoordinates(centre);
    const cY3DVector3 eye = cY3DVector3(centre[0], centre[1], centre[2]) - WithLength(mDirection, f.nearZ);
    BuildCorners(f, eye, (f.right - f.left) * 0.5f, (f.top - f.bottom) * 0.5f);
    BuildPlanesAndEdges(f);
    GetFrustumAABBCityClipped(false, f.cityMin, f.cityMax);
}

void VX9ViewUtilities::GetFrustumAABBCityClipped(bool useView, cY3DVector3& min, cY3DVector3& max) const {
    const VX9FrustumData& f = useView ? mView : mDraw;
    const cY3DVector2 quad[4] = {{f.nearCorner[3].x, f.nearCorner[3].z},
                                 {f.nearCorner[0].x, f.nearCorner[0].z},
                                 GroundOfSegment(f.nearCorner[0], f.farCorner[0]),
                                 GroundOfSegment(f.nearCorner[3], f.farCorner[3])};
    cY3DVector2 out[10];
    const int n = ClipToCityRect(quad, 4, mCityWidth, mCityDepth, out, 10);
    if (n > 0) {
        min = {out[0].x, 0.0f, out[0].y};
        max = {out[0].x, 0.0f, out[0].y};
        for (int i = 1; i < n; ++i) {
            min.x = std::min(min.x, out[i].x);
            min.z = std::min(min.z, out[i].y);
            max.x = std::max(max.x, out[i].x);
            max.z = std::max(max.z, out[i].y);
        }
    } else {
        min = max = cY3DVector3(0.0f, 0.0f, 0.0f);
    }
    min.y = 0.0f;
    max.y = f.nearCorner[3].y;
}

// ---- Projections ----

void VX9ViewUtilities::ProjectPointToFixedViewCoordinates(float* p) const {
    const float x = p[0], y = p[1], z = p[2];
    const float t = x * mSy + z * mCy;
    p[0] = x * mCy - z * mSy;
    p[1] = y * mCp - t * mSp;
    p[2] = y * mSp + t * mCp;
}

void VX9ViewUtilities::ProjectPointToViewCoordinates(float* p) const {
    p[0] -= mEye.x;
    p[1] -= mEye.y;
    p[2] -= mEye.z;
    ProjectPointToFixedViewCoordinates(p);
}

void VX9ViewUtilities::ProjectPointFromViewCoordinatesToViewportCoordinates(float* p) const {
    p[0] = (p[0] - mView.left) * mSx;
    p[1] = (mView.top - p[1]) * mSv;
    p[2] = (p[2] + mView.nearZ) * mSz;
}

void VX9ViewUtilities::ProjectPointToViewportCoordinates(float* p) const {
    ProjectPointToViewCoordinates(p);
    ProjectPointFromViewCoordinatesToViewportCoordinates(p);
}

void VX9ViewUtilities::ProjectPointToViewportCoordinates2D(float* p) const {
    ProjectPointToViewCoordinates(p);
    p[0] = (p[0] - mView.left) * mSx;
    p[1] = (mView.top - p[1]) * mSv;
}

float VX9ViewUtilities::ProjectPointToViewportZ(const float* point) const {
    float p[3] = {point[0], point[1], point[2]};
    ProjectPointToViewCoordinates(p);
    return (p[2] + mView.nearZ) * mSz;
}

void VX9ViewUtilities::UnProjectPointFromViewportCoordinatesViewCoordinates(float* p) const {
    p[2] = p[2] * (mView.farZ - mView.nearZ) - mView.nearZ;
    p[1] = mView.top - p[1] * mInvSv;
    p[0] = p[0] * mInvSx + mView.left;
}

void VX9ViewUtilities::UnProjectPointFromViewCoordinatesToWorldCoordinates(float* p) const {
    const float y1 = p[1] * mCp + p[2] * mSp;
    const float z1 = -p[1] * mSp + p[2] * mCp;
    const float x1 = p[0] * mCy + z1 * mSy;
    const float z2 = -p[0] * mSy + z1 * mCy;
    p[0] = x1 + mEye.x;
    p[1] = y1 + mEye.y;
    p[2] = z2 + mEye.z;
}

void VX9ViewUtilities::UnProjectPointFromViewportCoordinatesToWorldCoordinates(float* p) const {
    UnProjectPointFromViewportCoordinatesViewCoordinates(p);
    UnProjectPointFromViewCoordinatesToWorldCoordinates(p);
}

void VX9ViewUtilities::ProjectPointFromViewportCoordinatesToFixedViewCoordinates(float* p) const {
    UnProjectPointFromViewportCoordinatesToWorldCoordinates(p);
    ProjectPointToFixedViewCoordinates(p);
}

void VX9ViewUtilities::ProjectBoundingBoxToViewportRectangle(const float* min, const float* max,
                                                             int32* topLeft, int32* bottomRight) const {
    if (mRotation < 0 || mRotation > 3)
        return;
    const float q[4][3] = {{min[0], max[1], max[2]},
                           {min[0], max[1], min[2]},
                           {max[0], max[1], min[2]},
                           {max[0], max[1], max[2]}};
    auto project = [&](const float* c, float y) {
        float p[3] = {c[0], y, c[2]};
        ProjectPointToViewportCoordinates2D(p);
        return cY3DVector2(p[0], p[1]);
    };
    auto nearest = [](float v) {
        const float r = std::nearbyint(v);
        // A box that is not made of numbers covers no pixel.
        return std::isnan(r) ? 0 : static_cast<int32>(std::clamp(r, -1.0e9f, 1.0e9f));
    };
    const int32 r = mRotation;
    const cY3DVector2 l = project(q[r], q[r][1]);
    const cY3DVector2 t = project(q[(r + 1) % 4], q[(r + 1) % 4][1]);
    const cY3DVector2 rr = project(q[(r + 2) % 4], q[(r + 2) % 4][1]);
    const cY3DVector2 b = project(q[(r + 3) % 4], min[1]);
    topLeft[0] = nearest(l.x - 0.5f);
    topLeft[1] = nearest(t.y - 0.5f);
    bottomRight[0] = nearest(rr.x + 0.5f);
    bottomRight[1] = nearest(b.y + 0.5f);
}

// ---- Frustum ----

void VX9ViewUtilities::GetViewFrustumBoundingBox(float* min, float* max) const {
    min[0] = mView.boxMin.x;
    min[1] = mView.boxMin.y;
    min[2] = mView.boxMin.z;
    max[0] = mView.boxMax.x;
    max[1] = mView.boxMax.y;
    max[2] = mView.boxMax.z;
}

bool VX9ViewUtilities::BoxIn(const VX9FrustumData& f, const float* min, const float* max) {
    const cY3DVector2 o0 = f.edgeOrigin[0], d0 = f.edgeDirection[0];
    const cY3DVector2 o1 = f.edgeOrigin[1], d1 = f.edgeDirection[1];
    const float xL = d0.y < 0.0f ? max[0] : min[0];
    const float zL = d0.x > 0.0f ? max[2] : min[2];
    const float xR = d1.y < 0.0f ? min[0] : max[0];
    const float zR = d1.x > 0.0f ? min[2] : max[2];
    const float vL = d0.y * (xL - o0.x) - d0.x * (zL - o0.y);
    const float vR = d1.y * (xR - o1.x) - d1.x * (zR - o1.y);
    if (!(vL < 0.0f && vR > 0.0f))
        return false;
    // Bottom (index 2, normal up) and top (index 3, normal -up).
    const cY3DVector3& up = f.planeNormal[2];
    const float bottom[3] = {up.x > 0.0f ? max[0] : min[0], up.y > 0.0f ? max[1] : min[1],
                             up.z > 0.0f ? max[2] : min[2]};
    const float top[3] = {up.x > 0.0f ? min[0] : max[0], up.y > 0.0f ? min[1] : max[1],
                          up.z > 0.0f ? min[2] : max[2]};
    auto side = [&](int i, const float* p) {
        const cY3DVector3& n = f.planeNormal[i];
        return n.x * p[0] + n.y * p[1] + n.z * p[2] + f.planeOffset[i];
    };
    return side(2, bottom) > 0.0f && side(3, top) > 0.0f;
}

bool VX9ViewUtilities::IsPointInViewFrustum(const float point[3]) const {
    float p[3] = {point[0], point[1], point[2]};
    ProjectPointToViewCoordinates(p);
    return mView.left <= p[0] && p[0] <= mView.right && mView.bottom <= p[1] && p[1] <= mView.top &&
           mView.nearZ < -p[2] && -p[2] < mView.farZ;
}

// ---- Ground plane and rays ----

bool VX9ViewUtilities::ViewportPositionToRay(int32 x, int32 y, float* origin, float* direction) const {
    cY3DCamera* camera = mSource != nullptr ? mSource->GetCamera() : nullptr;
    if (camera == nullptr)
        return false;
    cY3DVector3 o, d;
    if (!camera->GetEyeRay(cY3DVector2(float(x), float(y)), o, d))
        return false;
    d = Normalised(d);
    origin[0] = o.x;
    origin[1] = o.y;
    origin[2] = o.z;
    direction[0] = d.x;
    direction[1] = d.y;
    direction[2] = d.z;
    return true;
}

void VX9ViewUtilities::GetRayIntersectionWithGroundPlane(const float* o, const float* d, float* out) {
    const float t = d[1] != 0.0f ? -o[1] / d[1] : 0.0f;
    out[0] = o[0] + t * d[0];
    out[1] = o[1] + t * d[1];
    out[2] = o[2] + t * d[2];
}

bool VX9ViewUtilities::RayIntersectsGroundPlane(const float* o, const float* d, float* out) {
    cY3DVector3 hit;
    if (!IntersectWithGroundPlane(cY3DVector3(o[0], o[1], o[2]), cY3DVector3(d[0], d[1], d[2]), hit))
        return false;
    out[0] = hit.x;
    out[1] = hit.y;
    out[2] = hit.z;
    return true;
}

bool VX9ViewUtilities::GroundPointOfViewport(float x, float y, cY3DVector3& out) const {
    // An orthographic ray through the viewport point: back along the view direction from its
    // un-projected position, then down to the ground.
    float p[3] = {x, y, 0.0f};
    UnProjectPointFromViewportCoordinatesToWorldCoordinates(p);
    float hit[3];
    const float d[3] = {mDirection.x, mDirection.y, mDirection.z};
    if (std::fabs(d[1]) < 1e-6f) {
        out = {p[0], 0.0f, p[2]};
        return false;
    }
    GetRayIntersectionWithGroundPlane(p, d, hit);
    out = {hit[0], 0.0f, hit[2]};
    return true;
}

bool VX9ViewUtilities::GetViewportPointIntersectionWithGroundPlane(int32 x, int32 y, float* out) const {
    float o[3], d[3];
    if (!ViewportPositionToRay(x, y, o, d))
        return false;
    GetRayIntersectionWithGroundPlane(o, d, out);
    return true;
}

void VX9ViewUtilities::GetViewportLimitsGroundPlanePositions(float* a, float* b, float* c, float* d) {
    if (!mLimitsValid) {
        const float w = float(mViewportWidth), h = float(mViewportHeight);
        const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        for (int i = 0; i < 4; ++i)
            GroundPointOfViewport(corners[i][0], corners[i][1], mView.ground[i]);
        mLimitsValid = true;
    }
    float* outs[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (outs[i] != nullptr) {
            outs[i][0] = mView.ground[i].x;
            outs[i][1] = mView.ground[i].z;
        }
}

void VX9ViewUtilities::GetDrawFrustumGroundPlanePositions(float* a, float* b, float* c, float* d) const {
    float* outs[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (outs[i] != nullptr) {
            outs[i][0] = mDraw.ground[i].x;
            outs[i][1] = mDraw.ground[i].z;
        }
}

void VX9ViewUtilities::CalculateViewportGroundPlanePositions(float* a, float* b, float* c, float* d,
                                                             const int32* topLeft,
                                                             const int32* bottomRight) const {
    const float corners[4][2] = {{float(topLeft[0]), float(topLeft[1])},
                                 {float(bottomRight[0]), float(topLeft[1])},
                                 {float(topLeft[0]), float(bottomRight[1])},
                                 {float(bottomRight[0]), float(bottomRight[1])}};
    float* outs[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        cY3DVector3 g;
        GroundPointOfViewport(corners[i][0], corners[i][1], g);
        if (outs[i] != nullptr) {
            outs[i][0] = g.x;
            outs[i][1] = g.z;
        }
    }
}

void VX9ViewUtilities::GetGroundPlaneVisibleAreaRectangle(float* innerMin, float* innerMax, float* outerMin,
                                                          float* outerMax) {
    if (!mVisibleAreaValid) {
        float p[4][2];
        GetViewportLimitsGroundPlanePositions(p[0], p[1], p[2], p[3]);
        mOuterMin = {FLT_MAX, 0.0f, FLT_MAX};
        mOuterMax = {-FLT_MAX, 0.0f, -FLT_MAX};
        for (auto& q : p) {
            mOuterMin.x = std::min(mOuterMin.x, q[0]);
            mOuterMin.z = std::min(mOuterMin.z, q[1]);
            mOuterMax.x = std::max(mOuterMax.x, q[0]);
            mOuterMax.z = std::max(mOuterMax.z, q[1]);
        }
        mOuterMin.x = RoundDownToNearestBlockBoundary(mOuterMin.x, 64);
        mOuterMin.z = RoundDownToNearestBlockBoundary(mOuterMin.z, 64);
        mOuterMax.x = RoundUpToNearestBlockBoundary(mOuterMax.x, 64);
        mOuterMax.z = RoundUpToNearestBlockBoundary(mOuterMax.z, 64);
        const float m0[2] = {(p[0][0] + p[1][0]) * 0.5f, (p[0][1] + p[1][1]) * 0.5f};
        const float m1[2] = {(p[2][0] + p[3][0]) * 0.5f, (p[2][1] + p[3][1]) * 0.5f};
        mInnerMin = {std::min(m0[0], m1[0]), 0.0f, std::min(m0[1], m1[1])};
        mInnerMax = {std::max(m0[0], m1[0]), 0.0f, std::max(m0[1], m1[1])};
        mVisibleAreaValid = true;
    }
    auto copy = [](float* out, const cY3DVector3& v) {
        if (out != nullptr) {
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
        }
    };
    copy(innerMin, mInnerMin);
    copy(innerMax, mInnerMax);
    copy(outerMin, mOuterMin);
    copy(outerMax, mOuterMax);
}

// ---- City geometry ----

void VX9ViewUtilities::ClipWorldPositionToCityPosition2D(float* p) const {
    if (p[0] < 0.0f)
        p[0] = 0.0f;
    else if (p[0] >= mCityWidth)
        p[0] = mCityWidth - 1.0f;
    if (p[1] < 0.0f)
        p[1] = 0.0f;
    else if (p[1] >= mCityDepth)
        p[1] = mCityDepth - 1.0f;
}

void VX9ViewUtilities::ClipWorldPositionToCityPosition(float* p) const {
    float xz[2] = {p[0], p[2]};
    ClipWorldPositionToCityPosition2D(xz);
    p[0] = xz[0];
    p[2] = xz[1];
}

int32 VX9ViewUtilities::GetVisibleEdgesForRotation(int32 rotation, int32& a, int32& b) {
    a = (rotation + 1) % 4;
    b = (a + 1) % 4;
    return a;
}

void VX9ViewUtilities::GetCityCornerPosition(int32 corner, float* out) const {
    out[1] = 0.0f;
    if (corner < 0 || corner > 3 || mRotation < 0 || mRotation > 3)
        return;
    const float s[4][2] = {{0.0f, mCityDepth}, {0.0f, 0.0f}, {mCityWidth, 0.0f}, {mCityWidth, mCityDepth}};
    const int32 i = (corner + mRotation) % 4;
    out[0] = s[i][0];
    out[2] = s[i][1];
}

void VX9ViewUtilities::GetCityCornerPosition(int32 index, cY3DVector3& out) const {
    float p[3] = {out.x, out.y, out.z};
    GetCityCornerPosition(index, p);
    out = {p[0], p[1], p[2]};
}

void VX9ViewUtilities::GetVectorForEdge(float* out, int32 edge) {
    out[1] = 0.0f;
    switch (edge % 4) {
    case 0:
        out[0] = 0.0f;
        out[2] = -1.0f;
        break;
    case 1:
        out[0] = 1.0f;
        out[2] = 0.0f;
        break;
    case 2:
        out[0] = 0.0f;
        out[2] = 1.0f;
        break;
    case 3:
        out[0] = -1.0f;
        out[2] = 0.0f;
        break;
    default:
        break;
    }
}

void VX9ViewUtilities::RotateVector(float* v, int32 rotation) {
    const float x = v[0], z = v[2];
    switch (rotation % 4) {
    case 1:
        v[0] = -z;
        v[2] = x;
        break;
    case 2:
        v[0] = -x;
        v[2] = -z;
        break;
    case 3:
        v[0] = z;
        v[2] = -x;
        break;
    default:
        break;
    }
}

float VX9ViewUtilities::GetYawAngle2D(float x, float z) {
    return std::atan2(-x, -z);
}

float VX9ViewUtilities::RoundDownToNearestBlockBoundary(float v, int32 block) {
    if (block <= 0 || !std::isfinite(v))
        return v;
    const int64 i = static_cast<int64>(std::clamp(v, -1.0e15f, 1.0e15f));
    int64 r = i - i % block;
    if (i < 0 && i % block != 0)
        r -= block;
    return float(r);
}

float VX9ViewUtilities::RoundUpToNearestBlockBoundary(float v, int32 block) {
    if (block <= 0 || !std::isfinite(v))
        return v;
    const int64 i = static_cast<int64>(std::clamp(v, -1.0e15f, 1.0e15f));
    int64 r = i - i % block;
    if (i > 0 && i % block != 0)
        r += block;
    return float(r);
}

float VX9ViewUtilities::GetCityWidthFromOrthoView(float width, int32 zoom) {
    (void)zoom; // the yaw is the same at every zoom
    return VX9CityWidthFromOrthoView(width);
}
