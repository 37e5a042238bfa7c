// The weather's number conversions: temperatures and moistures to their map bytes, and the season
// month of a calendar month by hemisphere. Pure functions, shared by the simulator and its tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "ground/types.h"

// The map byte of a temperature in degrees Celsius: -15 and below 0, 45 and above 255, 4.25 a degree
// between, to the nearest integer (ties to even).
inline int32 VX9TemperatureToTemperatureValue(float celsius) {
    if (!(celsius > -15.0f)) // also a temperature that is no number
        return 0;
    const float clamped = std::min(celsius, 45.0f);
    return static_cast<int32>(std::nearbyint((clamped + 15.0f) * 4.25f));
}

// The moisture byte of a moisture 0..200 (the 1.275 scale maps 200 onto 255); what lies above
// saturates at 255 rather than wrapping round as a byte.
inline int32 VX9MoistureToMoistureValue(float moisture) {
    if (!(moisture > 0.0f))
        return 0;
    const float scaled = std::nearbyint(std::min(moisture, 255.0f) * 1.275f);
    return static_cast<int32>(std::min(scaled, 255.0f));
}

// The season month 1..12 of calendar month 1..12: the same in the northern hemisphere (1), six
// months on in the other.
inline int32 VX9SeasonMonth(int32 calendarMonth, uint32 hemisphere) {
    return hemisphere == 1 ? calendarMonth : (calendarMonth + 5) % 12 + 1;
}

// The season 0..3 of a season month.
inline int32 VX9Season(int32 seasonMonth) { return (seasonMonth - 1) / 3; }

// True when every value is finite.
inline bool VX9AllFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}
