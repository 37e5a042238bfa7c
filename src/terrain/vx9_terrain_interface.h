// The city's terrain as other components see it (QP::spTerrain): ground and water heights at a
// world position. Absent until the terrain engine exists; callers then leave heights as they are.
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

protected:
    ~cIVX9Terrain() = default;
};
