// A rectangle of one buffer copied into another turned by 0, 90, 180 or 270 degrees, pixel by pixel,
// skipping the source's transparent colour. The charts use it for axis labels that read upward.
//
// The turned rectangle is clipped against the target (and the optional clip rectangle): pixels
// that would land outside are not written. Both buffers must have the same pixel size (1, 2, 3 or
// 4 bytes); other pairs copy nothing.
#pragma once

#include "util/data/jn_geometry.h"

class cIKWBuffer;

namespace nKWGraphs {

// Source pixel (x, y) of sourceRect (w x h) goes to: 90: (at.x + y, at.y + w - 1 - x), turned
// counter-clockwise; 180: (at.x + w - 1 - x, at.y + h - 1 - y); 270: (at.x + h - 1 - y, at.y + x);
// other angles: (at.x + x, at.y + y). Degrees are taken modulo 360. False when the source cannot
// be locked or the pixel sizes differ.
bool RotateBltSimple(cIKWBuffer* target, cIKWBuffer* source, const cJNRect& sourceRect, const cJNPoint& at,
                     uint32 degrees, const cJNRect* clip);

// The part of sourceRect, in the same coordinates, whose pixels RotateBltSimple with the same
// rectangle, point and angle would place inside `bounds`; empty (left == right) when none would.
// A caller that draws the source first can draw only this part.
cJNRect RotateBltSourceShown(const cJNRect& sourceRect, const cJNPoint& at, uint32 degrees, const cJNRect& bounds);

} // namespace nKWGraphs
