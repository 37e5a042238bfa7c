// Occupant filters over network pieces: pieces of any of a set of network types, placed pieces
// among what another filter takes, and everything but network pieces (what a demolition for a new
// network may clear).
#pragma once

#include "ground/auto_ref_count.h"
#include "occupants/filters/vx9_occupant_filter.h"

// Network pieces (occupant type 0xC772BF98) whose flag word holds any bit of the mask.
class cVX9NetworkORFilter : public cVX9OccupantFilter {
public:
    cVX9NetworkORFilter() = default;
    explicit cVX9NetworkORFilter(uint32 mask) : mNetworkMask(mask) {}

    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;

    uint32 mNetworkMask = 0;
};

// What the inner filter takes, when it is a network piece in the city (not a preview).
class cVX9PlacedNetworkOccupantFilter : public cVX9OccupantFilter {
public:
    explicit cVX9PlacedNetworkOccupantFilter(cIVX9OccupantFilter* inner) : mInner(inner) {}

    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
    bool IsPropertyHolderIncluded(cIVXPropertyHolder* holder) override;

private:
    cJNAutoRefCount<cIVX9OccupantFilter> mInner;
};

// Every occupant but network pieces.
class cVX9DemolishByNetworksOccupantFilter : public cVX9OccupantFilter {
public:
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
};
