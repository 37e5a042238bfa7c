// Occupant filters of lot queries: what stands on a lot (its position inside the lot's world
// rectangle, bounds included, and shown by the default and realistic view filters), and what
// placing a lot may clear (everything but power poles and power lines).
#pragma once

#include "occupants/filters/view_occupant_filters.h"

class cVX9InsideLotOccupantFilter final : public cVX9OccupantFilter {
public:
    cVX9InsideLotOccupantFilter(float minX, float minZ, float maxX, float maxZ)
        : mMinX(minX), mMinZ(minZ), mMaxX(maxX), mMaxZ(maxZ) {}
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;

private:
    float mMinX, mMinZ, mMaxX, mMaxZ;
    cVX9DefaultOccupantFilter mDefault;
    cVX9RealisticOccupantFilter mRealistic;
};

class cVX9PlaceLotOccupantFilter final : public cVX9OccupantFilter {
public:
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
    bool IsOccupantTypeIncluded(uint32 type) override;
    bool IsPropertyHolderIncluded(cIVXPropertyHolder*) override { return true; }
};
