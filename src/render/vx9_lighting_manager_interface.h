// The renderer's lighting manager as other components see it: whether the city's light is that of
// night, and the lit colour at a point. Absent (QP::spLightingManager null) until the city renderer
// exists; it is then never night by the light, and only the 24-hour clock's fixed visual times
// switch props for night; surfaces keep their unlit colours.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

// Posted as the light crosses from night to day, and from day to night.
inline constexpr uint32 kVX9MsgLightingDayBegan = 0xC9DA96E8;
inline constexpr uint32 kVX9MsgLightingNightBegan = 0xC9DA96E9;

class cIVX9LightingManager : public cIKWUnknown {
public:
    virtual bool IsNight() const = 0;
    // The lit colour at a world position for a surface of the given normal; false (the colour
    // untouched) where the manager cannot tell.
    virtual bool GetColor(const float position[3], const float normal[3], uint8& r, uint8& g, uint8& b) const {
        return false;
    }

protected:
    ~cIVX9LightingManager() = default;
};
