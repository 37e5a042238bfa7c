// What the lava does to the city around it, reached through one seam: it sets flammable cells on
// fire (the flammability simulator and the fire disaster manager), starts steam where it meets water
// (the effects manager's "lava_meets_water") and leaves scorch decals (terrain decal props). The
// volcano disaster that owns the lava installs the city's implementation; without one nothing
// burns, steams or scorches, and the lava still flows, solidifies and draws.
#pragma once

#include "ground/types.h"

class cILNDLavaSurroundings {
public:
    // Cells (x, z) of the city grid.
    virtual bool IsCellFlammable(int32 x, int32 z) = 0;
    virtual void IgniteCell(int32 x, int32 z) = 0;
    virtual void QuickBurnCell(int32 x, int32 z) = 0;
    // The cause of the fires just started (3: lava).
    virtual void SetFireCause(uint32 cause) = 0;

    // A steam effect at the world point; 0 when none could be made. `block` comes back through
    // OnSteamFinished when the effect ends by itself. Stop ends it (mode 0 fading, 1 at once) and
    // lets it go.
    virtual uint32 StartSteam(float x, float y, float z, uint32 block) = 0;
    virtual void StopSteam(uint32 steam, uint32 mode) = 0;

    // A scorch decal of the size at the world point, fading in over fadeIn seconds; 0 when none.
    // Fade runs its opacity from `from` to `to` over `seconds` with the completion action (1 remove
    // the overlay, 2 remove the decal) and lets it go.
    virtual uint32 AddScorchDecal(float x, float y, float z, float size, float fadeIn) = 0;
    virtual void FadeScorchDecal(uint32 decal, float seconds, uint32 action, float from, float to) = 0;

protected:
    ~cILNDLavaSurroundings() = default;
};
