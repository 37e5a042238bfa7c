// The camera control: places the city view's orthographic camera. The player sees the city from
// one of 4 rotations and 5 zoom levels (plus a magnified sixth step); the camera looks down at a
// fixed yaw and a per-zoom pitch from a fixed distance, and scrolling moves a view target over the
// ground. The control turns zoom, rotation, target, viewport size and city size into the camera's
// position, orientation and view volume, keeps the target inside scroll bounds built from the
// city's corners, and announces every change of view through message server 2:
//
//   0xA6B79600 before a zoom or rotation change is applied;
//   0x4A9F2FFE after a zoom, rotation or target change (first pointer: the control);
//   0xA6B79601 then 0xA6B79602 after a zoom or rotation change;
//   0xA6B79611 then 0xA6B79612 after the target moved;
//   0xA6B79620 after the set-up; 0xA6B79621 after a magnification change.
// The first and second pointers of the others are the pairs (previous zoom, previous rotation) and
// (new zoom, new rotation), signed 32-bit each.
//
// The base corner of the city always falls on a whole pixel (the viewport offset takes the
// fraction), so the static picture can be scrolled by whole pixels.
//
// Saved with the city as version 1: the target, then the previous, current and new (zoom, rotation)
// pairs. A record whose zoom, rotation or target is out of range fails to read and changes nothing.
//
// Main thread only.
#pragma once

#include <vector>

#include "ground/types.h"
#include "model3d/math/y3d_vector.h"
#include "util/io/kw_stream.h"

class cY3DCamera;
class cIKWMessageServer2;

inline constexpr uint32 kVX9CameraControlIID = 0xC9C628EC;

inline constexpr uint32 kVX9MsgViewPreChange = 0xA6B79600;
inline constexpr uint32 kVX9MsgViewZoomRotationChanged = 0xA6B79601;
inline constexpr uint32 kVX9MsgViewZoomRotationChanged2 = 0xA6B79602;
inline constexpr uint32 kVX9MsgViewTargetMoved = 0xA6B79611;
inline constexpr uint32 kVX9MsgViewTargetMoved2 = 0xA6B79612;
inline constexpr uint32 kVX9MsgViewSetUp = 0xA6B79620;
inline constexpr uint32 kVX9MsgViewMagnificationChanged = 0xA6B79621;
inline constexpr uint32 kVX9MsgCameraChanged = 0x4A9F2FFE;

// Where a ray meets the ground y = 0; false when it runs along the ground (|direction.y| < 0.0001)
// or the ground lies behind its origin.
bool IntersectWithGroundPlane(const cY3DVector3& origin, const cY3DVector3& direction, cY3DVector3& out);

class cVX9CameraControl final : public cIKWSerializable {
public:
    // Why the camera was updated.
    enum eUpdateReason : int32 {
        kReasonSetUp = 0,
        kReasonCitySize = 1,
        kReasonZoomRotation = 2,
        kReasonTarget = 3,
        kReasonMagnification = 4,
        kReasonTweak = 5,
    };

    cVX9CameraControl() = default;
    cVX9CameraControl(const cVX9CameraControl&) = delete;
    cVX9CameraControl& operator=(const cVX9CameraControl&) = delete;

    // Ids 0xE4FDA3D4, 0xC9C628EC and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;
    bool Write(cIKWOStream& stream) const override;
    // Version 1 only; every zoom 0 to 4, rotation 0 to 3 and a finite target within +-100000.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9CameraControlIID; }

    // A loaded control keeps its saved target; otherwise the target becomes `target`.
    bool Init(const cY3DVector3& target, cY3DCamera* camera);
    void Shutdown();
    void AttachToCamera(cY3DCamera* camera);
    cY3DCamera* GetCamera() const { return mCamera; }

    // ---- Zoom and rotation ----
    // 0 to 4, and up to 5 as zoom 4 magnified by 2^(zoom - 4). False when nothing changed or the
    // zoom is out of range.
    bool SetZoom(float zoom);
    bool ZoomIn();
    bool ZoomOut();
    // The zoom, plus 1 while the magnification exceeds 1.5.
    int32 GetVirtualZoom() const { return mZoom + (mCustomMagnification > 1.5f ? 1 : 0); }
    // False for a rotation outside 0 to 3; true (and nothing else) for the current one.
    bool SetRotation(int32 rotation);
    bool RotateLeft() { return SetRotation((mRotation + 1) % 4); }
    bool RotateRight() { return SetRotation((mRotation + 3) % 4); }
    bool SetZoomAndRotation(int32 zoom, int32 rotation);
    int32 GetZoom() const { return mZoom; }
    int32 GetRotation() const { return mRotation; }
    float GetCustomMagnification() const { return mCustomMagnification; }
    // Ignored when equal or not strictly between 0 and 1000.
    void SetCustomMagnification(float magnification);

    // ---- Target ----
    // False for a NaN component or one outside +-100000; otherwise moves the target and stops it.
    bool SetViewTargetPosition(const cY3DVector3& target);
    const cY3DVector3& GetViewTargetPosition() const { return mTarget; }
    // False for a component that is not finite.
    bool SetViewTargetVelocity(const cY3DVector3& velocity);
    const cY3DVector3& GetViewTargetVelocity() const { return mVelocity; }
    // Scrolls the target by distance x the zoom's scroll speed in the view's direction `angle`
    // (radians as on the screen, whose y grows downwards: 0 to the right, pi/2 down, 3 pi/2 up),
    // inside the scroll bounds.
    bool ScrollByViewportAngle(float angle, float distance);

    // ---- Viewport and city ----
    void GetViewportSize(int32& width, int32& height) const {
        width = mViewportWidth;
        height = mViewportHeight;
    }
    // Sizes below 1 count as 1. The view volume follows at the next update.
    void SetViewportSize(int32 width, int32 height);
    // A viewport that took a new size (SetViewportSize first): the view volume, the scroll bounds and
    // the target follow as after a change of zoom, whose notices say that zoom and rotation stayed
    // as they are; then the view is announced as moved in place, so that what is loaded and
    // animated by the visible ground follows the new size.
    bool FollowNewViewportSize();
    void GetDistancesToClipPlanes(float& nearDistance, float& farDistance) const {
        nearDistance = mNear;
        farDistance = mFar;
    }
    void SetCameraPositionTweakAdd(float x, float y);
    // Sizes that are not finite or below 0 count as 0.
    void SetCitySize(float x, float z);
    void GetBaseTargetPositionForRotation(cY3DVector3& out, int32 rotation) const;

    // ---- Derived values ----
    float GetPixelsPerUnit() const { return mPixelsPerUnit; }
    float GetUnitsPerPixel() const { return mUnitsPerPixel; }
    const cY3DVector3& GetCameraPosition() const { return mCameraPosition; }
    const cY3DVector3& GetEyePoint() const { return mEyePoint; }
    const cY3DVector3& GetBasePoint() const { return mBasePoint; }
    const cY3DVector3& GetForward() const { return mForward; }
    const cY3DVector3& GetUp() const { return mUp; }
    const cY3DVector3& GetRight() const { return mRight; }
    const cY3DVector3& GetOffset() const { return mOffset; }
    const cY3DVector2& GetPixelPosition() const { return mPixelPosition; }
    const cY3DVector2& GetPreviousPixelPosition() const { return mPreviousPixelPosition; }
    const cY3DVector2& GetPlanePosition() const { return mPlanePosition; }
    const std::vector<cY3DVector2>& GetScrollBounds() const { return mScrollBounds; }
    void SetScrollBoundsOn(bool on) { mScrollBoundsOn = on; }
    // Where a move from `from` to `to` in camera-plane coordinates ends inside the scroll bounds;
    // `to` itself while the bounds are off or empty.
    void ClampScrollToBounds(const cY3DVector2& from, const cY3DVector2& to, cY3DVector2& out) const;
    bool IsLoaded() const { return mLoaded; }

    cY3DVector2 ConvertWorldPointToCameraPlanePoint(const cY3DVector3& point) const;
    cY3DVector3 ConvertCameraPlanePointToWorldPoint(const cY3DVector2& point) const;

    // ---- Updates ----
    bool UpdateCameraPosition(int32 reason);
    // Announces the set-up message again.
    void SendViewChangeMessage() { SendPostViewChangeMessage(kReasonSetUp); }

    // The server the messages go to; QP::spMS2 while none is given.
    void SetMessageServer(cIKWMessageServer2* server) { mMessageServer = server; }

private:
    ~cVX9CameraControl();

    void UpdateCameraZoomAndRotationParams();
    void UpdateCameraPositionParams();
    void UpdateScrollBounds();
    bool ClampTargetToScrollBounds();
    void SendPreViewChangeMessage(int32 reason);
    void SendPostViewChangeMessage(int32 reason);
    cIKWMessageServer2* Server() const;

    bool mInitialized = false;
    bool mLoaded = false;
    uint32 mRefCount = 0;
    cY3DCamera* mCamera = nullptr; // one reference
    cY3DVector3 mEyePoint;
    cY3DVector3 mBasePoint;
    cY3DVector3 mCameraPosition;
    cY3DVector3 mTarget;
    cY3DVector3 mVelocity;
    cY3DVector3 mForward;
    cY3DVector3 mUp;
    cY3DVector3 mRight;
    float mCameraPlane[4] = {0, 0, 0, 0};
    cY3DVector2 mPlanePosition;
    cY3DVector2 mPixelPosition;
    cY3DVector2 mPreviousPlanePosition;
    cY3DVector2 mPreviousPixelPosition;
    cY3DVector2 mPositionTweak;
    float mScrollSpeed[5] = {100.0f, 50.0f, 25.0f, 12.5f, 6.25f};
    float mCustomMagnification = 1.0f;
    float mLowestZoom = 0.0f;
    float mHighestZoomLevel = 4.0f;
    float mHighestVirtualZoom = 5.0f;
    int32 mPrevious[2] = {0, 0}; // zoom, rotation
    int32 mZoom = 0;
    int32 mRotation = 0;
    int32 mNew[2] = {0, 0};
    float mYaw = -0.3926991f;
    float mPitch = 0.5235988f;
    float mCameraDistance = 8192.0f;
    float mNear = 0.0f;
    float mFar = 0.0f;
    int32 mViewportWidth = 800;
    int32 mViewportHeight = 600;
    float mUnitsPerPixel = 1.0f;
    float mPixelsPerUnit = 1.0f;
    cY3DVector3 mOffset;
    bool mScrollBoundsOn = true;
    std::vector<cY3DVector2> mScrollBounds;
    float mCitySizeX = 4096.0f;
    float mCitySizeZ = 4096.0f;
    cIKWMessageServer2* mMessageServer = nullptr;
};

// The class factory of the object model (class 0xC9C628EC); the object starts with no reference.
cIKWUnknown* KWCOM_CreatecVX9CameraControl();
uint32 KWCOM_cVX9CameraControlCLSID();
