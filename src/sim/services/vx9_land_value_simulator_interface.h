// The land value simulator as the rest of the game reaches it (QP::spLandValueSim; null while no
// city is open): the land value 0..255 of each tract, its class (low, medium, high), the slope of
// each 8 x 8 cell block, the average land value and the typical altitude of the settled land.
#pragma once

#include "city/grid/vx9_sim_grid_interface.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

inline constexpr uint32 kIVX9LandValueSimulatorIID = 0xE7781D8C;
// Posted at the end of every land value pass.
inline constexpr uint32 kVX9MsgLandValuePassDone = 0x87CC75B3;

class cIVX9LandValueSimulator : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // 1 below the low/medium threshold, 2 below the medium/high threshold, else 3 (cell x, z).
    virtual int32 GetLandValueType(int32 x, int32 z) const = 0;
    virtual uint8 GetLandValue(int32 x, int32 z) const = 0;
    virtual cIVX9SimGrid<uint8>* GetIntrinsicLandValueMap() const = 0;
    virtual cIVX9SimGrid<uint8>* GetTotalLandValueMap() const = 0;
    virtual cIVX9SimGrid<float>* GetSlopeMap() const = 0;
    virtual uint8 GetAverageLandValue() const = 0;
    virtual float GetModeAltitude() const = 0;

protected:
    ~cIVX9LandValueSimulator() = default;
};
