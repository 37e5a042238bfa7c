// The residential simulator as the city view reaches it (QP::spResidentialSim): the city's health
// and education buildings and how far each reaches. Null while the population simulators are not
// built; callers then find no such building. Health buildings carry property
// kVX9PropertyHealthBuilding, education buildings kVX9PropertyEducationBuilding.
#pragma once

#include <list>
#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Occupant;

inline constexpr uint32 kVX9PropertyHealthBuilding = 0x091B42A2;
inline constexpr uint32 kVX9PropertyEducationBuilding = 0x691B42B3;

class cIVX9ResidentialSimulator : public cIKWUnknown {
public:
    // Append every such building, each with a reference for the caller; `types` (optional)
    // receives their building types. False when there is no list.
    virtual bool GetHospitalBuildings(std::list<cIVX9Occupant*>& out, std::vector<uint32>* types) = 0;
    virtual bool GetSchoolBuildings(std::list<cIVX9Occupant*>& out, std::vector<uint32>* types) = 0;
    // The building's coverage at a share of its strength (0 to 1): the strength there and the
    // radius in world units. False when the building covers nothing.
    virtual bool GetOccupantCoverage(cIVX9Occupant* building, float share, float& strength, float& radius) = 0;

protected:
    ~cIVX9ResidentialSimulator() = default;
};
