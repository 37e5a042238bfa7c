// The power simulator as other components see it: whether a cell has power. Absent
// (QP::spPowerSim null) until the service simulators exist; callers then treat every cell as
// unpowered.
#pragma once

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

// 0xE9E7BFF5, as the city's component table gives it.
inline constexpr uint32 kIVX9PowerSimulatorIID = VX9CityComponentIID(kVX9CityPowerSimulator);
// Posted when cells gained or lost power: data words 1-4 the cell rectangle x1, z1, x2, z2.
inline constexpr uint32 kVX9MsgPowerChanged = 0x8A07AE00;

class cIVX9PowerSimulator : public cIKWUnknown {
public:
    virtual bool IsPowered(int32 x, int32 z) const = 0;

protected:
    ~cIVX9PowerSimulator() = default;
};
