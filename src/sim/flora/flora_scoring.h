// How well the registered flora types suit a place: the elevation band of the place (its height
// above the sea, or for water plants its depth below it, times the band scale, in 16 bands) and
// the weather's moisture class there pick a byte of each type's preference map. The terrain and
// the weather are asked when they are there: without a terrain every place is at the sea level,
// without a weather every place has moisture class 0.
#pragma once

#include "ground/types.h"

class cILNDTerrain;
class cIVX9WeatherSimulator;
class cVX9FloraTypes;

struct tVX9FloraPlace {
    const cILNDTerrain* terrain = nullptr;
    const cIVX9WeatherSimulator* weather = nullptr;
    // Bands per world unit of height (16 bands over 200 units by default).
    float bandScale = 0.08f;
};

// The band 0..15 of (x, z): floor((altitude - sea) x scale), or (sea - altitude) for water plants;
// a height that is no number is band 0.
int32 VX9FloraElevationIndex(const tVX9FloraPlace& place, float x, float z, bool belowWater);
// The type's score 0..1 at (x, z); 0 for a type that is not registered.
float VX9FloraPropagationScore(const cVX9FloraTypes& types, const tVX9FloraPlace& place, uint32 type, float x,
                               float z);
// The registered type (type 0, the defaults, first; types not planted on their own left out) that
// scores strictly best at (x, z), ties to the lower type id; 0 when none beats type 0. `score`
// receives the best score.
uint32 VX9BestFloraTypeForLocation(const cVX9FloraTypes& types, const tVX9FloraPlace& place, float x, float z,
                                   float& score);
