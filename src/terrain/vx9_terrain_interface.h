// The city's terrain as other components see it (QP::spTerrain): ground and water heights at a
// world position and at grid vertices (16 world units apart). Absent until the terrain engine
// exists; callers then leave heights as they are, or take the ground at 0 where they need one.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

// Posted when the ground changed (by editing, and by the terrain's own changes).
inline constexpr uint32 kVX9MsgTerrainChanged = 0x278E6003;
inline constexpr uint32 kVX9MsgTerrainModified = 0x678E6E3A;

class cIVX9Terrain : public cIKWUnknown {
public:
    virtual float GetAltitude(float x, float z) const = 0;
    virtual float GetWaterLevel(float x, float z) const = 0;
    // The width of a terrain cell in world units.
    virtual float CellWidth() const { return 16.0f; }
    // The height of a grid vertex; false where the terrain cannot tell.
    virtual bool GetAltitudeAtVertex(int32 x, int32 z, float& out) const { return false; }
    // The heights of a cell's four corners in the order (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1);
    // false where the terrain cannot tell.
    virtual bool GetCellCornerAltitudes(uint32 x, uint32 z, float out[4]) const { return false; }

protected:
    ~cIVX9Terrain() = default;
};
