// A view object: something the city view draws each frame on top of the city's own models (marked
// cells, paths, coverage helpers, debug views). The 3D render object keeps lists of them, one per
// pass, and calls Update once per frame in the pass an object was inserted for; Pick answers a ray
// from the screen (false: the ray does not meet the object).
#pragma once

#include "framework/object/kw_unknown.h"
#include "model3d/math/y3d_vector.h"

struct VX9DrawContext;

class cIVX9ViewObject3D : public cIKWUnknown {
public:
    // Draws the object; false when it drew nothing.
    virtual bool Update(VX9DrawContext* context) = 0;
    virtual bool Pick(const cY3DVector3& origin, const cY3DVector3& direction, VX9DrawContext* context,
                      float* distance) = 0;

protected:
    ~cIVX9ViewObject3D() = default;
};
