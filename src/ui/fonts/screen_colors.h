// Native colours of the screen, as the fonts and their renderers use them: the palettes of
// antialiasing mode 2, the black and white a missing background stands for, and the draw
// context's text colour are all made in the screen's pixel format. The format is the one the
// graphic system tells the 2D buffers (gfx2d/buffer/screen_format_seam.h), resolved by the same
// rule as a buffer made for "the screen's type": without a graphic system that is RGB565.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"

namespace nKWFontColors {

cKWBufferColorType::eColorType ScreenColorType();
uint32 RGBToNative(uint8 r, uint8 g, uint8 b);
// False (channels untouched) when the screen's type has no channel layout.
bool NativeToRGB(uint32 value, uint8& r, uint8& g, uint8& b);

} // namespace nKWFontColors
