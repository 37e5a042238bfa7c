// A pass over the cells of a rectangle, row by row (x fastest), one step at a time, that can be
// stored and resumed: the simulation components that work through the city a little each tick keep
// one and save it with the city.
#pragma once

#include <cstdint>

#include "ground/types.h"

struct ScanningIterator {
    int8 state = 0; // 0 before the first step, 1 running, 2 finished
    int32 x = 0;
    int32 z = 0;
    uint32 step = 1;
    // Inclusive bounds; the widest range until the owner sets them.
    int32 x1 = INT32_MIN, z1 = INT32_MIN, x2 = INT32_MAX, z2 = INT32_MAX;

    // Moves to the next position; false when there is none.
    bool Next();
    // Back to (0, 0) before the first step, or finished when (0, 0) lies outside the rectangle.
    void Reset();
};
