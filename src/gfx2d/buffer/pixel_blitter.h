// Rectangle blitters between the buffer colour types 4 to 9, with and without a colour key, as
// the buffer blit picks them: one entry per (destination type, source type, key) so that no
// per-pixel format test happens inside a copy.
//
// Each entry copies width x height pixels from `source` to `destination` (both descriptions
// start at the rectangles' top-left pixels; a negative stride walks rows upwards), converting every
// pixel between the two layouts. The keyed entries leave the destination alone wherever the
// source pixel's colour bits equal `key` (already masked with the source type's colour mask).
//
// The entries here are generic: same-layout copies move whole rows, other pairs convert through a
// cached mask converter per pair.
#pragma once

#include "softrender/kw_buffer_color_type.h"

namespace gfx2d {

using tPixelBlitter = void (*)(uint32 width, uint32 height, const cKWBufferSurfaceDesc& destination,
                               const cKWBufferSurfaceDesc& source, uint32 key);

// Types outside 4 to 9 index as type 4 (callers keep such buffers away from these blitters).
tPixelBlitter GetPixelBlitter(const cKWBufferColorType& destination, const cKWBufferColorType& source);
tPixelBlitter GetPixelBlitterColorKey(const cKWBufferColorType& destination, const cKWBufferColorType& source);

} // namespace gfx2d
