// Decorations the window toolkit draws: a frame blit that spreads a nine-cell picture (corners,
// edges, centre) over any rectangle by tiling its edges, a tiled blit whose grid stays put however
// it is clipped, a nearest-neighbour stretched blit, bevelled rectangles and rectangle outlines.
//
// The blits take any buffer; a destination that is a draw context seen as a buffer hands the whole
// job to its context, so hardware engines draw it. The frame blit and the rectangles also exist for
// a draw context directly. Source reads never leave the source buffer: every copy goes through the
// destination's clipped blit, and the stretch reads only inside its checked source rectangle.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWDrawContext;

namespace gfx2d {

// cell: the top-left of the 3 × 3 grid of equal cells in the source. Always true.
bool JNDrawBltEdge(cIKWBuffer* dest, cIKWBuffer* source, const cJNRect& cell, const cJNRect& destRect,
                   bool fillCentre);
void JNDrawBltEdge(cIKWDrawContext* dest, cIKWBuffer* source, const cJNRect& cell, const cJNRect& destRect,
                   bool fillCentre);

// Tiles `tile` over `target`, the grid starting at (target.left + offsetX, target.top + offsetY)
// taken back by whole tiles to at or left of (above) the target's corner. False for a 1 × 1 tile
// outside the source or an empty tile.
bool JNDrawBltTiled(cIKWBuffer* dest, cIKWBuffer* source, const cJNRect& tile, const cJNRect& target,
                    int32 offsetX, int32 offsetY, const cJNRect* clip);

// Nearest-neighbour stretch of `from` onto `to`, sampling at pixel centres through 8-bit RGBA. False
// for empty rectangles or a `from` outside the source.
bool JNDrawBltStretch(cIKWBuffer* dest, cIKWBuffer* source, const cJNRect& from, const cJNRect& to,
                      const cJNRect* clip);

// A face of colour 0x00RRGGBB with a light top-left and dark bottom-right edge (swapped when sunken).
// The last flag has no effect.
void JNDrawRaisedRect(cIKWDrawContext* context, const cJNRect& rect, uint32 color, bool raised, bool unused);
void JNDrawRaisedRect(cIKWDrawContext* context, const cJNRect& rect, uint8 red, uint8 green, uint8 blue,
                      bool raised, bool unused);
// rect inclusive of its right column and bottom row; bands `width` pixels wide inside it.
void JNDrawRectangleOutline(cIKWDrawContext* context, const cJNRect& rect, uint32 color, uint32 width);
// rect exclusive: top row and left column light, bottom row and right column dark.
void JNDraw3DRectangleOutline(cIKWDrawContext* context, const cJNRect& rect, uint32 light, uint32 dark);

} // namespace gfx2d
