// The terrain as the occupants and other city code read it: heights of the ground and of the water
// at world positions and at grid vertices (16 world units apart).
//
// The terrain engine implements this face for its city component and the city fills QP::spTerrain
// with it; while there is no terrain the pointer is null and callers take their "no terrain" path.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIVX9Terrain : public cIKWUnknown {
public:
    // The width of a terrain cell in world units.
    virtual float CellWidth() const = 0;
    // The ground height and the water-surface height at a world position.
    virtual float GetAltitude(float x, float z) const = 0;
    virtual float GetWaterLevel(float x, float z) const = 0;
    // The height of a grid vertex.
    virtual float GetAltitudeAtVertex(int32 x, int32 z) const = 0;
    // The heights of a cell's four corners in the order (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1).
    virtual void GetCellCornerAltitudes(uint32 x, uint32 z, float out[4]) const = 0;

protected:
    ~cIVX9Terrain() = default;
};
