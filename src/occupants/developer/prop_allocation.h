// The arithmetic of the prop developer's tract development: how many optional props a tract should
// hold, and how that number is divided among the prop requesters by their shares.
#pragma once

#include <vector>

#include "ground/types.h"

// floor(occupancy sum / counted lots × slot total), in single precision; never below 0 (orphaned
// props can make the slot total negative). 0 when no lot was counted.
uint32 VX9PropTarget(float occupancySum, uint32 countedLots, int32 slotTotal);

// Divides `target` among requesters by `shares`: each gets (target div S) × its share, and the
// remaining (target mod S) units go out one at a time in rotation over the indices starting with
// index 1 (wrapping from the last to 0), skipping requesters whose remaining share is 0 and
// lowering a requester's remaining share with each unit. S = 0: every allocation is 0.
std::vector<uint32> VX9AllocateProps(uint32 target, const std::vector<uint32>& shares);
