// The profile of a building type as the building development simulator keeps it: what the lot,
// the developers and the construction site read of a type. A type the simulator does not know has
// the empty profile (all numbers 0, the capacity list empty).
#pragma once

#include <map>
#include <vector>

#include "ground/types.h"

struct cVX9BuildingProfile {
    uint32 purposeType = 0; // 0: the building has no purpose
    uint32 wealthType = 0;
    uint16 capacity = 0;
    uint8 constructionDays = 0; // 0 counts as 10 at the construction site
    uint8 sharing = 0;
    uint8 footprintWidth = 0;
    uint8 footprintDepth = 0;
    // One map per entry: developer type to capacity.
    std::vector<std::map<uint32, uint16>> capacityList;
    // Bit i: the building is in the i-th occupant group the registry knows.
    uint32 occupantGroupFlags = 0;
    float size[3] = {0.0f, 0.0f, 0.0f}; // x, y, z in metres
    int64 amount = 0;                   // carried for its readers
    int64 monthlyCost = 0;              // the sum of the building's budget items
};
