// The city's surface water as other components ask it (the city's component, cached by the city):
// water depths per terrain vertex, which cells are navigable, the bodies of navigable water, and the
// height at which water would flood a vertex. Depths are world units above the ground; negative on
// dry ground above the sea.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "terrain/interfaces/lnd_terrain_types.h"

class cIVX9Lot;
template <typename T> class cIVX9SimGrid;

inline constexpr uint32 kILNDSurfaceWaterIID = 0xAB8DA759;
// The sim grid of bodies of water: 0 not navigable, k > 0 body k.
inline constexpr uint32 kLNDBodyOfWaterMapInstance = 0x4BE3618B;

// GetWaterType: no water, water above the sea, water at or below the sea.
enum eLNDWaterType : int32 { kLNDWaterNone = 0, kLNDWaterAboveSea = 2, kLNDWaterSea = 3 };

class cILNDSurfaceWater : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // The depth of a vertex, unclamped (0 outside the grid).
    virtual float GetWaterDepthAtVertex(int32 index) const = 0;
    // The smallest depth of the cell's corners, never below 0.
    virtual float GetWaterDepthForCell(int32 x, int32 z) const = 0;
    // Whether every cell within `radius` of the cell can carry a boat: inside the city, more than 5
    // units deep at every corner, not another lot than `lot`, clear under bridges, no power pole.
    virtual bool IsNavigable(int32 x, int32 z, int32 radius, cIVX9Lot* lot) const = 0;
    virtual bool IsNavigable(const tLNDVector3& position, int32 radius, cIVX9Lot* lot) const = 0;
    // No reference added.
    virtual cIVX9SimGrid<uint16>* GetBodyOfWaterMap() const = 0;
    // The highest water surface at or around the vertex, never below the sea level.
    virtual float AltitudeAtWhichFloodingWillOccur(int32 x, int32 z) const = 0;
    virtual tLNDVector3 GetWaterVelocity(int32 x, int32 z) const = 0;
    virtual int32 GetWaterType(int32 x, int32 z) const = 0;
    // More than 5 units of water under every corner of the cell.
    virtual bool HasDraftClearance(int32 x, int32 z) const = 0;

protected:
    ~cILNDSurfaceWater() = default;
};
