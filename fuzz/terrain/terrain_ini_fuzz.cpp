// Arbitrary bytes as the terrain ini file, which a plug-in may replace: whatever it holds, the
// tunables read from it stay finite and within the bounds the erosion relies on (the wind erosion
// factor 0 to 0.5, the water erosion's rates 0 to 1, its load and the sediment's shares not below
// 0 nor past 1 where they are shares, the talus angle below a right angle), and every texture id
// the climate table, the special textures and the list of textures in use hold fits a base texture
// id.
#include <stddef.h>
#include <stdint.h>

#include <cmath>

#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"

namespace {

void Finite(float v) {
    if (!std::isfinite(v))
        __builtin_trap();
}

void Within(float v, float low, float high) {
    if (!(v >= low && v <= high))
        __builtin_trap();
}

void TextureId(uint32 id) {
    if (id >= kLNDMaxBaseTextureId)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    LNDResetTuning();
    cLNDTerrain::ReadTerrainIniText(reinterpret_cast<const char*>(data), size);
    const tLNDTerrainTuning& t = LNDTuning();
    for (float v : {t.vertexHtRaiseLowerAmount, t.surfaceWaterThreshold, t.rainFallFactor,
                    t.waterSourceCapacity, t.waterSinkCapacity, t.hydrErosionRateRampBegin,
                    t.hydrErosionRateRampEnd, t.hydrDepositRateUnderSea, t.sedimentInfluenceOnWaterColor,
                    t.crossHtDiffThreshold, t.diagonalHtDiffThreshold})
        Finite(v);
    Within(t.windErosionFactor, 0.0f, 0.5f);
    Within(t.minHydrErosionRate, 0.0f, 1.0f);
    Within(t.maxHydrErosionRate, 0.0f, 1.0f);
    Within(t.hydrDepositRate, 0.0f, 1.0f);
    Within(t.maxSedimentPerUnitWater, 0.0f, 3.4e38f);
    Finite(t.sedimentSpreadRateUnderSea);
    Finite(t.maxSedimentAlpha);
    if (t.sedimentSpreadRateUnderSea > 1.0f || t.maxSedimentAlpha > 1.0f)
        __builtin_trap();
    Within(t.talusAngle, 0.0f, 89.0f * 0.017453292f);
    for (const auto& row : t.surfaceCoverMap)
        for (uint16 id : row)
            TextureId(id);
    TextureId(t.lowCliffTexture);
    TextureId(t.highCliffTexture);
    TextureId(t.beachTexture);
    for (uint32 id : t.texturesUsed)
        TextureId(id);
    return 0;
}
