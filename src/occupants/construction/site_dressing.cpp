#include "occupants/construction/site_dressing.h"

#include <algorithm>

uint32 VX9RoofPropCount(float roofArea) {
    return (roofArea > 256.0f ? 1u : 0u) + (roofArea > 1024.0f ? 1u : 0u);
}

const char* VX9DustEffectName(float extent) {
    if (extent < 10.0f)
        return "small_dust";
    if (extent < 20.0f)
        return "medium_dust";
    return "large_dust";
}

uint32 VX9SparkCount(float extent) {
    return extent < 20.0f ? 1 : extent < 30.0f ? 2 : 3;
}

uint32 VX9ConstructionLotTextureFor(uint32 k) {
    return kVX9ConstructionLotTexture + 0x100 * std::min<uint32>(k, 3);
}

float VX9SiteTri(float a, float b, const tVX9SiteUniform& uniform) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double u = uniform ? uniform() : 0.5;
        sum += std::clamp(u, 0.0, 0.999999);
    }
    return static_cast<float>(a + (b - a) * (sum / 3.0));
}

void VX9SparkPosition(const cY3DBoundingBox& s, int32 side, const tVX9SiteUniform& uniform, float out[3]) {
    switch (side & 3) {
    case 0: out[0] = VX9SiteTri(s.min.x, s.max.x, uniform), out[2] = s.min.z; break;
    case 1: out[0] = s.max.x, out[2] = VX9SiteTri(s.min.z, s.max.z, uniform); break;
    case 2: out[0] = VX9SiteTri(s.min.x, s.max.x, uniform), out[2] = s.max.z; break;
    default: out[0] = s.min.x, out[2] = VX9SiteTri(s.min.z, s.max.z, uniform); break;
    }
    out[1] = VX9SiteTri(s.min.y, s.max.y, uniform);
}
