// Alpha maps and masks read from uncompressed 8-bit bitmap files: the width and height of the
// information header, the pixel rows (bottom row first, each padded to four bytes) taken as they
// are, the colour table read past and not used. An alpha file's bytes are scaled down to `levels`
// alpha levels; a mask's non-zero bytes select pixels.
//
// The files come from the user's plug-in folders, so every size is checked against what the file
// holds before anything is allocated: a file shorter than its header and rows, a width or height
// below 1 or above 16384 is refused, and so is anything but a regular file (a named pipe, which a
// blocking open would wait on, or a device).
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"

class cIKWBuffer;

namespace gfx2d {

struct cEightBitBitmap {
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint8> rows; // width × height bytes, top row first
};

// False, with a reason in `error`, when the bytes are not a whole 8-bit bitmap.
bool ParseEightBitBitmap(const uint8* data, size_t size, cEightBitBitmap& bitmap, std::string& error);

// A new 8-bit buffer (one reference for the caller) of the file's bytes, each divided by
// 256 / levels (levels 1 to 256), or null when the file cannot be read or is refused.
cIKWBuffer* AlphaSurfaceFromFile(const char* path, uint32 levels);
// A new 8-bit buffer of the file's bytes as they are, or null.
cIKWBuffer* MaskSurfaceFromFile(const char* path);

} // namespace gfx2d
