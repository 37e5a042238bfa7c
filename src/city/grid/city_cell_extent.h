// The city's extent as the sim grids see it: the cell counts and cell widths they size themselves
// from. The city object installs the source when it starts and removes it when it ends; with no
// source installed there is no city, and a grid sized then has no tracts.
#pragma once

#include "ground/types.h"

struct tVX9CityCellExtent {
    int32 cellCountX = 0;
    int32 cellCountZ = 0;
    float cellWidthX = 16.0f;
    float cellWidthZ = 16.0f;
};

// The largest city side in cells that a stored grid may claim when no city is there to ask.
inline constexpr int32 kVX9MaxCityCellCount = 4096;

using tVX9CityCellExtentSource = bool (*)(tVX9CityCellExtent& extent);

// Installs the source (null removes it).
void VX9SetCityCellExtentSource(tVX9CityCellExtentSource source);

// Fills `extent` from the installed source; false, with `extent` untouched, when there is no city.
bool VX9GetCityCellExtent(tVX9CityCellExtent& extent);
