// The aura simulator as the terrain's flora brush reaches it (QP::spAuraSim; null while the simulator
// is not built): a passing effect on the aura of a place. Without it nothing is added.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9AuraSimulator : public cIKWUnknown {
public:
    // Kind 1: planting.
    virtual void AddTransientEffect(float x, float z, int32 kind) {}

protected:
    ~cIVX9AuraSimulator() = default;
};
