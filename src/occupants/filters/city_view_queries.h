// What the filters need of components that are not built yet, reached through functions that those
// components install when they start: the state of the lot at a world position (the city maps the
// position to a cell, the lot manager finds the lot there) and a network occupant's network flags.
// While a function is absent the answer is "no lot" and "no network", which the filters read as the
// negative answer of that step.
#pragma once

#include "util/base/types.h"

class cIVX9Occupant;

inline constexpr uint32 kIVX9NetworkOccupantIID = 0xa821ef94;
// The state of a lot without a building.
inline constexpr uint32 kVX9LotStateEmpty = 1;

// False when there is no lot at the position; otherwise its state in `state`.
using tVX9LotStateAtPosition = bool (*)(float x, float z, uint32& state);
// False when the occupant is not a network occupant; otherwise its network flags in `flags`.
using tVX9NetworkFlagsOf = bool (*)(cIVX9Occupant* occupant, uint32& flags);

void VX9SetLotStateAtPosition(tVX9LotStateAtPosition query);
void VX9SetNetworkFlagsOf(tVX9NetworkFlagsOf query);

bool VX9LotStateAtPosition(float x, float z, uint32& state);
bool VX9NetworkFlagsOf(cIVX9Occupant* occupant, uint32& flags);
