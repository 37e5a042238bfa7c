// The building sites' tuning, shared by every site and read once per run from the tuning exemplar
// (group 0x2989FD57, instance 0x8989DBE3). A value the exemplar lacks keeps its built-in default;
// the five rates and scales that are kept as reciprocals are stored as 1 / the exemplar's value
// (a value of 0 or below, which has no usable reciprocal, keeps the default).
#pragma once

#include "ground/types.h"

class cIKWPersistResourceManager;

inline constexpr uint32 kVX9ConstructionTuningGroup = 0x2989FD57;
inline constexpr uint32 kVX9ConstructionTuningInstance = 0x8989DBE3;

struct VX9ConstructionTuning {
    float segmentHeight = 3.0f;
    float postWidth = 1.0f;
    float scaffoldGap = 1.0f;
    float plankWidth = 2.0f;
    float plankTextureScale = 0.0f;    // 1 / units per repeat
    float scaffoldTextureScale = 0.0f; // 1 / units per repeat
    float girderTextureScale = 0.0f;   // 1 / units per repeat
    float scaffoldGrowthRate = 1.0f;   // days per unit of height
    float scaffoldRemovalRate = 2.0f;  // days per unit of height
    float cranePostWidth = 1.5f;
    float cranePostToBuildingGap = 0.5f;
    float craneHeightAboveScaffold = 1.0f;
    float craneTimeOfFullRotation = 6000.0f; // milliseconds

    // Reads the exemplar's values over the defaults; false (defaults kept) without the exemplar.
    bool Load(cIKWPersistResourceManager* resources);
};

// The tuning every site uses; loaded by the first site that starts (VX9LoadConstructionTuning).
const VX9ConstructionTuning& VX9GetConstructionTuning();
void VX9LoadConstructionTuning(cIKWPersistResourceManager* resources);
// Back to the defaults and not loaded (for a new run of the registry, and for tests).
void VX9ResetConstructionTuning();
bool VX9IsConstructionTuningLoaded();
