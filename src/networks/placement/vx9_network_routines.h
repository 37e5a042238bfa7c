// Shared pieces of the network tools: the direction class of a segment between two cells, the
// region a placement must clear with what that costs, and moving the highlight from one set of
// occupants to another.
#pragma once

#include <memory>
#include <vector>

#include "networks/placement/vx9_network_demolition.h"
#include "util/data/jn_geometry.h"

namespace cVX9NetworkRoutines {

// 0 along x (or the same cell), 2 along z, 1 when both coordinates grow or both do not, else 3.
uint8 Get0To3Direction(uint32 x1, uint32 z1, uint32 x2, uint32 z2);

// The cells of the zoned lots the placement touches, less those holding an occupant `keep` takes,
// as a new region over the placement's and the lots' bounds, with the cost and the occupants of
// clearing it. No cells: true with `region` as it was. False when a touched lot lies in a zone
// that cannot be cleared for a network (military, airport, seaport, spaceport, landfill, plopped
// buildings) or the demolition refuses the region.
bool ComputeDemolitionRegionForPlacementCells(const std::vector<VX9Point<int32>>& cells,
                                              std::unique_ptr<VX9CellRegion<int32>>& region, int64& cost,
                                              tVX9OccupantRefSet& occupants, cIVX9OccupantFilter* keep);

// Occupants only in `before` lose their highlight, those only in `after` get highlight 5; those in
// both are left alone.
void UpdateHighlights(const tVX9OccupantRefSet& before, const tVX9OccupantRefSet& after);

} // namespace cVX9NetworkRoutines
