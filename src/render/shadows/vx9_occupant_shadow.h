// Occupant shadows: the flat shadow a building, a flora plant, a prop with building-style models or a
// power pole casts on the ground. It is made once the occupant's models are made, from a shadow model
// (the occupant's own model keys read for the rotation one quarter turn on, at the zoom or the
// nearest farther zoom that has a usable model), placed as the occupant's models are placed, and
// handed to the terrain's overlay manager as a projected shadow. The overlay ids go into the
// occupant's placeable object, which shows, hides and removes them with the models.
//
// Which occupants cast one:
//   - none with bool property 0x029244DB set;
//   - a building (by its building face) unless its bool property 0xEA3209F9 is set;
//   - a prop only at shadow quality 3 or more, and only with bool property 0x8A5E5DB8 set;
//   - flora always; a power pole always, facing 0.
// Below shadow quality 4 only single-mesh shadow models are used, and a shadow model whose height on
// screen is below the render property ShadowModelThreshold casts none.
//
// The model maker supplies what only it knows (the placement of its models and the view's screen
// scale); the resources and the overlay manager default to the game's (QP::spRM and the terrain
// view's static overlay manager). Without a terrain view no overlay is made and no shadow reported.
//
// Main thread only.
#pragma once

#include <functional>

#include "ground/types.h"

class cIKWPersistResourceManager;
class cILNDOverlayManager;
class cIVX9Occupant;
class cIVXPropertyHolder;
class cY3DTransform;

inline constexpr uint32 kVX9PropertyNoShadow = 0x029244DB;
inline constexpr uint32 kVX9PropertyBuildingNoShadow = 0xEA3209F9;
inline constexpr uint32 kVX9PropertyPropCastsShadow = 0x8A5E5DB8;

class cVX9OccupantShadows {
public:
    struct tSources {
        // The placement of the occupant's models: its properties, whether it ignores the view's
        // rotation, its orientation and its position (x, y, z), with no offset.
        std::function<void(cIVXPropertyHolder* properties, bool ignoreView, int32 orientation,
                           const float* position, cY3DTransform& out)>
            transform;
        // Screen pixels per world unit at the view's zoom.
        std::function<float()> worldToScreenScale;
        // The model resources; QP::spRM when this is empty or answers null.
        std::function<cIKWPersistResourceManager*()> resources;
        // The manager the shadows are laid on; the terrain view's static one when this is empty.
        std::function<cILNDOverlayManager*()> overlays;
    };

    void SetSources(tSources sources) { mSources = std::move(sources); }

    // Makes the occupant's shadow for the zoom (0 to 4) and rotation (0 to 3) of its models; true
    // when at least one shadow overlay was added to its placeable object.
    bool CreateOccupantShadow(cIVX9Occupant* occupant, int32 zoom, int32 rotation);

    // Whether the occupant casts a shadow at all, and the orientation its shadow model is read for.
    static bool CastsShadow(cIVX9Occupant* occupant, int32& orientation);

private:
    tSources mSources;
};
