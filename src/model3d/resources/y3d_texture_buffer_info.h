// The description of a texture image that the texture-binding factory uploads: its frames and mip
// levels, size, driver texel format and data type, and where the pixels of every level of every
// frame lie (frame-major: all levels of frame 0, then of frame 1, ...).
#pragma once

#include "gdriver/interfaces/kw_gdriver_types.h"

struct cY3DTextureBufferInfo {
    uint32 frameCount = 0;
    uint32 levelCount = 0; // mip levels below the top, plus 1
    uint32 width = 0;
    uint32 height = 0;
    uint32 rowLength = 0;                 // pixels per row; filled only for images made from buffers
    uint32 format = 0;                    // eGDTextureFormat
    uint32 dataType = 0;                  // eGDType
    const uint8* const* pixels = nullptr; // frameCount × levelCount pointers
};
