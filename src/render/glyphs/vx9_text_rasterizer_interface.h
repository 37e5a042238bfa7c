// What the glyph textures need of the fonts, which live above the renderer: measuring a line of text
// in a font given by its id, and drawing it in white into a 32-bit ARGB picture. Unless another is
// installed, the rasterizer over the window control manager's system fonts serves; while there are
// no fonts every font counts as missing, so no glyph or string texture is made and callers get the
// failure their operation gives for a missing font.
#pragma once

#include "ground/types.h"

class cIVX9TextRasterizer {
public:
    // The text's width and height in pixels in the font; false when there is no such font.
    virtual bool MeasureText(uint32 fontId, const char* text, uint32 length, int32& width, int32& height) = 0;
    // Draws the text, antialiased and white, with its top left at (x, y) into `pixels` (width x
    // height native 0xAARRGGBB words, rows `width` words apart), clipped to the picture. False when
    // there is no such font.
    virtual bool DrawText(uint32 fontId, const char* text, uint32 length, uint32* pixels, int32 width,
                          int32 height, int32 x, int32 y) = 0;

protected:
    ~cIVX9TextRasterizer() = default;
};

// Installs a rasterizer in place of the one over the system fonts (null goes back to that); not owned.
void VX9SetTextRasterizer(cIVX9TextRasterizer* rasterizer);
// The installed rasterizer, else the one over the system fonts.
cIVX9TextRasterizer* VX9GetTextRasterizer();
