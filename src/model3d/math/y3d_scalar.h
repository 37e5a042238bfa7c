// The scalar helpers of the model library: constants, single-precision functions, and the
// float-to-integer conversions of the renderer's hot paths.
//
// The conversions use the float bias trick: adding 1.5·2^23 to a float32 with |x| < 2^22 leaves the
// sum in [2^23, 2^24), where one unit of the last place is exactly 1, so the float unit's own
// round-to-nearest (ties to even) rounds x, and the difference of the two bit patterns is the
// rounded value. Here the bit patterns are read with std::bit_cast (defined behaviour) and the
// sums are float32 arithmetic (the project builds with SSE maths and -ffp-contract=off, never
// fast-math), so the results are the same on every build. Outside the range the trick covers, the
// conversions saturate instead: NaN gives 0, values beyond the integer type its nearest end.
#pragma once

#include <bit>
#include <cmath>
#include <limits>

#include "ground/types.h"

namespace nY3D {

inline constexpr float k_zero = 0.0f;
inline constexpr float k_one = 1.0f;
inline constexpr float kFloat32Infinity = std::numeric_limits<float>::infinity();
inline constexpr double kFloat64Infinity = std::numeric_limits<double>::infinity();
// 1.5·2^23 and 1.5·2^15: the biases of the rounding trick for integers and for 1/256 steps.
inline constexpr float kFToIBiasF32 = 12582912.0f;
inline constexpr float kFToI8BiasF32 = 49152.0f;
// The trick is exact for |x| below this.
inline constexpr float kFToIExactLimit = 4194304.0f;

inline float minf(float a, float b) {
    return a < b ? a : b;
}
inline float maxf(float a, float b) {
    return a > b ? a : b;
}
inline float sqr(float x) {
    return x * x;
}
inline float sqrt(float x) {
    return std::sqrt(x);
}
inline float sin(float x) {
    return std::sin(x);
}
inline float cos(float x) {
    return std::cos(x);
}

// x rounded to the nearest integer, ties to even, by the bias trick; |x| < 2^22.
inline int32 RoundByBias(float x) {
    const float sum = kFToIBiasF32 + x;
    return std::bit_cast<int32>(sum) - std::bit_cast<int32>(kFToIBiasF32);
}

// floor(x) saturated to [low, high]; NaN gives 0.
inline double SaturatedFloor(double x, double low, double high) {
    if (std::isnan(x))
        return 0.0;
    const double f = std::floor(x);
    return f < low ? low : (f > high ? high : f);
}

} // namespace nY3D

// floor(x). Inside ±2^22 by the bias trick; beyond it saturated to the int32 range (NaN: 0).
inline int32 FloorToSint32(float x) {
    if (!(std::fabs(x) < nY3D::kFToIExactLimit))
        return static_cast<int32>(nY3D::SaturatedFloor(x, -2147483648.0, 2147483647.0));
    int32 r = nY3D::RoundByBias(x - 0.5f);
    if (static_cast<float>(r + 1) == x)
        ++r;
    return r;
}

// floor(x) of a non-negative x. Negative values give 0; values beyond 2^32 - 1 give 2^32 - 1.
inline uint32 FloorToUint32(float x) {
    if (!(x >= 0.0f))
        return 0;
    if (!(x < nY3D::kFToIExactLimit))
        return static_cast<uint32>(nY3D::SaturatedFloor(x, 0.0, 4294967295.0));
    return static_cast<uint32>(FloorToSint32(x));
}

// ceil(x) of a non-negative x: x + 0.5 rounded, less one when that lands one above x. Values not
// above -1 give 0; values beyond 2^32 - 1 give 2^32 - 1.
inline uint32 CeilToUint32(float x) {
    if (!(x > -1.0f))
        return 0;
    if (!(x < nY3D::kFToIExactLimit))
        return static_cast<uint32>(-nY3D::SaturatedFloor(-static_cast<double>(x), -4294967295.0, 0.0));
    int32 r = nY3D::RoundByBias(x + 0.5f);
    if (static_cast<float>(r - 1) == x)
        --r;
    return r < 0 ? 0 : static_cast<uint32>(r);
}
