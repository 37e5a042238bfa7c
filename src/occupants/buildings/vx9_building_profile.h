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
};
