// The renderer's lighting manager as other components see it: whether the city's light is that of
// night. Absent (QP::spLightingManager null) until the city renderer exists; it is then never night
// by the light, and only the 24-hour clock's fixed visual times switch props for night.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

// Posted as the light crosses from night to day, and from day to night.
inline constexpr uint32 kVX9MsgLightingDayBegan = 0xC9DA96E8;
inline constexpr uint32 kVX9MsgLightingNightBegan = 0xC9DA96E9;

class cIVX9LightingManager : public cIKWUnknown {
public:
    virtual bool IsNight() const = 0;

protected:
    ~cIVX9LightingManager() = default;
};
