// The camera: everything that turns world coordinates into viewport coordinates and back. It holds
// the viewport size, an optional subview (the part of the viewport the projection maps onto), the
// depth-buffer size in which the depth offset is given, the view volume, a viewport offset in
// pixels, its placement (the local transform, camera to world) and what is derived from them: the
// view transform (world to camera) and the projection matrix with its inverse.
//
// Both derived parts are computed lazily. The view transform follows a placement counter that every
// change of the local transform bumps (32 bits: the transform's own 8-bit counter comes round to the
// same value after 256 changes); the projection follows a projection counter that every projection
// input bumps. Callers that load the matrices into the driver compare GetProjectionState and
// GetViewState with values they saved.
//
// The city view uses the orthographic projection. SetFrustum selects a perspective one (the
// symmetric frustum of glFrustum); Project, UnProject and GetEyeRay work for both.
#pragma once

#include "ground/kw_unknown.h"
#include "model3d/math/y3d_bounding_box.h"

inline constexpr uint32 kIY3DCameraIID = 0xE9C6262A;

class cY3DCamera final : public cIKWUnknown {
public:
    enum eProjection : uint32 {
        kProjectionNone = 0,
        kProjectionOrthographic = 1,
        kProjectionPerspective = 2,
    };
    // Below this |w| a projected point has no place on the viewport.
    static constexpr float kMinimumW = 0.0001f;

    cY3DCamera() = default;
    cY3DCamera(const cY3DCamera&) = delete;
    cY3DCamera& operator=(const cY3DCamera&) = delete;

    // Ids 1 and 0xE9C6262A.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the camera when the count is below 2.
    uint32 Release() override;
    bool Init() { return true; }
    bool Shutdown() { return true; }

    // ---- Viewport and projection inputs (each bumps the projection counter) ----
    // Also clears the subview (a second bump).
    void SetViewport(float width, float height);
    void SetDepthSize(float size);
    // A part of the viewport to draw alone, its y measured from the bottom as the driver's viewport;
    // the picture inside it is the one the whole viewport shows there.
    void SetSubview(float x, float y, float width, float height);
    void ClearSubview();
    void SetViewportOffset(const cY3DVector2& offset);
    void SetDepthOffset(float offset);
    bool SetViewVolume(float left, float right, float bottom, float top, float nearZ, float farZ);
    bool SetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
    // The perspective projection of glFrustum over the view volume (near and far above 0).
    bool SetFrustum(float left, float right, float bottom, float top, float nearZ, float farZ);

    // ---- Placement ----
    void MakeIdentity();
    void SetPosition(const cY3DVector3& p);
    void GetPosition(cY3DVector3& p) const { p = mLocal.GetTranslation(); }
    // Turns the camera so that it looks from its position at `target` along its -Z axis.
    void LookAt(const cY3DVector3& target, const cY3DVector3& up);
    void GetLookAt(cY3DVector3& p);
    const cY3DTransform& LocalXform() const { return mLocal; }
    const cY3DTransform& ViewXform();

    // ---- Queries ----
    uint32 GetProjectionType() const { return mProjectionType; }
    uint32 GetProjectionState() const { return mProjectionCounter; }
    uint32 GetViewState() const { return mPlacementCounter; }
    float GetViewportWidth() const { return mViewportWidth; }
    float GetViewportHeight() const { return mViewportHeight; }
    float GetDepthSize() const { return mDepthSize; }
    float GetDepthOffset() const { return mDepthOffset; }
    const cY3DVector2& GetViewportOffset() const { return mViewportOffset; }
    // The view volume moved by the viewport offset.
    void GetViewVolume(float& left, float& right, float& bottom, float& top, float& nearZ, float& farZ) const;
    const cY3DMatrix4& ProjectionMatrix();
    const cY3DMatrix4& InverseProjectionMatrix();

    // World point to viewport (x right, y down, z the projected depth); false, `out` untouched,
    // when the point has no place (w below kMinimumW: on or behind the eye plane) or the camera
    // has no picture (an empty viewport, subview or view volume).
    bool Project(const cY3DVector3& world, cY3DVector3& out);
    // Viewport point with depth to world; false, `out` untouched, when it cannot be brought back
    // (a camera without a picture included).
    bool UnProject(const cY3DVector3& viewport, cY3DVector3& out);
    // The ray under a viewport point: along the view direction, from the plane of the camera
    // position (orthographic) or from the camera position (perspective), to the far plane; false,
    // both untouched, for a camera without a picture.
    bool GetEyeRay(const cY3DVector2& point, cY3DVector3& origin, cY3DVector3& direction);

private:
    ~cY3DCamera() = default;

    void BumpProjection() { ++mProjectionCounter; }
    void UpdateViewXform();
    void UpdateProjection();
    float SubviewTop() const;

    uint32 mRefCount = 0;
    float mViewportWidth = 100.0f;
    float mViewportHeight = 100.0f;
    float mDepthSize = 65536.0f;
    bool mSubview = false;
    float mSubviewX = 0.0f;
    float mSubviewY = 0.0f;
    float mSubviewWidth = 100.0f;
    float mSubviewHeight = 100.0f;
    cY3DTransform mLocal;
    uint32 mPlacementCounter = 0;
    cY3DTransform mView;
    uint32 mViewState = 0;
    cY3DMatrix4 mProjection;
    cY3DMatrix4 mInverseProjection;
    uint32 mProjectionMatrixState = 0;
    cY3DVector3 mLookAt;
    uint32 mLookAtState = 0;
    cY3DVector3 mLookAtUp;
    uint32 mProjectionCounter = 1;
    uint32 mProjectionType = kProjectionNone;
    float mNear = 1.0f;
    float mFar = 2.0f;
    float mLeft = -1.0f;
    float mRight = 1.0f;
    float mTop = 1.0f;
    float mBottom = -1.0f;
    cY3DVector2 mViewportOffset;
    float mDepthOffset = 0.0f;
};

// The class factory of the object model (class 0xE9C6262A).
cIKWUnknown* KWCOM_CreatecY3DCamera();
uint32 KWCOM_cY3DCameraCLSID();
