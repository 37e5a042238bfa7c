// The twiddled (Morton) order some shape bitmaps store their pixels in, and its inverse.
//
// For a picture whose width and height are powers of two, the k-th stored pixel has the
// coordinates made by dealing the bits of k, from bit 0 upwards, alternately to x and to y while
// that dimension still has bits; once one dimension has all of its bits, the rest go to the other.
#pragma once

#include <vector>

#include "ground/types.h"

// True when both sides are powers of two (and at least 1).
bool ShapeCanTwiddle(int64 width, int64 height);

// The image-order index (y x width + x) of every stored position; empty when the sides are not
// powers of two.
std::vector<uint32> ShapeTwiddleOrder(int64 width, int64 height);

// Reorders pixels of `bpp` bits (4, 8, 16, 24 or 32) between the two orders. Rows of the image
// order are `rowBytes` apart; the twiddled data is packed. Four-bit pixels move as nibbles, even
// columns (and even stored positions) in the low nibble when `lowNibbleFirst`, else the high one.
// False (nothing written) when the sides are not powers of two or bpp is not one of those.
bool ShapeUntwiddle(const uint8* twiddled, uint8* image, int64 rowBytes, int64 width, int64 height, int32 bpp,
                    bool lowNibbleFirst);
bool ShapeTwiddle(const uint8* image, int64 rowBytes, uint8* twiddled, int64 width, int64 height, int32 bpp,
                  bool lowNibbleFirst);
