// The city view's cache of camera-derived quantities and its toolbox of view geometry. The renderer
// owns exactly one; while a city view exists QP::spViewUtilities points at it.
//
// Whenever the camera moves, UpdateCameraPosition recomputes what depends on the camera: zoom and
// rotation, view angles with their sines and cosines, the viewport size, the view volume, the scales
// between view and viewport and the view frustum record (corners, boxes, planes and the two edge
// rays on the ground). Before a redraw of part of the viewport BuildDrawFrustumDataFromViewportRect
// builds a second record of the same kind, the draw frustum, for just that rectangle. Everything
// else reads those cached values, so point projection needs no matrix and a box test is a handful
// of comparisons against two ground edge rays and two planes.
//
// Coordinates: world x and z on the ground, y up, the city from (0, 0) to (W, D); view coordinates
// are relative to the eye with the camera looking along -z; fixed-view coordinates use the same
// rotation without the eye; viewport coordinates are pixels from the top left plus a depth.
//
// The camera is fetched from the owner at each update (cIVX9ViewCameraSource); without one the
// utilities stay not ready, the ray operations answer false and the partial draw record is left as
// it was. Zoom indices are trusted (0 to 4); corners, edges and rotations outside 0 to 3 leave
// their outputs untouched.
//
// Not reference counted: the owner deletes it. Main thread only.
#pragma once

#include "ground/types.h"
#include "model3d/math/y3d_vector.h"
#include "render/interfaces/vx9_view_utilities_interface.h"

class cY3DCamera;

// Where the view utilities take the camera from (the renderer).
class cIVX9ViewCameraSource {
public:
    virtual cY3DCamera* GetCamera() = 0;

protected:
    ~cIVX9ViewCameraSource() = default;
};

struct VX9FrustumData {
    cY3DVector3 boxMin, boxMax;
    cY3DVector3 cityMin, cityMax;
    cY3DVector3 nearCorner[4]; // +right+up, +right-up, -right-up, -right+up
    cY3DVector3 farCorner[4];
    float left = 0, right = 0, bottom = 0, top = 0, nearZ = 0, farZ = 0;
    cY3DVector3 ground[4];
    // View record only.
    float unitsPerPixel = 0, pixelsPerUnit = 0, nearClip = 0, farClip = 0;
    // left, right, bottom, top, near, far: normal into the frustum and offset.
    cY3DVector3 planeNormal[6];
    float planeOffset[6] = {};
    float sideLine[2][3] = {};
    cY3DVector2 edgeOrigin[2]; // left edge, right edge
    cY3DVector2 edgeDirection[2];
};

class VX9ViewUtilities final : public cIVX9ViewUtilities {
public:
    VX9ViewUtilities();

    // Not counted: the owner deletes the object.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }

    void SetCameraSource(cIVX9ViewCameraSource* source) { mSource = source; }
    void SetCityExtent(float width, float depth) {
        mCityWidth = width;
        mCityDepth = depth;
    }
    float CityWidth() const { return mCityWidth; }
    float CityDepth() const { return mCityDepth; }

    // ---- State ----
    bool IsReady() const { return mReady; }
    void GetZoomAndRotation(int32& zoom, int32& rotation) const override {
        zoom = mZoom;
        rotation = mRotation;
    }
    float GetZoomReal() const { return mZoomReal; }
    void GetCameraViewAngles(float& yaw, float& pitch, float& third) const;
    static void GetCameraViewAnglesForRotation(int32 rotation, int32 zoom, float& yaw, float& pitch,
                                               float& third);
    void UpdateCameraPosition(cVX9CameraControl* control) override;
    // x, y pairs in viewport pixels; the bottom-right corner is exclusive.
    void BuildDrawFrustumDataFromViewportRect(const int32* topLeft, const int32* bottomRight);
    void BuildDrawFrustumForWholeViewport();
    bool IsDrawFrustumPartial() const { return mDrawPartial; }
    void GetDrawRect(int32 rect[4]) const;
    float ViewportUnitsToWorldUnits(float length) const { return length * mView.unitsPerPixel; }
    int32 ViewportWidth() const { return mViewportWidth; }
    int32 ViewportHeight() const { return mViewportHeight; }
    const VX9FrustumData& ViewFrustum() const { return mView; }
    const VX9FrustumData& DrawFrustum() const { return mDraw; }

    // ---- Projections (in place) ----
    void ProjectPointToViewCoordinates(float* p) const;
    void ProjectPointToFixedViewCoordinates(float* p) const;
    void ProjectPointFromViewCoordinatesToViewportCoordinates(float* p) const;
    void ProjectPointToViewportCoordinates(float* p) const;
    void ProjectPointToViewportCoordinates2D(float* p) const;
    float ProjectPointToViewportZ(const float* p) const;
    void UnProjectPointFromViewportCoordinatesViewCoordinates(float* p) const;
    void UnProjectPointFromViewCoordinatesToWorldCoordinates(float* p) const;
    void UnProjectPointFromViewportCoordinatesToWorldCoordinates(float* p) const;
    void ProjectPointFromViewportCoordinatesToFixedViewCoordinates(float* p) const;
    void ProjectBoundingBoxToViewportRectangle(const float* min, const float* max, int32* topLeft,
                                               int32* bottomRight) const;

    // ---- Frustum ----
    void GetViewFrustumBoundingBox(float* min, float* max) const;
    bool IsBoundingBoxInViewFrustum(const float* min, const float* max) const {
        return BoxIn(mView, min, max);
    }
    bool IsBoundingBoxInDrawFrustum(const float* min, const float* max) const {
        return BoxIn(mDraw, min, max);
    }
    bool IsPointInViewFrustum(const float point[3]) const override;
    void GetFrustumAABBCityClipped(bool useViewFrustum, cY3DVector3& min, cY3DVector3& max) const;

    // ---- Ground plane and rays ----
    bool ViewportPositionToRay(int32 x, int32 y, float* origin, float* direction) const;
    static void GetRayIntersectionWithGroundPlane(const float* origin, const float* direction, float* out);
    static bool RayIntersectsGroundPlane(const float* origin, const float* direction, float* out);
    bool GetViewportPointIntersectionWithGroundPlane(int32 x, int32 y, float* out) const;
    void GetViewportLimitsGroundPlanePositions(float* a, float* b, float* c, float* d);
    void GetDrawFrustumGroundPlanePositions(float* a, float* b, float* c, float* d) const;
    void CalculateViewportGroundPlanePositions(float* a, float* b, float* c, float* d, const int32* topLeft,
                                               const int32* bottomRight) const;
    void GetGroundPlaneVisibleAreaRectangle(float* innerMin, float* innerMax, float* outerMin,
                                            float* outerMax);

    // ---- Visible terrain (written by the renderer) ----
    cY3DVector3 visibleCentre;
    float visibleRadius = 0.0f;
    float visibleRect[4] = {0.0f, 0.0f, 1.0f, 1.0f}; // min x, min z, max x, max z

    // ---- City geometry and rounding ----
    void ClipWorldPositionToCityPosition(float* p) const;
    void ClipWorldPositionToCityPosition2D(float* p) const;
    void GetVisibleEdges(int32& a, int32& b) const { GetVisibleEdgesForRotation(mRotation, a, b); }
    static int32 GetVisibleEdgesForRotation(int32 rotation, int32& a, int32& b);
    void GetCityCornerPosition(int32 corner, float* out) const;
    void GetCityCornerPosition(int32 index, cY3DVector3& out) const override;
    static void GetVectorForEdge(float* out, int32 edge);
    static void RotateVector(float* v, int32 rotation);
    static float GetObjectYRotationAngle(int32 orientation) { return -float(orientation) * 1.5707964f; }
    static float GetYawAngle2D(float x, float z);
    static float RoundDownToNearestBlockBoundary(float v, int32 block);
    static float RoundUpToNearestBlockBoundary(float v, int32 block);
    static float GetCityWidthFromOrthoView(float width, int32 zoom);

private:
    static bool BoxIn(const VX9FrustumData& f, const float* min, const float* max);
    void BuildCorners(VX9FrustumData& f, const cY3DVector3& eye, float halfWidth, float halfHeight) const;
    void BuildPlanesAndEdges(VX9FrustumData& f) const;
    bool GroundPointOfViewport(float x, float y, cY3DVector3& out) const;

    cIVX9ViewCameraSource* mSource = nullptr;
    bool mReady = false;
    float mZoomReal = 0.0f;
    int32 mZoom = 0;
    int32 mRotation = 0;
    float mYaw = 0.0f, mPitch = 0.0f, mRotationAngle = 0.0f;
    float mCityWidth = 4096.0f, mCityDepth = 4096.0f;
    int32 mViewportWidth = 0, mViewportHeight = 0;
    float mViewportSize[3] = {0.0f, 0.0f, 1.0f};
    cY3DVector3 mEye, mLookAt;
    cY3DVector3 mDirection, mRight, mUp;
    VX9FrustumData mView;
    bool mDrawPartial = false;
    int32 mDrawRect[4] = {0, 0, 0, 0};
    VX9FrustumData mDraw;
    cY3DVector3 mInnerMin, mInnerMax, mOuterMin, mOuterMax;
    bool mVisibleAreaValid = false;
    bool mLimitsValid = false;
    float mSy = 0, mCy = 1, mSp = 0, mCp = 1;
    float mSx = 1, mSv = 1, mSz = 1;
    float mInvSx = 1, mInvSv = 1, mInvSz = 1;
};
