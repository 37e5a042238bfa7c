// Holding wider values to what an int32 holds: sums of coordinates, sizes and spacings, and numbers
// that come from scripts and data files, may lie anywhere, or not be numbers at all.
#pragma once

#include <cstdint>

#include "ground/types.h"

// A 64-bit sum or difference held to the int32 range.
inline int32 JNSaturateToInt32(int64 v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32(v);
}

// A double truncated toward zero and held to the int32 range; not-a-number gives 0.
inline int32 JNClampToInt32(double v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32(v);
}
