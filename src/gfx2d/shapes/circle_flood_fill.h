// Two rasterisers that write straight into a buffer's pixel memory: circle outlines and rings by the
// midpoint walk (a circle whose thickness reaches its radius is the buffer helpers' filled
// ellipse), and the scanline flood fill of a 4-connected region. Neither locks the buffer nor
// moves its change counter.
//
// Pixels are stored reduced to the buffer's pixel width (low 8, 16, 24 or 32 bits of the colour).
// The flood fill keeps its pending segments in a queue of fixed size and marks the pixels it has
// set in a bitmap of one bit per pixel; when the queue is full, segments are dropped and found
// again afterwards by a scan for unfilled region pixels next to filled ones. So its memory is
// bounded by the buffer's size whatever the region's shape, and it never recurses.
#pragma once

#include "ground/types.h"

class cIKWBuffer;

namespace gfx2d {

// A circle in the square whose top-left corner is (x1, y1) and width x2 − x1 (y2 is not used):
// an outline of the given thickness, or a filled disc when the thickness reaches the radius.
// False for thickness 0, x2 < x1, or (outlines) corners beyond ±4096.
bool JNDrawDrawCircle(cIKWBuffer* buffer, int32 x1, int32 y1, int32 x2, int32 y2, uint32 color,
                      uint32 thickness);

// Recolours the 4-connected region of pixels equal to the one at (x, y). False for pixel depths
// other than 8, 16, 24 and 32 bits, or when its working memory cannot be had; a seed outside the
// buffer or already of the colour changes nothing and gives true.
bool JNDrawFloodFill(cIKWBuffer* buffer, int32 x, int32 y, uint32 color);

// The worker over raw pixels of bytesPerPixel bytes (1 to 4). queueCapacity bounds the pending
// segments (tests pass small values to drive the rescan). False when the bitmap cannot be had.
bool FloodFillImp(int32 x, int32 y, uint32 width, uint32 height, uint8* pixels, int32 stride,
                  uint32 bytesPerPixel, uint32 color, uint32 queueCapacity = 1u << 14);

} // namespace gfx2d
