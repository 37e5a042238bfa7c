// Sums of money that come from saved cities and content: added in two's complement, so that an
// amount no city can reach wraps instead of being undefined.
#pragma once

#include "ground/types.h"

inline int64 VX9AddMoney(int64 a, int64 b) { return int64(uint64(a) + uint64(b)); }
inline int64 VX9SubMoney(int64 a, int64 b) { return int64(uint64(a) - uint64(b)); }
