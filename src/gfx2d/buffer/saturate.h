// Float to integer conversions that saturate instead of overflowing: drawing coordinates come
// from callers and scripts and may be huge or not numbers at all. NaN converts to 0.
#pragma once

#include <cmath>
#include <cstdint>

#include "ground/types.h"
#include "util/base/int32_range.h"

namespace gfx2d {

inline int64 FloorToInt64(double v) {
    if (!(v == v))
        return 0;
    const double f = std::floor(v);
    if (f >= 9.0e18)
        return INT64_C(9000000000000000000);
    if (f <= -9.0e18)
        return -INT64_C(9000000000000000000);
    return int64(f);
}

inline int32 ClampToInt32(double v) {
    return JNClampToInt32(v);
}

inline int32 CeilToInt(double v) {
    return ClampToInt32(std::ceil(v));
}

inline int32 FloorToInt(double v) {
    return ClampToInt32(std::floor(v));
}

// Truncation toward zero.
inline int32 TruncToInt(double v) {
    return ClampToInt32(std::trunc(v));
}

// A 64-bit sum or difference of rectangle coordinates held to the 32-bit range: rectangles from
// data may sit at the ends of it.
inline int32 Saturate32(int64 v) {
    return JNSaturateToInt32(v);
}

} // namespace gfx2d
