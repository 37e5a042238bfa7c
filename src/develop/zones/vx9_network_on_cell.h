// The network piece on a city cell, as zoning and parcelling ask for it: the first placed network
// occupant of the cell whose network types meet the mask, found through the occupant manager.
#pragma once

#include "ground/auto_ref_count.h"
#include "ground/types.h"

class cIVX9NetworkOccupant;
class cIVX9Occupant;

// Every surface transport network: road, rail, highway, street, avenue, light rail, monorail,
// one-way road, dirt road, ground highway.
inline constexpr uint32 kVX9SurfaceNetworkMask = 0x1F4F;
inline constexpr uint32 kVX9NetworkStreetBit = 1u << 3;

struct tVX9NetworkOnCell {
    cJNAutoRefCount<cIVX9Occupant> occupant;
    cJNAutoRefCount<cIVX9NetworkOccupant> piece;
    explicit operator bool() const { return piece.get() != nullptr; }
};

// Null without an occupant manager or a piece.
tVX9NetworkOnCell VX9FindNetworkOnCell(int32 x, int32 z, uint32 networkMask);
