// The lot developer as other components see it (QP::spLotDeveloper): it starts construction on
// lots, places the props of a lot's configuration, keeps the foundations under buildings on sloping
// ground and takes buildings off lots again. While it is absent callers get no lot prop made for any
// slot, no construction is started, lot ground textures are not forced to follow the terrain, and
// no building gets a foundation. The operations with bodies here answer those failure values for a
// developer that does not implement them.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9BuildingOccupant;
class cIVX9Lot;
class cIVX9LotBaseTextureOccupant;
class cIVX9LotConfiguration;
class cIVX9Occupant;
class cIVX9PropOccupant;
struct cVX9LotConfigurationObject;

inline constexpr uint32 kIVX9LotDeveloperIID = 0x4818E5D2;

// What a lot developer answers for GetSimulatorType.
inline constexpr uint32 kVX9LotDeveloperSimulatorType = 0x6818E5C9;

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

    // Lays the configuration onto the lot and makes its building of `buildingType` (0: none), with
    // a building site when `doConstruction`, else occupied at once. True when the building was made
    // or none was asked for; a building that cannot be made leaves the lot empty again.
    virtual bool StartConstruction(cIVX9Lot* lot, cIVX9LotConfiguration* configuration, uint32 buildingType,
                                   bool doConstruction) {
        return false;
    }
    // As StartConstruction; a building type of 0 takes the first type the configuration's building
    // object names.
    virtual bool ConstructDefaultLot(cIVX9Lot* lot, cIVX9LotConfiguration* configuration, uint32 buildingType,
                                     bool doConstruction) {
        return false;
    }
    // Takes the lot's buildings, props and connection nodes away at the start of its demolition.
    virtual void StartDemolishLot(cIVX9Lot* lot) {}
    // Finishes a demolition: the lot is cleared to empty, and deleted when it belongs to no zone.
    virtual void EndDemolishLot(cIVX9Lot* lot) {}
    // The first building standing on the lot's cells (no reference added); null without one.
    virtual cIVX9BuildingOccupant* GetFirstBuilding(cIVX9Lot* lot) { return nullptr; }
    // Always false: a developed area is never reported.
    virtual bool IsLotDeveloped(cIVX9Lot* lot) { return false; }

protected:
    ~cIVX9LotDeveloper() = default;
};
