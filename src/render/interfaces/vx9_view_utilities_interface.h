// The view utilities as the camera control, the lighting manager and the view objects reach them
// (QP::spViewUtilities): the current zoom and rotation, the ground corners of the city in the view,
// the frustum test, and the copy of the camera control's scale after every change. The city view's
// renderer makes them; while they are absent (QP::spViewUtilities null) the camera control skips
// its scroll bounds, the lighting manager takes zoom 0 and rotation 0, and no point counts as
// being in the view.
//
// Two answers of the view utilities depend on nothing but their arguments; they are free functions
// here, usable whether or not the view exists.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "model3d/math/y3d_vector.h"

class cVX9CameraControl;

inline constexpr uint32 kIVX9ViewUtilitiesIID = 0x4A9F2FF0;

class cIVX9ViewUtilities : public cIKWUnknown {
public:
    virtual void GetZoomAndRotation(int32& zoom, int32& rotation) const = 0;
    // Copies zoom, rotation, pixels per unit and units per pixel from the control.
    virtual void UpdateCameraPosition(cVX9CameraControl* control) = 0;
    // The ground position (y = 0) of the city corner with screen-relative index 0 to 3 for the
    // current rotation.
    virtual void GetCityCornerPosition(int32 index, cY3DVector3& out) const = 0;
    virtual bool IsPointInViewFrustum(const float point[3]) const = 0;

protected:
    ~cIVX9ViewUtilities() = default;
};

// Turns a vector in place by the rotation mod 4: 0 unchanged, 1 (x, y, z) -> (-z, y, x),
// 2 -> (-x, y, -z), 3 -> (z, y, -x).
inline void VX9RotateVector(cY3DVector3& v, int32 rotation) {
    const float x = v.x, z = v.z;
    switch (((rotation % 4) + 4) % 4) {
    case 1:
        v.x = -z;
        v.z = x;
        break;
    case 2:
        v.x = -x;
        v.z = -z;
        break;
    case 3:
        v.x = z;
        v.z = -x;
        break;
    default:
        break;
    }
}
