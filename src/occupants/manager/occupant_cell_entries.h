// An entry of the occupant manager's cell lists: the occupant's address with what a walk over
// several cells needs to know of its box, so that it tells where to report the occupant without
// looking anything up or touching the occupant.
//
// Bits 1-47 hold the address (user addresses lie below 2^48, and an occupant is aligned, so its bit
// 0 is clear; an occupant above 2^48 cannot be filed); bit 0 is set when the occupant is filed in
// that one cell only; bits 48-55 hold the first x cell of its manager box and bits 56-63 the first
// z cell. An entry of 0 is a hole.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ground/types.h"
#include "occupants/manager/occupant_manager_cells.h"

class cIVX9Occupant;

namespace vx9entries {

inline constexpr uint64 kAddressBits = 0x0000FFFFFFFFFFFEull;

// Whether the occupant's address fits an entry.
inline bool Fits(const cIVX9Occupant* occupant) {
    return (reinterpret_cast<uintptr_t>(occupant) >> 48) == 0;
}

// The entry of an occupant that Fits, filed under `box`.
inline uintptr_t Make(cIVX9Occupant* occupant, const uint8 box[4]) {
    return reinterpret_cast<uintptr_t>(occupant) | (vx9cells::IsSingleCell(box) ? 1u : 0u) |
           (uintptr_t(box[0]) << 48) | (uintptr_t(box[1]) << 56);
}

inline cIVX9Occupant* OccupantOf(uintptr_t entry) {
    return reinterpret_cast<cIVX9Occupant*>(entry & kAddressBits);
}

inline bool IsSingle(uintptr_t entry) {
    return (entry & 1u) != 0;
}

// Whether world cell (x, z) is the first cell of the entry's box that a walk over a rectangle of
// cells from (x0, z0) meets; walks go x-major, so that is the box's corner clipped to the rectangle.
inline bool FirstMet(uintptr_t entry, int32 x, int32 z, int32 x0, int32 z0) {
    return x == std::max(int32((entry >> 48) & 0xFF), x0) && z == std::max(int32(entry >> 56), z0);
}

} // namespace vx9entries
