// The building site as the lot developer sees it: made by class id 0xA97F909E, given its lot, filed
// in the occupant manager; from then on it builds the lot's building day by day and removes itself
// when the building is complete.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Lot;
class cIVX9Occupant;

inline constexpr uint32 kIVX9ConstructionOccupantIID = 0x496E7636;

// Posted with the site as the object and 1 or 0 as data word 1: construction started or ended.
inline constexpr uint32 kVX9MsgConstructionStarted = 0xC9E7B1E8;
// Posted with the site as the object and 1 as data word 1: a new scaffold segment starts.
inline constexpr uint32 kVX9MsgConstructionSegment = 0x49E7B1E2;
// Posted with the building as pointer 1 and object when the site changes its completion.
inline constexpr uint32 kVX9MsgBuildingCompletionChanged = 0x2977AE2F;

class cIVX9ConstructionOccupant : public cIKWUnknown {
public:
    virtual cIVX9Occupant* AsOccupant() = 0;
    // Starts building the lot's building; a lot without a building leaves the site inert.
    virtual void SetLot(cIVX9Lot* lot) = 0;

protected:
    ~cIVX9ConstructionOccupant() = default;
};
