// The open water along a city's edges, found as rectangles of weather cells, and the band of cells
// around them whose temperature the sea moderates. The rectangles are half-open: left and top the
// first cell, right and bottom one past the last.
#pragma once

#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cILNDTerrain;

// A greedy search for rectangles of water at least min(a, b) cells across both ways and max(a, b) one
// way, over a map of countX x countZ cells of widthX x widthZ world units (a cell is water when the
// terrain at its low corner lies at or below sea level). With `bounds` only start cells inside it
// are tried. True when at least one area was found. The search works on maps of any size.
bool VX9MakeWaterAreaList(const cILNDTerrain* terrain, std::vector<cJNRect>& areas, uint32 a, uint32 b,
                          uint32 countX, uint32 countZ, uint32 widthX, uint32 widthZ, const cJNRect* bounds);
// Drops the areas that reach none of the map's edges (a map of countX x countZ cells).
void VX9RemoveWaterThatIsNotAtCityEdge(std::vector<cJNRect>& areas, int32 countX, int32 countZ);
// Clears the map and marks every cell within `distance` of an area (the far ends counted from one past
// the area's last cell).
void VX9CalculateSeaTemperatureModeration(const std::vector<cJNRect>& areas, int32 distance,
                                          std::vector<std::vector<bool>>& map);
