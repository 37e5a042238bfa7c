// What stands in the way of a new plant: buildings, props, plants, landfill and the network pieces
// that lie on the ground (roads, rails, highways, streets and the like; not pipes, power lines or
// subways).
#pragma once

#include "occupants/filters/vx9_occupant_filter.h"

inline constexpr uint32 kVX9OccupantTypeLandfill = 0x6A11BD2B;
// The network types whose pieces block plants (a piece blocks when it carries any of them).
inline constexpr uint32 kVX9FloraBlockingNetworks = 0x1F4F;

class cVX9FloraBlockingOccupantFilter final : public cVX9OccupantFilter {
public:
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
};
