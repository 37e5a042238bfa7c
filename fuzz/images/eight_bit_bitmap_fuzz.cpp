// The 8-bit bitmap reader of alpha maps and masks on arbitrary bytes: it refuses or reads, within
// the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx2d/blit/alpha_surface_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx2d::cEightBitBitmap bitmap;
    std::string error;
    if (gfx2d::ParseEightBitBitmap(data, size, bitmap, error) &&
        bitmap.rows.size() != size_t(bitmap.width) * bitmap.height)
        __builtin_trap();
    return 0;
}
