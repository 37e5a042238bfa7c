// The city's zone manager as other components see it: the zone type of a cell. Absent
// (QP::spZoneManager null) until the zoning and development subsystem exists.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

inline constexpr uint32 kIVX9ZoneManagerIID = 0x67652433;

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
