// What a building occupant asks the building development simulator about its building type: the
// display name, the exemplar name and the profile. The simulator installs the source when it
// starts and removes it when it stops; while there is none every type answers nothing, and the
// building reports an empty name and the empty profile.
#pragma once

#include "ground/types.h"

class cJNString;
struct cVX9BuildingProfile;

struct tVX9BuildingTypeSource {
    // Each answers null for a type it does not know; the objects stay the simulator's.
    const cJNString* (*buildingName)(uint32 buildingType) = nullptr;
    const cJNString* (*exemplarName)(uint32 buildingType) = nullptr;
    const cVX9BuildingProfile* (*profile)(uint32 buildingType) = nullptr;
};

// Installs (copied) or, with null, removes the source.
void VX9SetBuildingTypeSource(const tVX9BuildingTypeSource* source);
// The installed source, or null.
const tVX9BuildingTypeSource* VX9GetBuildingTypeSource();
