// The fire protection simulator as the city view reaches it (QP::spFireProtectionSim): the city's
// fire stations and how far each reaches. Null while the service simulators are not built;
// callers then find no station.
#pragma once

#include <list>

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Occupant;

class cIVX9FireProtectionSimulator : public cIKWUnknown {
public:
    // Appends every station, each with a reference for the caller; false when there is no list.
    virtual bool GetFireStations(std::list<cIVX9Occupant*>& out) = 0;
    // The station's coverage at a share of its strength (0 to 1): the strength there and the radius
    // in world units. False when the station covers nothing.
    virtual bool GetOccupantCoverage(cIVX9Occupant* station, float share, float& strength, float& radius) = 0;
    virtual bool IsFireStation(cIVX9Occupant* occupant) = 0;

protected:
    ~cIVX9FireProtectionSimulator() = default;
};
