// The drawable model instance as the occupants hold it in their placeable objects and hand it to
// the renderer. The 3D model library gives it drawing, picking and draw attributes; the occupants
// only need its world bounds and sort value, so only those are part of this face so far.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cY3DModelInstanceBasic : public cIKWUnknown {
public:
    virtual void GetWorldBounds(float min[3], float max[3]) const = 0;
    // The renderer sorts the models of a pass by this value (models sharing a texture draw together).
    virtual uint32 GetSortValue() const = 0;

protected:
    ~cY3DModelInstanceBasic() = default;
};
