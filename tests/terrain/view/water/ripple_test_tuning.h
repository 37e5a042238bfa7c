// A ripple tuning with every per-zoom list filled, for the tests that lay ripples.
#pragma once

#include "terrain/view/water/lnd_water_ripple.h"

namespace landtest {

inline tLNDRippleTuning RippleTestTuning() {
    tLNDRippleTuning t;
    t.minShoreSize = 10;
    t.quadWidthSquared.assign(5, 256.0f);
    t.splineInterval.assign(5, 0.25f);
    t.uIncrement.assign(5, 0.25f);
    t.waterWidth.assign(5, 8.0f);
    t.landWidth.assign(5, 8.0f);
    t.widthVariation.assign(5, 0.0f);
    t.concavity.assign(5, 30.0f * 0.017453292f);
    t.landAlpha.assign(5, 200);
    t.waterAlpha.assign(5, 100);
    return t;
}

} // namespace landtest
