#include "render/camera/vx9_camera_control.h"

#include <cmath>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "render/camera/vx9_scroll_bounds.h"
#include "render/camera/vx9_view_constants.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint16 kSavedVersion = 1;

bool InTargetRange(float v) {
    return v >= kVX9CameraTargetWorldMinX && v <= kVX9CameraTargetWorldMaxX; // NaN fails both
}

bool ValidPair(int32 zoom, int32 rotation) {
    return zoom >= 0 && zoom < kVX9ZoomLevels && rotation >= 0 && rotation < kVX9Rotations;
}

// floor(x) as the pixel snap takes it: x - 0.5 rounded to nearest, one up when that lands one
// below x exactly.
float SnapFloor(float x) {
    float i = std::nearbyint(x - 0.5f);
    if (i + 1.0f == x)
        i += 1.0f;
    return i;
}

} // namespace

bool IntersectWithGroundPlane(const cY3DVector3& origin, const cY3DVector3& direction, cY3DVector3& out) {
    if (!(std::fabs(direction.y) >= 0.0001f))
        return false;
    const float t = -origin.y / direction.y;
    if (t < 0.0f)
        return false;
    out = origin + direction * t;
    return true;
}

cIKWUnknown* KWCOM_CreatecVX9CameraControl() {
    return static_cast<cIKWSerializable*>(new cVX9CameraControl);
}

uint32 KWCOM_cVX9CameraControlCLSID() {
    return kVX9CameraControlIID;
}

cVX9CameraControl::~cVX9CameraControl() {
    if (mCamera != nullptr)
        mCamera->Release();
}

bool cVX9CameraControl::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWSerializableIID && iid != kVX9CameraControlIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWSerializable*>(this);
    AddRef();
    return true;
}

uint32 cVX9CameraControl::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// ---- Saved form ----

bool cVX9CameraControl::Write(cIKWOStream& stream) const {
    stream.SetUint16(kSavedVersion);
    stream.SetFloat32(mTarget.x);
    stream.SetFloat32(mTarget.y);
    stream.SetFloat32(mTarget.z);
    stream.SetSint32(mPrevious[0]);
    stream.SetSint32(mPrevious[1]);
    stream.SetSint32(mZoom);
    stream.SetSint32(mRotation);
    stream.SetSint32(mNew[0]);
    stream.SetSint32(mNew[1]);
    return !stream.GetError();
}

bool cVX9CameraControl::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kSavedVersion)
        return false;
    cY3DVector3 target;
    int32 pairs[6] = {};
    stream.GetFloat32(target.x);
    stream.GetFloat32(target.y);
    stream.GetFloat32(target.z);
    for (int32& v : pairs)
        stream.GetSint32(v);
    if (stream.GetError())
        return false;
    // Zoom and rotation index the per-zoom tables, and the target places the camera: a record
    // holding anything out of range is refused as a whole.
    if (!InTargetRange(target.x) || !InTargetRange(target.y) || !InTargetRange(target.z) ||
        !ValidPair(pairs[0], pairs[1]) || !ValidPair(pairs[2], pairs[3]) || !ValidPair(pairs[4], pairs[5]))
        return false;
    mTarget = target;
    mPrevious[0] = pairs[0];
    mPrevious[1] = pairs[1];
    mZoom = pairs[2];
    mRotation = pairs[3];
    mNew[0] = pairs[4];
    mNew[1] = pairs[5];
    mLoaded = true;
    return true;
}

// ---- Life cycle ----

bool cVX9CameraControl::Init(const cY3DVector3& target, cY3DCamera* camera) {
    if (mInitialized)
        return true;
    if (mLoaded) {
        mNew[0] = mZoom;
        mNew[1] = mRotation;
    } else {
        mTarget = target;
    }
    AttachToCamera(camera);
    UpdateCameraPosition(kReasonSetUp);
    mInitialized = true;
    return true;
}

void cVX9CameraControl::Shutdown() {
    if (mCamera != nullptr)
        mCamera->Release();
    mCamera = nullptr;
}

void cVX9CameraControl::AttachToCamera(cY3DCamera* camera) {
    if (camera == mCamera)
        return;
    if (camera != nullptr)
        camera->AddRef();
    if (mCamera != nullptr)
        mCamera->Release();
    mCamera = camera;
    if (mCamera != nullptr)
        mCamera->SetViewport(static_cast<float>(mViewportWidth), static_cast<float>(mViewportHeight));
    if (mInitialized)
        UpdateCameraPosition(kReasonSetUp);
}

// ---- Zoom and rotation ----

bool cVX9CameraControl::SetZoom(float zoom) {
    float magnification = 1.0f;
    if (zoom >= mLowestZoom && zoom <= mHighestVirtualZoom && zoom > mHighestZoomLevel) {
        magnification = std::exp2(zoom - 4.0f);
        zoom = 4.0f;
    }
    if (!(zoom >= mLowestZoom && zoom <= mHighestZoomLevel))
        return false;
    if (zoom == static_cast<float>(mZoom) && magnification == mCustomMagnification)
        return false;
    SetCustomMagnification(magnification);
    mPrevious[0] = mZoom;
    mPrevious[1] = mRotation;
    mZoom = static_cast<int32>(zoom);
    mNew[0] = mZoom;
    mNew[1] = mRotation;
    return UpdateCameraPosition(kReasonZoomRotation);
}

bool cVX9CameraControl::ZoomIn() {
    const int32 virtualZoom = GetVirtualZoom();
    if (static_cast<float>(virtualZoom) < mHighestVirtualZoom)
        return SetZoom(static_cast<float>(virtualZoom + 1));
    return false;
}

bool cVX9CameraControl::ZoomOut() {
    const int32 virtualZoom = GetVirtualZoom();
    if (virtualZoom > 0)
        return SetZoom(static_cast<float>(virtualZoom - 1));
    return false;
}

bool cVX9CameraControl::SetRotation(int32 rotation) {
    if (rotation < 0 || rotation >= kVX9Rotations)
        return false;
    if (rotation == mRotation)
        return true;
    mPrevious[0] = mZoom;
    mPrevious[1] = mRotation;
    mRotation = rotation;
    mNew[0] = mZoom;
    mNew[1] = mRotation;
    return UpdateCameraPosition(kReasonZoomRotation);
}

bool cVX9CameraControl::SetZoomAndRotation(int32 zoom, int32 rotation) {
    float magnification = 1.0f;
    if (static_cast<float>(zoom) >= mLowestZoom && static_cast<float>(zoom) <= mHighestVirtualZoom &&
        static_cast<float>(zoom) > mHighestZoomLevel) {
        magnification = std::exp2(static_cast<float>(zoom) - 4.0f);
        zoom = 4;
    }
    if (!(static_cast<float>(zoom) >= mLowestZoom && static_cast<float>(zoom) <= mHighestZoomLevel) ||
        rotation < 0 || rotation >= kVX9Rotations)
        return false;
    SetCustomMagnification(magnification);
    if (zoom == mZoom && rotation == mRotation)
        return false;
    mPrevious[0] = mZoom;
    mPrevious[1] = mRotation;
    mZoom = zoom;
    mRotation = rotation;
    mNew[0] = mZoom;
    mNew[1] = mRotation;
    return UpdateCameraPosition(kReasonZoomRotation);
}

void cVX9CameraControl::SetCustomMagnification(float magnification) {
    if (magnification == mCustomMagnification || !(magnification > 0.0f && magnification < 1000.0f))
        return;
    mCustomMagnification = magnification;
    UpdateCameraPosition(kReasonMagnification);
}

// ---- Target ----

bool cVX9CameraControl::SetViewTargetPosition(const cY3DVector3& target) {
    if (!InTargetRange(target.x) || !InTargetRange(target.y) || !InTargetRange(target.z))
        return false;
    mTarget = target;
    mVelocity = cY3DVector3();
    UpdateCameraPosition(kReasonTarget);
    return true;
}

bool cVX9CameraControl::SetViewTargetVelocity(const cY3DVector3& velocity) {
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z))
        return false;
    mVelocity = velocity;
    return true;
}

bool cVX9CameraControl::ScrollByViewportAngle(float angle, float distance) {
    if (mCamera == nullptr)
        return false;
    const float s = distance * mScrollSpeed[VX9ClampZoom(mZoom)];
    const cY3DVector2 step(std::cos(angle) * s, -std::sin(angle) * s);
    const cY3DVector2 from = ConvertWorldPointToCameraPlanePoint(mTarget);
    const cY3DVector2 to = VX9ClampScrollToBounds(mScrollBoundsOn ? mScrollBounds : std::vector<cY3DVector2>(),
                                                  from, from + step);
    cY3DVector3 target = ConvertCameraPlanePointToWorldPoint(to);
    // Drop the target onto the terrain along the view, else onto the ground plane; when both miss it
    // stays in the camera plane.
    cY3DVector3 ground;
    bool dropped = false;
    if (cIVX9TerrainGrid* grid = VX9QueryTerrainGrid(QP::spTerrain)) {
        dropped = grid->RayPick(target, mForward, ground);
        grid->Release();
    }
    if (!dropped)
        dropped = IntersectWithGroundPlane(target, mForward, ground);
    if (dropped)
        target = ground;
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z))
        return false;
    mTarget = target;
    return UpdateCameraPosition(kReasonTarget);
}

// ---- Viewport and city ----

void cVX9CameraControl::SetViewportSize(int32 width, int32 height) {
    mViewportWidth = width < 1 ? 1 : width;
    mViewportHeight = height < 1 ? 1 : height;
    if (mCamera != nullptr)
        mCamera->SetViewport(static_cast<float>(mViewportWidth), static_cast<float>(mViewportHeight));
}

bool cVX9CameraControl::FollowNewViewportSize() {
    // The notices carry the last change's pairs otherwise: every listener would make that change
    // again.
    mPrevious[0] = mNew[0] = mZoom;
    mPrevious[1] = mNew[1] = mRotation;
    const bool updated = UpdateCameraPosition(kReasonZoomRotation);
    // The view shows more or less of the city where it stands: those who load or animate by the
    // visible ground hear it as of a view moved in place.
    return UpdateCameraPosition(kReasonTarget) && updated;
}

void cVX9CameraControl::SetCameraPositionTweakAdd(float x, float y) {
    if (x == mPositionTweak.x && y == mPositionTweak.y)
        return;
    mPositionTweak = cY3DVector2(x, y);
    UpdateCameraPosition(kReasonTweak);
}

void cVX9CameraControl::SetCitySize(float x, float z) {
    mCitySizeX = std::isfinite(x) && x > 0.0f ? x : 0.0f;
    mCitySizeZ = std::isfinite(z) && z > 0.0f ? z : 0.0f;
    if (mInitialized) {
        mScrollBounds.clear();
        UpdateCameraPosition(kReasonCitySize);
    }
}

void cVX9CameraControl::GetBaseTargetPositionForRotation(cY3DVector3& out, int32 rotation) const {
    out.y = 0.0f;
    switch (rotation) {
    case 0:
        out.x = 0.0f;
        out.z = 0.0f;
        break;
    case 1:
        out.x = mCitySizeX;
        out.z = 0.0f;
        break;
    case 2:
        out.x = mCitySizeX;
        out.z = mCitySizeZ;
        break;
    case 3:
        out.x = 0.0f;
        out.z = mCitySizeZ;
        break;
    default:
        break;
    }
}

// ---- Camera plane ----

cY3DVector2 cVX9CameraControl::ConvertWorldPointToCameraPlanePoint(const cY3DVector3& point) const {
    if (mCamera == nullptr)
        return {};
    const cY3DTransform& view = mCamera->ViewXform();
    const cY3DMatrix3& r = view.GetRotation();
    const float s = view.GetScale();
    const cY3DVector3 d = point - mEyePoint;
    return {dot(r[0], d) * s, dot(r[1], d) * s};
}

cY3DVector3 cVX9CameraControl::ConvertCameraPlanePointToWorldPoint(const cY3DVector2& point) const {
    if (mCamera == nullptr)
        return mEyePoint;
    const cY3DTransform& view = mCamera->ViewXform();
    const cY3DMatrix3& r = view.GetRotation();
    const float s = view.GetScale();
    return mEyePoint + (r[0] * point.x + r[1] * point.y) * (1.0f / s);
}

// ---- Updates ----

bool cVX9CameraControl::UpdateCameraPosition(int32 reason) {
    if (mCamera == nullptr)
        return false;
    SendPreViewChangeMessage(reason);
    if (reason != kReasonTarget)
        UpdateCameraZoomAndRotationParams();
    UpdateCameraPositionParams();
    if (QP::spViewUtilities != nullptr) {
        QP::spViewUtilities->UpdateCameraPosition(this);
        if (reason == kReasonCitySize || reason == kReasonZoomRotation || mScrollBounds.empty())
            UpdateScrollBounds();
    }
    SendPostViewChangeMessage(reason);
    if (reason == kReasonZoomRotation)
        ClampTargetToScrollBounds();
    return true;
}

void cVX9CameraControl::UpdateCameraZoomAndRotationParams() {
    const int32 zoom = VX9ClampZoom(mZoom);
    const float pixelsPerCell = kVX9ViewportCellPixelWidth[zoom] * mCustomMagnification;
    const float cellWidth = VX9CityWidthFromOrthoView(kLNDCellWidth);
    mUnitsPerPixel = cellWidth / pixelsPerCell;
    mPixelsPerUnit = pixelsPerCell / cellWidth;
    mPitch = kVX9PitchViewAngle[zoom];
    const float heading = kPi / 2.0f * static_cast<float>(mRotation) + kPi / 2.0f + mYaw;
    const float sx = mCitySizeX > 4096.0f ? mCitySizeX : 4096.0f;
    const float sz = mCitySizeZ > 4096.0f ? mCitySizeZ : 4096.0f;
    const float diagonal = std::sqrt(sx * sx + sz * sz);
    const float cosPitch = std::cos(mPitch);
    mNear = 0.95f * (mCameraDistance - diagonal) / cosPitch;
    mFar = 1.5f * mCameraDistance / cosPitch;
    const float halfWidth = 0.5f * static_cast<float>(mViewportWidth) * mUnitsPerPixel;
    const float halfHeight = 0.5f * static_cast<float>(mViewportHeight) * mUnitsPerPixel;
    mCamera->SetOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, mNear, mFar);
    mOffset = cY3DVector3(mCameraDistance * std::cos(heading), mCameraDistance * std::tan(mPitch),
                          mCameraDistance * std::sin(heading));
}

void cVX9CameraControl::UpdateCameraPositionParams() {
    GetBaseTargetPositionForRotation(mBasePoint, mRotation);
    mEyePoint = mBasePoint + mOffset;
    const float offsetSquared = dot(mOffset, mOffset);
    const float k = offsetSquared > 0.0f ? 1.0f - dot(mTarget - mBasePoint, mOffset) / offsetSquared : 0.0f;
    mCameraPosition = mTarget + mOffset * k;
    mCamera->SetPosition(mCameraPosition);
    mCamera->LookAt(mTarget, cY3DVector3(0.0f, 1.0f, 0.0f));

    // Pixel snapping: the base corner of the city lands on a whole pixel.
    mCamera->SetViewportOffset(cY3DVector2(0.0f, 0.0f));
    cY3DVector3 screen;
    cY3DVector2 offset = mPositionTweak;
    if (mCamera->Project(mBasePoint, screen) && std::isfinite(screen.x) && std::isfinite(screen.y)) {
        offset.x += screen.x - SnapFloor(screen.x);
        offset.y -= screen.y - SnapFloor(screen.y);
    }
    mCamera->SetViewportOffset(offset);

    const cY3DMatrix3& r = mCamera->ViewXform().GetRotation();
    mForward = -r[2];
    mUp = r[1];
    mRight = r[0];
    mCameraPlane[0] = mForward.x;
    mCameraPlane[1] = mForward.y;
    mCameraPlane[2] = mForward.z;
    mCameraPlane[3] = -dot(mForward, mCameraPosition);

    mPreviousPlanePosition = mPlanePosition;
    mPreviousPixelPosition = mPixelPosition;
    mPlanePosition = ConvertWorldPointToCameraPlanePoint(mCameraPosition);
    mPixelPosition = mPlanePosition * mPixelsPerUnit + offset;
}

void cVX9CameraControl::UpdateScrollBounds() {
    if (!mScrollBoundsOn || QP::spViewUtilities == nullptr)
        return;
    mScrollBounds.clear();
    cY3DVector2 c[4];
    for (int32 index : {1, 0, 2, 3}) {
        cY3DVector3 corner;
        QP::spViewUtilities->GetCityCornerPosition(index, corner);
        c[index] = ConvertWorldPointToCameraPlanePoint(corner);
    }
    const float margin = (mUp.y != 0.0f ? 0.48f * mOffset.y / mUp.y : 0.0f) -
                         0.5f * static_cast<float>(mViewportHeight) * mUnitsPerPixel;
    mScrollBounds = {
        {c[1].x, c[1].y + margin},         {c[0].x - 500.0f, c[0].y + margin}, {c[0].x - 500.0f, c[0].y},
        c[3],                              {c[2].x + 500.0f, c[2].y},          {c[2].x + 500.0f, c[2].y + margin},
    };
}

void cVX9CameraControl::ClampScrollToBounds(const cY3DVector2& from, const cY3DVector2& to, cY3DVector2& out) const {
    out = mScrollBoundsOn && !mScrollBounds.empty() ? VX9ClampScrollToBounds(mScrollBounds, from, to) : to;
}

bool cVX9CameraControl::ClampTargetToScrollBounds() {
    if (!mScrollBoundsOn || mScrollBounds.empty())
        return false;
    const cY3DVector2 from = ConvertWorldPointToCameraPlanePoint(mBasePoint);
    const cY3DVector2 to = ConvertWorldPointToCameraPlanePoint(mTarget);
    const cY3DVector2 clamped = VX9ClampScrollToBounds(mScrollBounds, from, to);
    if (std::fabs(clamped.x - to.x) < 0.0001f && std::fabs(clamped.y - to.y) < 0.0001f)
        return false;
    mTarget = ConvertCameraPlanePointToWorldPoint(clamped);
    cY3DVector3 ground;
    if (IntersectWithGroundPlane(mTarget, mForward, ground)) {
        mTarget = ground;
        mVelocity = cY3DVector3();
    }
    return UpdateCameraPosition(kReasonTarget);
}

// ---- Messages ----

cIKWMessageServer2* cVX9CameraControl::Server() const {
    return mMessageServer != nullptr ? mMessageServer : QP::spMS2;
}

void cVX9CameraControl::SendPreViewChangeMessage(int32 reason) {
    cIKWMessageServer2* server = Server();
    if (reason != kReasonZoomRotation || server == nullptr)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgViewPreChange);
    message->SetVoid1(mPrevious);
    message->SetVoid2(mNew);
    server->MessageSend(message);
}

void cVX9CameraControl::SendPostViewChangeMessage(int32 reason) {
    cIKWMessageServer2* server = Server();
    if (server == nullptr || reason == kReasonCitySize || reason == kReasonTweak)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    if (reason == kReasonZoomRotation || reason == kReasonTarget) {
        message->SetType(kVX9MsgCameraChanged);
        message->SetVoid1(static_cast<cIKWSerializable*>(this));
        server->MessageSend(message);
    }
    message->SetVoid1(mPrevious);
    message->SetVoid2(mNew);
    uint32 type = 0, followUp = 0;
    switch (reason) {
    case kReasonSetUp:
        type = kVX9MsgViewSetUp;
        break;
    case kReasonZoomRotation:
        type = kVX9MsgViewZoomRotationChanged;
        followUp = kVX9MsgViewZoomRotationChanged2;
        break;
    case kReasonTarget:
        type = kVX9MsgViewTargetMoved;
        followUp = kVX9MsgViewTargetMoved2;
        break;
    case kReasonMagnification:
        type = kVX9MsgViewMagnificationChanged;
        break;
    default:
        return;
    }
    message->SetType(type);
    server->MessageSend(message);
    if (followUp != 0) {
        message->SetType(followUp);
        server->MessageSend(message);
    }
}
