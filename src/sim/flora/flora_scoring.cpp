#include "sim/flora/flora_scoring.h"

#include <algorithm>
#include <cmath>

#include "occupants/flora/vx9_static_flora_data.h"
#include "sim/flora/vx9_flora_types.h"
#include "sim/services/vx9_weather_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

int32 MoistureColumn(const tVX9FloraPlace& place, float x, float z) {
    const uint32 type = place.weather ? place.weather->GetMoistureType(x, z) : 0;
    return int32(std::min<uint32>(type, cVX9StaticFloraData::kBands - 1));
}

float MapScore(const cVX9StaticFloraData& data, int32 band, int32 column) {
    return cVX9StaticFloraData::MapValueToScoreValue(data.Values().preferences[band][column]);
}

} // namespace

int32 VX9FloraElevationIndex(const tVX9FloraPlace& place, float x, float z, bool belowWater) {
    const float sea = place.terrain ? place.terrain->GetSeaLevel() : 0.0f;
    const float altitude = place.terrain ? place.terrain->GetAltitude(x, z) : sea;
    const float band = std::floor((belowWater ? sea - altitude : altitude - sea) * place.bandScale);
    if (!(band > 0.0f))
        return 0;
    return int32(std::min(band, float(cVX9StaticFloraData::kBands - 1)));
}

float VX9FloraPropagationScore(const cVX9FloraTypes& types, const tVX9FloraPlace& place, uint32 type, float x,
                               float z) {
    const cVX9StaticFloraData* data = types.Get(type);
    if (!data)
        return 0.0f;
    return MapScore(*data, VX9FloraElevationIndex(place, x, z, data->Values().aquatic),
                    MoistureColumn(place, x, z));
}

uint32 VX9BestFloraTypeForLocation(const cVX9FloraTypes& types, const tVX9FloraPlace& place, float x, float z,
                                   float& score) {
    const int32 column = MoistureColumn(place, x, z);
    const int32 land = VX9FloraElevationIndex(place, x, z, false);
    const int32 water = VX9FloraElevationIndex(place, x, z, true);
    uint32 best = 0;
    float bestScore = 0.0f;
    // Ascending type ids, the defaults (type 0) first.
    std::vector<uint32> ids = types.Types();
    ids.push_back(0);
    std::sort(ids.begin(), ids.end());
    for (uint32 id : ids) {
        const cVX9StaticFloraData* data = types.Get(id);
        if (!data || data->Values().notAutoPlanted)
            continue;
        const float s = MapScore(*data, data->Values().aquatic ? water : land, column);
        if (s > bestScore) {
            best = id;
            bestScore = s;
        }
    }
    score = bestScore;
    return best;
}
