// The flag word of network pieces saved before version 6 kept its bits in other places; this maps
// such a word onto today's bits. Old bits without a place today are dropped. A word whose old
// quad-drawn bit (0x80) is clear draws neither triangle and is marked as hidden ground.
#pragma once

#include "ground/types.h"

uint32 VX9UpgradeOldNetworkFlags(uint32 old);
