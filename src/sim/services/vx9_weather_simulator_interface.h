// The weather simulator as the renderer's lighting reaches it (QP::spWeatherSim; null while the
// simulator is not built): the month of the simulation date for the colour of daylight. While it is
// absent the lighting takes the first month.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIVX9WeatherSimulator : public cIKWUnknown {
public:
    // 1 to 12, shifted by six months when the city's climate is that of the other hemisphere.
    virtual int32 GetCurrentSeasonMonth() const = 0;

protected:
    ~cIVX9WeatherSimulator() = default;
};
