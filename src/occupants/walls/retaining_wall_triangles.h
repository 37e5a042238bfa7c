// The triangles of one retaining wall: the face that holds the ground back along one edge of a
// levelled lot, wherever the terrain outside rises above the lot's level. The edge is walked vertex
// by vertex (16 world units apart); a segment whose ends both lie at or below the level, or whose
// outside cell belongs to a flat lot, gets no face; one end above gives one triangle, both ends two.
// Faces reach 0.2 below the level and 0.2 above the ground, so that they meet both without a gap.
//
// Edges: 0 the side of smallest z, 1 of largest x, 2 of largest z, 3 of smallest x. The wall's
// texture is chosen by zoom level from five ids; an id whose texture cannot be had falls back to
// kVX9WallFallbackTexture + zoom. Its vertex colours come from the light on its normal, which
// points into the lot, so they are made again when the view turns.
#pragma once

#include <functional>
#include <vector>

#include "ground/types.h"

inline constexpr uint32 kVX9WallFallbackTexture = 0x695C00C6;
inline constexpr float kVX9WallTextureScale = 0.0625f; // one repeat per 16 world units

struct VX9WallVertex {
    float x, y, z;
    uint8 r, g, b, a;
    float u, v;
};

struct VX9WallEdge {
    int32 startX = 0, startZ = 0, endX = 0, endZ = 0; // vertex units
    int32 edge = 0;
};

// The edge's ends from the lot's box (world units): the box sides are rounded to vertices with a
// little slack for float error. An edge outside 0-3 is taken as 0.
VX9WallEdge VX9WallEdgeFromBox(float x0, float z0, float x1, float z1, int32 edge);

// The terrain height at a vertex, and whether the cell outside the lot next to the segment that
// starts at vertex (x, z) belongs to a flat lot.
using tVX9WallAltitude = std::function<float(int32 x, int32 z)>;
using tVX9WallBesideFlatLot = std::function<bool(int32 x, int32 z)>;

struct VX9WallBuild {
    std::vector<VX9WallVertex> vertices; // three a triangle
    uint32 segments = 0;
    float min[3] = {1, 1, 1}, max[3] = {0, 0, 0};
};

// Builds the wall for a lot levelled to `level`.
void VX9BuildWallTriangles(const VX9WallEdge& edge, float level, const tVX9WallAltitude& altitude,
                           const tVX9WallBesideFlatLot& besideFlatLot, VX9WallBuild& out);

// The cell outside the lot beside the segment that starts at vertex (x, z).
void VX9WallOutsideCell(int32 edge, int32 x, int32 z, int32& cellX, int32& cellZ);

// The wall's normal, into the lot.
void VX9WallNormal(int32 edge, float out[3]);

// The texture instance for a zoom level: the wall type's id, the fallback when that id's texture
// cannot be had (`available` tells), and 0 (no texture) when the type names none.
uint32 VX9WallTextureFor(const uint32 ids[5], uint32 zoom, const std::function<bool(uint32)>& available);
