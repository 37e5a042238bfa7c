// How the lot developer has a building occupant made for a lot: the keeper of the building types
// (the building development simulator) installs the maker when it starts and removes it when it
// stops. While none is installed no building can be made, and construction on a lot fails.
#pragma once

#include "ground/types.h"

class cIVX9BuildingOccupant;

// Makes a building of the type at the position (a y below 0 is taken from the ground, and written
// back) with the orientation, files it in the occupant manager and returns it without a reference
// for the caller (the manager holds it); null for an unknown type or a cell already built on.
using tVX9NewBuildingMaker = cIVX9BuildingOccupant* (*)(uint32 buildingType, float position[3], int32 orientation);

// Installs, or with null removes, the maker.
void VX9SetNewBuildingMaker(tVX9NewBuildingMaker maker);
// The building, or null when none was made (or there is no maker).
cIVX9BuildingOccupant* VX9MakeNewBuilding(uint32 buildingType, float position[3], int32 orientation);
