// The lot developer as other components see it: it places the props of a lot's configuration and
// keeps the foundations under buildings on sloping ground. Absent (QP::spLotDeveloper null) until
// the zoning and development subsystem exists; callers then get no lot prop made for any slot, lot
// ground textures are not forced to follow the terrain, and no building gets a foundation.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9BuildingOccupant;
class cIVX9Lot;
class cIVX9LotBaseTextureOccupant;
class cIVX9Occupant;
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
    // The first foundation of the usage (1 under a building, 2 under a lot, 3 under a prop, 4 under
    // anything else) whose box holds the map point at any height; no reference added. Null without.
    virtual cIVX9Occupant* GetFoundationByPosition(int32 usage, float x, float z) const { return nullptr; }
    // True when the ground under the occupant is too steep for it to stand without a foundation.
    virtual bool IsLotObjectFoundationRequired(cIVX9Occupant* occupant) const { return false; }
    // Puts a foundation of the type (0: the building's own, else the default) under the building;
    // true when one was made.
    virtual bool AddBuildingFoundation(cIVX9BuildingOccupant* building, uint32 foundationType) { return false; }
    // The lot's ground-texture occupant with one reference for the caller, made when missing and
    // `create` asks for it; false (and null) when there is none.
    virtual bool GetLotBaseTextureOccupant(cIVX9Lot* lot, cIVX9LotBaseTextureOccupant*& out, bool create) {
        out = nullptr;
        return false;
    }

protected:
    ~cIVX9LotDeveloper() = default;
};
