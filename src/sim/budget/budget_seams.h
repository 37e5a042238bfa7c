// What the budget reads of subsystems that may not be running: the land value of a cell (the land
// value simulator) and the start of an earthquake (the disaster layer). Each is installed by its
// owner; while none is installed the land value is "no value" (taxed as 0) and no earthquake
// starts.
#pragma once

#include "ground/types.h"

// True with the land value (0 to 255) of cell (x, z); false when there is none.
using tVX9LandValueSource = bool (*)(int32 x, int32 z, uint8& value);
// True when the disaster of that id started at cell (x, z).
using tVX9DisasterStarter = bool (*)(uint32 disasterId, int32 x, int32 z);

void VX9SetBudgetLandValueSource(tVX9LandValueSource source);
void VX9SetBudgetDisasterStarter(tVX9DisasterStarter starter);
bool VX9BudgetLandValue(int32 x, int32 z, uint8& value);
bool VX9BudgetStartDisaster(uint32 disasterId, int32 x, int32 z);
