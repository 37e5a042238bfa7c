// The building development simulator as occupant code reaches it (QP::spBuildingDevelopmentSim;
// absent until the zoning and development subsystem exists, and then no wall type has properties).
#pragma once

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9LotRetainingWallOccupant;

// 0x07813EAE, as the city's component table gives it.
inline constexpr uint32 kIVX9BuildingDevelopmentSimulatorIID =
    VX9CityComponentIID(kVX9CityBuildingDevelopmentSimulator);

class cIVX9BuildingDevelopmentSimulator : public cIKWUnknown {
public:
    // Attaches the exemplar of the wall type (0: the simulator's default type) as the occupant's
    // default exemplar; false when the type is unknown or its exemplar is missing.
    virtual bool LoadLotRetainingWallProperties(cIVX9LotRetainingWallOccupant* wall, uint32 wallType) = 0;

protected:
    ~cIVX9BuildingDevelopmentSimulator() = default;
};
