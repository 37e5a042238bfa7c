// The lighting manager's tuning: process-wide values shared by every lighting manager, built-in
// defaults until a lighting exemplar (type 0x6534284A, group 0xA9189CF0, instance 1) supplies them.
// A manager's start puts the built-in values back before it reads, so that every manager starts from
// the same place (but for the update threshold the player set in the render properties, which it
// takes as it starts, as a running manager does when they change); after that a value read stays
// until it is read again, and a property the exemplar does not have leaves its value as it was (a
// reload of the exemplar reads over the values in force).
//
// The exemplar is outside input, so the values that divide or index are kept in range as they are
// read: the night threshold below 1, the shadow fade depth and the light update delta above 0.
#pragma once

#include "ground/types.h"
#include "model3d/math/y3d_vector.h"

class cIVXPropertyHolder;

struct sVX9LightingTuning {
    float textureFloor = 0.1f;
    bool useEnvironmentMap = true;
    bool testEnvironmentMap = false;
    float terrainShadowAmount = 0.6f;
    bool testTerrainShadowing = false;
    cY3DVector3 daytimeLight{1.0f, 1.0f, 1.0f};
    cY3DVector3 nighttimeLight{1.0f, 1.0f, 1.0f};
    float floraTerrainShadowAmount = 0.6f;
    float modelTerrainShadowAmount = 0.6f;
    float automataTerrainShadowAmount = 0.6f;
    cY3DVector3 scatterColor{0.0f, 0.5f, 1.0f};
    float scatterStrength = 0.5f;
    float lightingUpdateDelta = 0.0001f;
    float nightThreshold = 0.8f;
    float shadowStrength = 0.5f;
    float shadowThreshold = 0.0f;
    uint32 shadowTextureId = 0x0917660E;
    cY3DVector2 shadowOffset{0.0f, 0.0f};
    float shadowSize = 8.0f;
    cY3DVector3 shadowColor{0.0f, 0.0f, 0.0f};
    float sunDirection = 90.0f; // degrees, compass angle of the sun for rotation 0
    float sunPitch = 45.0f;     // degrees, elevation of the sun
    float hillShadowStrength = 1.0f;
    float hillShadowWarp = 0.7f;
    float hillShadowFadeDepth = 50.0f;
    float nightShadowFade = 0.6f;
};

// The property ids of the tuning values (also the ids an occupant's exemplar overrides its shadow
// decal with).
enum : uint32 {
    kVX9PropTextureFloor = 0x29189BEB,
    kVX9PropUseEnvironmentMap = 0x29189BEC,
    kVX9PropTestEnvironmentMap = 0x29189BED,
    kVX9PropTerrainShadowAmount = 0x29189BEE,
    kVX9PropTestTerrainShadowing = 0x29189BEF,
    kVX9PropDaytimeLight = 0x29189BF0,
    kVX9PropNighttimeLight = 0x09B6D6AE,
    kVX9PropFloraTerrainShadowAmount = 0x29189BF1,
    kVX9PropModelTerrainShadowAmount = 0x29189BF2,
    kVX9PropAutomataTerrainShadowAmount = 0x29189BF3,
    kVX9PropScatterColor = 0x29189BF4,
    kVX9PropScatterStrength = 0x29189BF5,
    kVX9PropLightingUpdateDelta = 0x29189BF6,
    kVX9PropNightThreshold = 0x29189BF7,
    kVX9PropShadowStrength = 0x085489CC,
    kVX9PropShadowThreshold = 0x085489CD,
    kVX9PropShadowTextureID = 0x085489C8,
    kVX9PropShadowOffset = 0x085489C9,
    kVX9PropShadowSize = 0x085489CA,
    kVX9PropShadowColor = 0x085489CB,
    kVX9PropSunDirection = 0x085489CE,
    kVX9PropSunPitch = 0x085489CF,
    kVX9PropHillShadowStrength = 0x085489D0,
    kVX9PropHillShadowWarp = 0x085489D1,
    kVX9PropHillShadowFadeDepth = 0x085489D2,
    kVX9PropNightShadowFade = 0x085489D3,
};

// The values in force.
sVX9LightingTuning& VX9LightingTuning();
// Back to the built-in defaults.
void VX9ResetLightingTuning();
// Reads every tuning property the holder has over the values in force, in the table's order.
void VX9ReadLightingTuning(const cIVXPropertyHolder* holder);

// A float-array property of exactly `count` values into `out`; false (and `out` untouched) when the
// holder lacks it or it has another length.
bool VX9GetFloatsProperty(const cIVXPropertyHolder* holder, uint32 id, int32 count, float* out);
