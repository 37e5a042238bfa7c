// The city's lighting as occupants and props read it: whether it is night and the lit colour at a
// point. The renderer fills QP::spLightingManager with it; null while there is no renderer.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIVX9LightingManager : public cIKWUnknown {
public:
    virtual bool IsNight() const = 0;
    // The lit colour at a world position for a surface of the given normal.
    virtual void GetColor(const float position[3], const float normal[3], uint8& r, uint8& g, uint8& b) const = 0;

protected:
    ~cIVX9LightingManager() = default;
};
