// cVX9PropOccupantFilter: the prop manager's filter that selects props by their usage (city, lot,
// building or street prop; 0 selects every prop). With usage 3 and an owner building set, only the
// props in that building's list pass. The manager sets the usage before each query it makes.
#pragma once

#include "occupants/filters/vx9_occupant_filter.h"

class cVX9PropOccupantFilter final : public cVX9OccupantFilter {
public:
    explicit cVX9PropOccupantFilter(uint32 usage = 0, cIVX9Occupant* ownerBuilding = nullptr)
        : mUsage(usage), mOwnerBuilding(ownerBuilding) {}

    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;

    void SetUsage(uint32 usage) { mUsage = usage; }
    uint32 GetUsage() const { return mUsage; }
    // Not held: the owner keeps the building alive while the filter is used.
    void SetOwnerBuilding(cIVX9Occupant* building) { mOwnerBuilding = building; }

private:
    uint32 mUsage = 0;
    cIVX9Occupant* mOwnerBuilding = nullptr;
};
