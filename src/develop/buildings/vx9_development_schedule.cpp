// When the building development simulator asks for growth and decline: each month the construction
// resources are set from the city's demand. The daily growth attempts and the decline plans need the
// tract developer, which hands each attempt to a lot; until the city runs one, no attempt is made.
#include "develop/buildings/vx9_building_development_simulator.h"

void cVX9BuildingDevelopmentSimulator::DoMonthlyStart() {
    SetConstructionResourcesFromDemand();
}

void cVX9BuildingDevelopmentSimulator::DoPlanningStep(uint32) {}

void cVX9BuildingDevelopmentSimulator::DoDailyWork(uint32) {}
