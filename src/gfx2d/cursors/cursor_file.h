// Reading a Windows cursor or icon file (.cur, .ico) of 32 x 32 pixels into 32-bit pixels: the
// first image of the file, in 2, 16 or 256 palette colours or 32 bits a pixel, with its
// transparency mask and, for a cursor, its click point.
//
// The file is outside input (plug-in folders are user-writable): every field is checked against
// the rules below and every offset and size against the bytes there are, and a file that breaks
// one is refused with the reason. Files of 8 colours, whose rows the format leaves undefined, and
// colour counts the bit depth cannot hold are refused.
#pragma once

#include <cstddef>
#include <string>

#include "ground/types.h"

namespace gfx2d {

inline constexpr uint32 kCursorSide = 32;
// The colour that marks transparent pixels, as an opaque 0xAARRGGBB value: magenta.
inline constexpr uint32 kCursorKeyColor = 0xFFFF00FF;

struct tCursorImage {
    // Rows top first, 0xAARRGGBB. Palette colours are opaque; a pixel of the mask is the key colour.
    uint32 pixels[kCursorSide * kCursorSide] = {};
    int16 clickX = 0;
    int16 clickY = 0;
    bool isCursor = false; // else an icon
};

// False with the reason in `why` for a file that breaks a rule.
bool ReadCursorFile(const uint8* data, size_t size, tCursorImage& image, std::string& why);

} // namespace gfx2d
