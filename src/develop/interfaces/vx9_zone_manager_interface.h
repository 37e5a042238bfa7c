// The city's zone manager as other components see it: the zone type of a cell. Absent
// (QP::spZoneManager null) until the zoning and development subsystem exists; callers then take no
// cell for a special lot (airport, seaport or plopped building).
#pragma once

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

// 0x67652433, as the city's component table gives it.
inline constexpr uint32 kIVX9ZoneManagerIID = VX9CityComponentIID(kVX9CityZoneManager);

// Zone types that stand for special lots.
inline constexpr uint32 kVX9ZoneTypeAirport = 11;
inline constexpr uint32 kVX9ZoneTypeSeaport = 12;
inline constexpr uint32 kVX9ZoneTypePlopped = 15;

class cIVX9ZoneManager : public cIKWUnknown {
public:
    virtual uint32 GetZoneType(int32 x, int32 z) const = 0;

protected:
    ~cIVX9ZoneManager() = default;
};
