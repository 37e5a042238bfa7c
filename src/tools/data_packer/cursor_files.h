// The game's cursors, painted with the skin painter's words from "cursors/*.cursors" (each a
// 32 x 32 bitmap whose instance is the cursor's id, with its "hotspot"), packed as Windows cursor
// files (32 bits a pixel, with the transparency mask) into cursor records of type 0xAA5C3144 in
// "Cursors.dat": one record in each group the cursor-type preference can choose, so that every
// choice finds them.
#pragma once

#include <vector>

#include "ground/types.h"
#include "tools/data_packer/skin_painter.h"

inline constexpr uint32 kVXCursorRecordType = 0xAA5C3144;
// The groups of the cursor types "off", black and white, 16 colours, 256 colours and full colour.
inline constexpr uint32 kVXCursorGroups[] = {0, 1, 4, 8, 32};
inline constexpr uint32 kVXCursorSide = 32;

// The bitmap as a cursor file; false unless it is 32 x 32. Pixels with an alpha below 128 are
// transparent (masked), the others opaque.
bool VXEncodeCursorFile(const tVXSkinBitmap& bitmap, std::vector<uint8>& out);
