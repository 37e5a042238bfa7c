// What a building site puts on its lot besides the scaffold, as numbers: how many props ride on the
// scaffold top (one once the roof is over 256 square units, two over 1024), which dust cloud
// suits the site's size, how many welding sparks it shows, the construction texture of a lot cell,
// and where a spark lands on a side of the scaffold.
//
// Spark positions spread around the middle of a side: tri(a, b) is a + (b - a) times the mean of
// three uniform draws in [0, 1), a bell-shaped spread that never leaves [a, b).
#pragma once

#include <functional>

#include "model3d/math/y3d_bounding_box.h"
#include "ground/types.h"

class cJNRandom;

inline constexpr uint32 kVX9ConstructionLotTexture = 0xA990C100;

// The draws every building site makes (seeded from the clock; tests seed it).
cJNRandom& VX9ConstructionRandom();

uint32 VX9RoofPropCount(float roofArea);
// "small_dust" under 10 units, "medium_dust" under 20, "large_dust" from there.
const char* VX9DustEffectName(float extent);
// 1 under 20 units, 2 under 30, 3 from there.
uint32 VX9SparkCount(float extent);
// 0xA990C100 + 0x100 k for k = 0..3.
uint32 VX9ConstructionLotTextureFor(uint32 k);

// A uniform draw in [0, 1).
using tVX9SiteUniform = std::function<double()>;
float VX9SiteTri(float a, float b, const tVX9SiteUniform& uniform);
// A spark's place on side `side` (0 low z, 1 high x, 2 high z, 3 low x) of the scaffold box.
void VX9SparkPosition(const cY3DBoundingBox& scaffold, int32 side, const tVX9SiteUniform& uniform, float out[3]);
