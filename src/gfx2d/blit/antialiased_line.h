// A one-pixel line drawn with Wu's antialiasing (each step covers two pixels whose weights add up
// to one), and a rectangle fill that tints pixels toward a colour by a constant alpha. Both blend
// 16-bit buffers through the alpha system's blend table (its InitAlphaSystem must have run) and
// 32-bit buffers in two lanes of 8-bit channels.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;

namespace gfx2d {

// color: a native pixel value of the buffer. A width other than 1 draws the buffer's own thick
// line (not antialiased, not clipped by `clip`).
bool DrawLineAntialiased(cIKWBuffer* buffer, int32 x1, int32 y1, int32 x2, int32 y2, uint32 color,
                         int32 width, const cJNRect* clip);
// The end points must lie inside the buffer (a line that leaves it is refused with false).
bool DrawLineAntialiasedNoClip(cIKWBuffer* buffer, int32 x1, int32 y1, int32 x2, int32 y2, uint32 color,
                               int32 width);

// Tints the rectangle toward the colour (a native pixel value) by alpha (0 to below 1; larger
// values act as the largest level). 16-bit buffers of types 4 to 7 and ARGB8888 are tinted; other
// types (XRGB8888 among them) are left as they are. False when the rectangle is clipped away or the
// buffer cannot be locked.
bool AlphaFill(uint32 color, float alpha, cIKWBuffer* buffer, const cJNRect& rect, const cJNRect* clip);
bool AlphaFillNoClip(uint32 color, float alpha, cIKWBuffer* buffer, const cJNRect& rect);

// The two-lane blend of 32-bit pixels: colour c over pixel d at weight w (0 to 255), all four
// bytes.
inline uint32 LaneBlend(uint32 c, uint32 d, uint32 w) {
    constexpr uint32 M = 0x00FF00FF;
    const uint32 rb = ((d & M) + ((w * ((c & M) - (d & M)) + 0x00800080) >> 8)) & M;
    const uint32 ag = ((d & ~M) + w * (((c & ~M) >> 8) - ((d & ~M) >> 8)) + 0x00800080) & ~M;
    return rb + ag;
}

} // namespace gfx2d
