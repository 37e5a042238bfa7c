#include "develop/lot_developer/new_building_maker.h"

namespace {
tVX9NewBuildingMaker gNewBuildingMaker = nullptr;
}

void VX9SetNewBuildingMaker(tVX9NewBuildingMaker maker) {
    gNewBuildingMaker = maker;
}

cIVX9BuildingOccupant* VX9MakeNewBuilding(uint32 buildingType, float position[3], int32 orientation) {
    return gNewBuildingMaker ? gNewBuildingMaker(buildingType, position, orientation) : nullptr;
}
