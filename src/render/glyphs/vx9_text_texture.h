// Text made into a texture: the line is measured, drawn in white into a transparent picture of the
// next powers of two above its size plus two, which keeps a transparent border of one texel on every
// side, and handed to the texture binding factory, as 32-bit ARGB or, compressed, as DXT3 blocks
// carrying only the alpha (for pictures whose sides are multiples of 4).
#pragma once

#include "ground/types.h"

class cY3DTextureBinding;

struct VX9TextTexture {
    uint32 width = 0;  // the texture, in texels
    uint32 height = 0;
    // Where the text lies in the texture, in texels: the first corner (x + w, y + h), the second
    // (x, y).
    float textRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// False, with *out null, without a rasterizer, font or texture binding factory, or when the
// factory makes no binding (a compressed texture needs sides that are multiples of 4).
bool VX9CreateTextureFromText(uint32 fontId, const char* text, uint32 length, bool compressed,
                              cY3DTextureBinding** out, VX9TextTexture* shape);
// The texture size the text would get (CeilPow2 of its size plus 2 on each axis); false without a
// rasterizer or font.
bool VX9GetTextTextureSize(uint32 fontId, const char* text, uint32 length, int32& width, int32& height);
