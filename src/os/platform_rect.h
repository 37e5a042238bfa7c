// The platform's own rectangle (four signed 16-bit fields: top, left, bottom, right), as window and
// dialog placement code of the platform side measures it, and the centring of one in another.
#pragma once

#include "ground/types.h"

namespace MacTools {

struct PlatformRect {
    int16 top = 0;
    int16 left = 0;
    int16 bottom = 0;
    int16 right = 0;
};

// Moves `rect`, keeping its size, so that it is centred in `bounds`: left = bounds.left + (bounds
// width - rect width) / 2, top likewise, the halves rounding toward 0.
void CenterRect(PlatformRect& rect, const PlatformRect& bounds);

} // namespace MacTools
