// The occupant manager's cell arithmetic: positions to world cells and back, and the rule that gives
// the rectangle of world cells an occupant is filed under.
//
// A position counts in the next cell when it lies less than 1/1000 of a cell below the boundary
// (the 0.499 below); the box rule pulls the sides of a box longer than one unit in by 0.1, so that
// an occupant ending exactly on a cell boundary is not filed in the next cell. The float results are
// rounded to nearest (ties to even) in single precision, and every conversion to int is saturated,
// so no input (NaN, infinities, huge values) has undefined behaviour.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "ground/types.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"

namespace vx9cells {

inline constexpr int32 kLastCell = kVX9OccupantManagerWorldCells - 1;

// A float that holds an integral value (or NaN, or an infinity) as an int32; NaN gives INT32_MIN,
// which lies outside every grid.
inline int32 SaturatedInt(float value) {
    if (!(value >= -2147483648.0f))
        return INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32>(value);
}

// A position along the city in world cells and in occupant manager cells, before rounding to the
// cell that holds it.
inline float UnroundedWorldCell(float position) {
    return (position + 4096.0f) * 0.015625f - 0.499f;
}
inline float UnroundedOccupantManagerCell(float position) {
    return position * 0.015625f - 0.499f;
}

// SaturatedInt(std::nearbyint(value)). Every box filed or moved takes four of these: where the
// processor converts a float to an integer in the current rounding mode (as nearbyint rounds), that
// one instruction does it; a value out of its range saturates as SaturatedInt does.
inline int32 NearbyInt(float value) {
#if defined(__SSE__)
    if (!(value >= -2147483648.0f))
        return INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return _mm_cvtss_si32(_mm_set_ss(value));
#else
    return SaturatedInt(std::nearbyint(value));
#endif
}
inline int32 PositionToWorldCell(float position) {
    return NearbyInt(UnroundedWorldCell(position));
}
inline int32 PositionToOccupantManagerCell(float position) {
    return NearbyInt(UnroundedOccupantManagerCell(position));
}
// floor(p / 16); p / 16 is exact in binary.
inline int32 PositionToStandardCityCell(float position) {
    return SaturatedInt(std::floor(position * 0.0625f));
}

inline int32 Clip(int32 cell) {
    return cell < 0 ? 0 : cell > kLastCell ? kLastCell : cell;
}
inline bool InGrid(int32 x, int32 z) {
    return x >= 0 && x <= kLastCell && z >= 0 && z <= kLastCell;
}

// The manager box (minimum x, minimum z, maximum x, maximum z, world cells, inclusive) of a
// bounding box. False, leaving `box` untouched, when a corner is not finite, the box is inverted or
// a cell lies outside the grid: such an occupant cannot be filed.
inline bool ManagerBoxOf(const float min[3], const float max[3], uint8 box[4]) {
    float x0 = min[0], z0 = min[2], x1 = max[0], z1 = max[2];
    if (!std::isfinite(x0) || !std::isfinite(z0) || !std::isfinite(x1) || !std::isfinite(z1) || x1 < x0 ||
        z1 < z0)
        return false;
    if (x1 - x0 > 1.0f) {
        x0 += 0.1f;
        x1 -= 0.1f;
    }
    if (z1 - z0 > 1.0f) {
        z0 += 0.1f;
        z1 -= 0.1f;
    }
    const int32 cx0 = PositionToWorldCell(x0), cz0 = PositionToWorldCell(z0);
    const int32 cx1 = PositionToWorldCell(x1), cz1 = PositionToWorldCell(z1);
    if (!InGrid(cx0, cz0) || !InGrid(cx1, cz1) || cx0 > cx1 || cz0 > cz1)
        return false;
    // One store of the four: the callers compare the box as a whole right away, and a word read
    // from four byte stores still on their way waits for all of them to reach the cache.
    uint32 cells = 0;
    for (const int32 cell : {cz1, cx1, cz0, cx0})
        cells = cells << 8 | static_cast<uint32>(cell);
    if constexpr (std::endian::native == std::endian::big)
        cells = __builtin_bswap32(cells);
    std::memcpy(box, &cells, sizeof(cells));
    return true;
}

// A stored manager box that the grid can hold.
inline bool ValidManagerBox(const uint8 box[4]) {
    return box[0] <= box[2] && box[1] <= box[3] && box[2] <= kLastCell && box[3] <= kLastCell;
}

inline bool IsSingleCell(const uint8 box[4]) {
    return box[2] <= box[0] && box[3] <= box[1];
}

} // namespace vx9cells
