// The terrain's images (the water's gradients and glare mask, the edge layers, the lava's gradient),
// read through the image factory from the terrain's textures.
#pragma once

#include <vector>

#include "ground/types.h"

class cIKWBuffer;

// The terrain image of `instance` in a buffer of `colorType`, with the caller's reference; none
// without the image factory or the image.
cIKWBuffer* LNDTerrainImage(uint32 instance, uint32 colorType);

// The image's first column, one colour (red, green, blue) a row; empty for no image. Lets go of the
// caller's reference to the image.
std::vector<uint32> LNDTakeFirstColumn(cIKWBuffer* image);
