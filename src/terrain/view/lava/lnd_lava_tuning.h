// The lava's tuned constants with their built-in values, and the reader of the lava tuning exemplar
// (type 0x6534284a, group 0x88cd66e9, instance 5). The exemplar may come from a plug-in: a value
// that is not a finite number, or a rate, depth difference or frame time of 0 that would later be
// divided by, is refused and the built-in value stays.
#pragma once

#include "ground/types.h"

class cIVXPropertyHolder;

struct tLNDLavaTuning {
    float colorGradientMapFactor = 6.4f; // gradient rows per unit of lava depth
    float maxFlowRate = 8e-07f;          // per microsecond at full head
    float htDiffForMaxFlowRate = 12.0f;  // half level difference for the full rate
    float liquidToSolid = 0.8f;          // ground raised per unit solidified
    uint8 minAlpha = 20;
    float minAlphaDepth = 0.6f;
    float maxAlphaDepth = 2.0f;
    float scorchDecalSize = 60.0f;
    float underWaterSolidificationMultiple = 5.0f;
    float burnThreshold = 0.01f;
    float deepFryThreshold = 2.0f;
    uint32 animationFrameDuration = 80000; // microseconds
    float minAmountForDeposit = 2.0f;
    uint32 scorchDecalLifeTime = 20000000; // microseconds
    float scorchDecalFadeInTime = 2.2f;
    float scorchDecalFadeOutTime = 6.1f;
};

inline constexpr uint32 kLNDLavaTuningInstance = 5;

// Overrides the values the holder gives. The flow rate is given per second and stored per
// microsecond; a holder without it leaves the built-in rate, which is per microsecond already.
void LNDReadLavaTuning(const cIVXPropertyHolder* holder, tLNDLavaTuning& tuning);
// The exemplar through the resource manager; the built-in values when it is missing.
tLNDLavaTuning LNDLoadLavaTuning();
