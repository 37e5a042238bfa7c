// Start switches that act on a city just founded (not on a city read or rebuilt from its landscape):
// -Establish establishes the new city at once, as the establish-city dialog would once the player
// names it (the agents that serve only an established city, growth among them, start); -SimSpeed:<0-2>
// starts its simulation at that speed (0 slow, as every new city starts, 1 medium, 2 fast).
#pragma once

#include "ground/types.h"

class cIVX9City;

// The speed the -SimSpeed switch asks for, or -1 without it (or with a value that is no speed, said
// on the console).
int32 VX9StartSpeedSwitch();
// True with the -Establish switch.
bool VX9EstablishSwitch();
// Applies both switches to the city; does nothing without a city.
void VX9ApplyCityStartSwitches(cIVX9City* city);
