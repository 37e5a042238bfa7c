// The weather simulator as the renderer's lighting and the terrain reach it (QP::spWeatherSim; null
// while the simulator is not built): the month of the simulation date for the colour of daylight,
// the moisture class that picks a ground texture, and the moisture map the terrain asks to be brought
// up to date after its heights change. While the simulator is absent the lighting takes the first
// month and every place has moisture class 0.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9WeatherSimulator : public cIKWUnknown {
public:
    // 1 to 12, shifted by six months when the city's climate is that of the other hemisphere.
    virtual int32 GetCurrentSeasonMonth() const = 0;
    // Called by the terrain once its view exists.
    virtual void DoPostCityInit() {}
    // The moisture class 0..15 at a world position.
    virtual uint32 GetMoistureType(float x, float z) const { return 0; }
    // Recomputes the moisture over a rectangle of world units (x0, z0, x1, z1).
    virtual void UpdateMoisture(float x0, float z0, float x1, float z1) {}

protected:
    ~cIVX9WeatherSimulator() = default;
};
