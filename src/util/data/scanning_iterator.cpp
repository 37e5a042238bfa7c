#include "util/data/scanning_iterator.h"

#include <algorithm>

bool ScanningIterator::Next() {
    switch (state) {
    case 2:
        return false;
    case 0:
        state = 1;
        return true;
    default: {
        // Worked out wide: a position at the end of the int32 range passes it instead of wrapping.
        const int64 nextX = int64(x) + step;
        if (nextX <= x2) {
            x = static_cast<int32>(nextX);
            return true;
        }
        const int64 nextZ = int64(z) + step;
        x = x1;
        z = static_cast<int32>(std::min<int64>(nextZ, INT32_MAX));
        if (nextZ > z2) {
            state = 2;
            return false;
        }
        return true;
    }
    }
}

void ScanningIterator::Reset() {
    x = 0;
    z = 0;
    state = (0 < x1 || 0 > x2 || 0 < z1 || 0 > z2) ? 2 : 0;
}
