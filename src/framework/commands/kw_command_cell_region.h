// The cell region of "PlaceZone" and "Demolish": rectangles of four signed cell coordinates
// (x1, z1, x2, z2) read from a command's arguments and joined into one region.
//
// Every rectangle is normalised (its corners may come in any order; both corners are inclusive) and
// clipped to the city before anything is sized from it, so that the region's map is never larger
// than the city. The first rectangle must be given; up to 15 further rectangles follow it, and the
// list ends at the first group of four arguments that are not all numbers. A rectangle that lies
// wholly outside the city is an error.
#pragma once

#include "ground/types.h"
#include "util/data/jn_cell_map.h"
#include "util/text/jn_string.h"

class cKWCommandArguments;

// The most rectangles after the first.
inline constexpr uint32 kKWMaxFurtherRegionRectangles = 15;
// The largest city side, in cells, that a region is built for.
inline constexpr int32 kKWMaxCityCells = 4096;

// Reads the rectangles starting at argument `first` and builds the region over a city of
// cellsX × cellsZ cells. False with a message in `error` for a missing or non-numeric first
// rectangle, a rectangle outside the city, or a city size out of range.
bool KWBuildCommandCellRegion(const cKWCommandArguments& args, uint32 first, int32 cellsX, int32 cellsZ,
                              VX9CellRegion<int32>& region, cJNString& error);
