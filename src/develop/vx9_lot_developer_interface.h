// The lot developer as other components see it: it places the props of a lot's configuration.
// Absent (QP::spLotDeveloper null) until the zoning and development subsystem exists; callers then
// get no lot prop made for any slot, and lot ground textures are not forced to follow the terrain.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIVX9Lot;
class cIVX9PropOccupant;
struct cVX9LotConfigurationObject;

inline constexpr uint32 kIVX9LotDeveloperIID = 0x4818E5D2;

class cIVX9LotDeveloper : public cIKWUnknown {
public:
    // Makes and places the prop of type `propType` for object `objectIndex` of the lot's
    // configuration (position, orientation and lot tag from the object). The new prop with one
    // reference for the caller; null when none was made.
    virtual cIVX9PropOccupant* CreateLotProp(cIVX9Lot* lot, uint32 objectIndex, uint32 propType) = 0;
    // When true, the ground textures of lots follow the terrain even on levelled lots.
    virtual bool GetForceEmptyLotBaseTextures() const { return false; }
    // Where an object of the lot's configuration stands (world x, y, z) and its orientation (0 to
    // 3); false where the developer cannot tell.
    virtual bool GetPositionForLotConfigurationObject(cIVX9Lot* lot, const cVX9LotConfigurationObject& object,
                                                      float position[3], int32& orientation) {
        return false;
    }

protected:
    ~cIVX9LotDeveloper() = default;
};
