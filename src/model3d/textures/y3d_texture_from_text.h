// A texture of one line of text, for signs and labels drawn in the city: the text is drawn in
// white, blended, into a transparent 32-bit picture a power of two on each side with at least one
// clear texel around it, and bound as an ordinary texture (or, asked for, as white DXT3 blocks that
// keep only the alpha). The font is the caller's or the interface's main font.
#pragma once

#include "ground/types.h"

class cIKWFont;
class cY3DRect2D;
class cY3DTextureBinding;
struct cJNPoint;

namespace nY3D {

// The system font the text falls back to.
inline constexpr uint32 kTextTextureSystemFont = 0x68963C4C;

// The binding of the text drawn with `font` (or the system font); false with *out null when there
// is no font, no picture can be made or no binding. `textureSize` receives the texture's sides and
// `textRect` the text's place in texels, far corner first; both may be null. The font's
// antialiasing is left as it was.
bool CreateTextureFromText(const char* text, cY3DTextureBinding** out, cIKWFont* font, cJNPoint* textureSize,
                           cY3DRect2D* textRect, bool compressed);

// Where a text of w x h pixels sits in its texture: the texture's sides and the drawing origin.
struct cY3DTextPlacement {
    uint32 width = 0;
    uint32 height = 0;
    int32 x = 0;
    int32 y = 0;
};
cY3DTextPlacement PlaceTextInTexture(int32 w, int32 h);

} // namespace nY3D
