// Terrain hiding: where network pieces, underground connections, foundations and lot base textures
// cover the ground, the terrain leaves out some or all of a cell's two triangles. The hide bits are
// the low bits of the terrain's cell flags:
//
//   0x1  the cell's first triangle is not drawn      0x4  a lot base texture covers the cell
//   0x2  the cell's second triangle is not drawn     0x8  set by network pieces with piece flag
//        (0x1000000), cleared by other pieces, left alone by pieces with piece flag 0x4000.
//
// A rectangle is recomputed as a whole from the occupants on it (those the view filter admits) and
// only the cells whose flags changed are written. Entry points the model maker calls when it shows,
// hides or rebuilds an occupant that hides terrain, and for the whole city after a view-filter or
// zoom change.
//
// Main thread only.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIVX9Occupant;
class cIVX9OccupantFilter;

inline constexpr uint32 kVX9TerrainHideFirst = 0x1;
inline constexpr uint32 kVX9TerrainHideSecond = 0x2;
inline constexpr uint32 kVX9TerrainHideLotTexture = 0x4;
inline constexpr uint32 kVX9TerrainHideNetwork = 0x8;

inline constexpr uint32 kVX9NetworkPieceKeepsCellMark = 0x4000;
inline constexpr uint32 kVX9NetworkPieceMarksCell = 0x1000000;
inline constexpr uint32 kVX9NetworkPieceShowsFirst = 0x2000000;
inline constexpr uint32 kVX9NetworkPieceShowsSecond = 0x4000000;
inline constexpr uint32 kVX9NetworkPieceHidesNothing = 0x8000000;

inline constexpr uint32 kVX9OccupantTypePipeConnection = 0x2A183167;
inline constexpr uint32 kVX9OccupantTypeSubwayConnection = 0x8A13918A;

// The cells (inclusive, clipped to the terrain) get their hide bits anew; with `force` every cell
// whose bits are not "both triangles hidden, no base texture" is first set so. True when any cell's
// flags changed. False without a terrain, and when the memory for the rectangle's bits or for the
// walk over its occupants ran out: the cells then keep the flags they had.
bool VX9DoTerrainHidingForCells(const VX9Rect<int32>& cells, bool force, cIVX9OccupantFilter* viewFilter);
// The cells under one occupant, after it was shown or hidden; the terrain redraws them (widened by
// one cell to the right and bottom) when anything changed.
bool VX9DoTerrainHidingForOccupantCells(cIVX9Occupant* occupant, uint32 type, bool shown,
                                        cIVX9OccupantFilter* viewFilter);
