// How a finished building site sets its lot's state: the lots' owner installs the setter once; while
// none is installed a site that finishes leaves the lot's state alone and the answer is false.
#pragma once

#include "ground/types.h"

class cIVX9Lot;

// The state of a lot whose building is complete.
inline constexpr uint32 kVX9LotStateBuilt = 3;

using tVX9LotStateSetter = bool (*)(cIVX9Lot* lot, uint32 state);

void VX9SetConstructionLotStateSetter(tVX9LotStateSetter setter);
bool VX9SetConstructionLotState(cIVX9Lot* lot, uint32 state);
