// What the land value asks of the zoning and development subsystem: the desirability map of each
// building developer type and the slope of an area of cells. That subsystem installs a source once
// it exists; until then no developer adds to the land value and every slope is 0.
#pragma once

#include "city/grid/vx9_sim_grid_interface.h"
#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIVX9LandValueSources {
public:
    virtual ~cIVX9LandValueSources() = default;
    // The desirability map (signed 16-bit, any tract size) of the developer of `developerType`; null
    // when the type has no developer.
    virtual const cIVX9SimGrid<int16>* GetDesirabilityMap(uint32 developerType) = 0;
    // The slope of the inclusive cell rectangle; false when it cannot be told.
    virtual bool GetAreaSlope(const cJNRect& cells, float& slope) = 0;
};

inline cIVX9LandValueSources*& VX9LandValueSourcesSlot() {
    static cIVX9LandValueSources* sources = nullptr;
    return sources;
}
// Installs the sources (not owned); null removes them. Main thread.
inline void VX9SetLandValueSources(cIVX9LandValueSources* sources) { VX9LandValueSourcesSlot() = sources; }
