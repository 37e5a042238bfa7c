#include "render/lighting/vx9_lighting_tuning.h"

#include <cmath>
#include <vector>

#include "props/vx_property_help.h"

namespace {

sVX9LightingTuning gTuning;

void ReadVector(const cIVXPropertyHolder* holder, uint32 id, cY3DVector3& out) {
    float v[3];
    if (VX9GetFloatsProperty(holder, id, 3, v))
        out = cY3DVector3(v[0], v[1], v[2]);
}

} // namespace

sVX9LightingTuning& VX9LightingTuning() {
    return gTuning;
}

void VX9ResetLightingTuning() {
    gTuning = sVX9LightingTuning();
}

bool VX9GetFloatsProperty(const cIVXPropertyHolder* holder, uint32 id, int32 count, float* out) {
    std::vector<float> values;
    if (holder == nullptr || !cVXPropertyHelp::GetPropertyValue(holder, id, values) ||
        values.size() != static_cast<size_t>(count))
        return false;
    for (int32 i = 0; i < count; ++i)
        out[i] = values[static_cast<size_t>(i)];
    return true;
}

void VX9ReadLightingTuning(const cIVXPropertyHolder* holder) {
    if (holder == nullptr)
        return;
    sVX9LightingTuning& t = gTuning;
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropTextureFloor, t.textureFloor);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropUseEnvironmentMap, t.useEnvironmentMap);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropTestEnvironmentMap, t.testEnvironmentMap);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropTerrainShadowAmount, t.terrainShadowAmount);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropTestTerrainShadowing, t.testTerrainShadowing);
    ReadVector(holder, kVX9PropDaytimeLight, t.daytimeLight);
    ReadVector(holder, kVX9PropNighttimeLight, t.nighttimeLight);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropFloraTerrainShadowAmount, t.floraTerrainShadowAmount);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropModelTerrainShadowAmount, t.modelTerrainShadowAmount);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropAutomataTerrainShadowAmount, t.automataTerrainShadowAmount);
    ReadVector(holder, kVX9PropScatterColor, t.scatterColor);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropScatterStrength, t.scatterStrength);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropLightingUpdateDelta, t.lightingUpdateDelta);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropNightThreshold, t.nightThreshold);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropShadowStrength, t.shadowStrength);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropShadowThreshold, t.shadowThreshold);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropShadowTextureID, t.shadowTextureId);
    float offset[2];
    if (VX9GetFloatsProperty(holder, kVX9PropShadowOffset, 2, offset))
        t.shadowOffset = cY3DVector2(offset[0], offset[1]);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropShadowSize, t.shadowSize);
    ReadVector(holder, kVX9PropShadowColor, t.shadowColor);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropSunDirection, t.sunDirection);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropSunPitch, t.sunPitch);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropHillShadowStrength, t.hillShadowStrength);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropHillShadowWarp, t.hillShadowWarp);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropHillShadowFadeDepth, t.hillShadowFadeDepth);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropNightShadowFade, t.nightShadowFade);

    // Values that divide: a night threshold of 1 or more, a fade depth or update delta of 0 or less
    // (or any of them not a number) is replaced by the default.
    const sVX9LightingTuning defaults;
    if (!(t.nightThreshold < 0.9999f))
        t.nightThreshold = defaults.nightThreshold;
    if (!(t.hillShadowFadeDepth > 0.0f) || !std::isfinite(t.hillShadowFadeDepth))
        t.hillShadowFadeDepth = defaults.hillShadowFadeDepth;
    if (!(t.lightingUpdateDelta >= 0.0f) || !std::isfinite(t.lightingUpdateDelta))
        t.lightingUpdateDelta = defaults.lightingUpdateDelta;
}
