#include "os/platform_rect.h"

namespace MacTools {

void CenterRect(PlatformRect& rect, const PlatformRect& bounds) {
    // In 32 bits: the differences of 16-bit fields do not fit 16 bits.
    const int32 width = int32(rect.right) - rect.left;
    const int32 height = int32(rect.bottom) - rect.top;
    const int32 left = bounds.left + (int32(bounds.right) - bounds.left - width) / 2;
    const int32 top = bounds.top + (int32(bounds.bottom) - bounds.top - height) / 2;
    rect.left = int16(left);
    rect.top = int16(top);
    rect.right = int16(left + width);
    rect.bottom = int16(top + height);
}

} // namespace MacTools
