// What a piece standing above the ground is dressed with, as add-on parts of the piece itself (so
// they are drawn, saved and removed with it): along each segment of its support info that stands
// above the ground, a side lip hanging from its open edges and, for a piece a little above the
// ground, a retaining wall down to it; a piece standing higher gets one column under its footprint.
//
// Quad points: 0-3 the cell's corners (0 at (x, z), 1 at (x, z + 1), 2 at (x + 1, z + 1), 3 at
// (x + 1, z)), 4 its centre. A piece's turn is taken modulo 4 wherever it picks a table row.
#pragma once

#include "ground/types.h"

class cVX9NetworkOccupant;
struct cVX9NetworkCellInfo;
struct cVX9NetworkSupportStructInfo;

inline constexpr uint32 kVX9SideLipTexture = 0x00BB0200;
inline constexpr uint32 kVX9RetainingWallTexture = 0x00BB0000;
inline constexpr uint32 kVX9ColumnSideTexture = 0x08080000;
inline constexpr uint32 kVX9ColumnTopTexture = 0x0912220E;

enum eVX9SupportKind : int32 { kVX9SupportNone = 0, kVX9SupportWalls = 1, kVX9SupportColumn = 2 };

// The ground under a cell: the terrain altitude at each corner, and the cell's size.
struct tVX9SupportGround {
    float corners[4] = {};
    float cellWidth = 16.0f;
};

// 0 when no corner stands more than 0.01 above the ground; 1 (walls) when every raised corner is
// below `lowestSupport` above it; else 2 (a column).
int32 VX9DetermineSupportType(const cVX9NetworkCellInfo& cell, const tVX9SupportGround& ground, float lowestSupport);

// Lips and walls or the column for `kind` (1 or 2).
void VX9AddSupportStructures(cVX9NetworkOccupant& piece, const cVX9NetworkCellInfo& cell,
                             const cVX9NetworkSupportStructInfo& info, int32 kind, const tVX9SupportGround& ground);
void VX9AddNetworkSideLip(cVX9NetworkOccupant& piece, const float p1[3], const float p2[3]);
void VX9AddRetainingWall(cVX9NetworkOccupant& piece, const float pa[3], const float pb[3], float groundA,
                         float groundB, float drop);
void VX9AddSupportPylon(cVX9NetworkOccupant& piece, const cVX9NetworkCellInfo& cell,
                        const cVX9NetworkSupportStructInfo& info, const tVX9SupportGround& ground);
// A four-sided prism from the top square down to the bottom one, closed on top; bridge pieces use
// it too.
void VX9AddSupportColumnToOccupant(cVX9NetworkOccupant& piece, const float top[4][3], const float bottom[4][3],
                                   bool flip);
