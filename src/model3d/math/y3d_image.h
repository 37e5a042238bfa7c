// A picture of 32-bit pixels as the lighting manager makes them (its light and shadow maps): the
// pixel bytes, four a pixel, row after row, and the row length in pixels. Pixel reads the four
// bytes of one pixel; there is no bounds check, callers keep inside the picture.
#pragma once

#include <vector>

#include "ground/types.h"

struct cImageARGB8 {
    // The four bytes of pixel (x, y): byte index (x + y·row length)·4.
    const uint8* Pixel(uint32 x, uint32 y) const { return pixels.data() + (size_t(x) + size_t(y) * rowLength) * 4; }
    uint8* Pixel(uint32 x, uint32 y) { return pixels.data() + (size_t(x) + size_t(y) * rowLength) * 4; }

    std::vector<uint8> pixels;
    uint32 rowLength = 0;
};
