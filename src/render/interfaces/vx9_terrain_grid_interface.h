// What the renderer's half here needs of the city terrain beyond its heights at a point: the vertex
// grid (cell size and counts, heights and water levels by vertex index, the split of each cell into
// triangles, rectangles of heights at once, the interpolated normal), relighting and redisplaying a
// rectangle of vertices, and the ray pick of the terrain's view. The terrain engine answers it from
// its cILNDTerrain (QP::spTerrain) through QueryInterface with kIVX9TerrainGridIID.
//
// While the terrain does not answer it (the terrain engine is absent, or has no height field yet)
// the lighting manager knows no map (no hill shadows, no per-vertex data), the marked-cell view
// draws nothing and the camera drops its target onto the ground plane y = 0.
//
// Vertex (i, j) has index i + j x (CellCountX + 1). Rectangles of vertices are inclusive.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "model3d/math/y3d_vector.h"
#include "util/data/jn_geometry.h"

inline constexpr uint32 kIVX9TerrainGridIID = 0x278E6010;

// Posted by the terrain through message server 2 (delivered at its next tick): a long operation
// begins and ends, and altitudes changed (data word 1 (first x << 16) | last x, data word 2
// (first z << 16) | last z, vertex indices, inclusive).
inline constexpr uint32 kVX9MsgTerrainLongOperationBegin = 0xEA3B0AF1;
inline constexpr uint32 kVX9MsgTerrainLongOperationEnd = 0x6A3B0AFD;
inline constexpr uint32 kVX9MsgTerrainAltitudesChanged = 0x278E6003;

class cIVX9TerrainGrid : public cIKWUnknown {
public:
    // True once the height field exists.
    virtual bool IsInitialized() const = 0;
    virtual float CellWidth() const = 0;
    virtual uint32 CellCountX() const = 0;
    virtual uint32 CellCountZ() const = 0;
    virtual float GetAltitude(int32 vertexIndex) const = 0;
    virtual float GetWaterLevel(int32 vertexIndex) const = 0;
    // True when the cell's triangles are split along the diagonal from (x, z + 1) to (x + 1, z).
    virtual bool IsTriangulationFlipped(uint32 x, uint32 z) const = 0;
    // Copies the heights of the vertices of r (inclusive; an inverted r copies nothing) so that
    // vertex (x, z) lands at out + (z - r.top) x rowStride + (x - r.left) x columnStride floats.
    virtual void GetAltitudes(const VX9Rect<int32>& r, float* out, int32 rowStride, int32 columnStride) const = 0;
    virtual void GetLerpedNormal(float x, float z, cY3DVector3& out) const = 0;
    // Relights the vertices of r row by row through the lighting manager's GetTerrainVertexColors.
    virtual void DoLighting(const VX9Rect<int32>& r) = 0;
    virtual void RedisplayTerrain(bool a, bool b, const VX9Rect<int32>& r, uint32 flags) = 0;
    // Where a ray meets the terrain's surface; false when it misses.
    virtual bool RayPick(const cY3DVector3& origin, const cY3DVector3& direction, cY3DVector3& out) const = 0;

protected:
    ~cIVX9TerrainGrid() = default;
};

// The grid face of a terrain object with one reference for the caller, or null.
inline cIVX9TerrainGrid* VX9QueryTerrainGrid(cIKWUnknown* terrain) {
    void* out = nullptr;
    if (terrain == nullptr || !terrain->QueryInterface(kIVX9TerrainGridIID, &out))
        return nullptr;
    return static_cast<cIVX9TerrainGrid*>(out);
}
