// What the budget reads of subsystems that may not be running: the land value of a cell, the
// money of the neighbour deals and the start of an earthquake (the disaster layer). The land value
// is the city's land value simulator's unless a source is installed (tests install their own);
// with neither it is "no value" (taxed as 0). The deal money is the neighbours simulator's this
// month, 0 while the city has none. The earthquake's starter is installed by its owner; while none
// is, no earthquake starts.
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
int64 VX9BudgetNeighborDealIncome();
int64 VX9BudgetNeighborDealExpense();
