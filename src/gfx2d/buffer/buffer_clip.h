// Rectangle and line clipping for buffer blits, fills and lines: the one clip every blit of the
// system goes through (the buffer's own blit and fill, the drawing helpers, the alpha blits), its
// stretched form, and Cohen-Sutherland clipping of integer segments.
//
// The plain clip moves the source rectangle with the destination, so the copy stays aligned; with
// a source buffer it also clamps the source rectangle to that buffer, so no blit reads outside it.
#pragma once

#include "util/data/jn_geometry.h"

class cIKWBuffer;

namespace gfx2d {

// Clips `dst` to `dest`'s area (left and top limits 0) and to the optional `clip`, moving the
// matching edges of `src` by the same amounts; then, with a `source` buffer, clamps `src` to its
// area and moves the matching edges of `dst`. False when nothing is left.
bool GenericBufferClip(cIKWBuffer* dest, cJNRect& src, cJNRect& dst, const cJNRect* clip,
                       cIKWBuffer* source = nullptr);

// The same for a stretched blit: `dst` is clipped and `src` recomputed in proportion.
bool GenericBufferClipStretch(cIKWBuffer* dest, cJNRect& src, cJNRect& dst, const cJNRect* clip);

// Clips the segment to the rectangle whose four limits are all inside (inclusive). False, with the
// ends unchanged, when nothing is left.
bool ClipLineToRect(int32& x1, int32& y1, int32& x2, int32& y2, int32 left, int32 top, int32 right,
                    int32 bottom);

} // namespace gfx2d
