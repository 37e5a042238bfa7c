// Conversions of one colour between 8-bit RGB and the HSB, HLS, CYM and CYMK models. HSB and HLS
// come in a byte form (every component 0 to 255) and a float form (hue in degrees, the others as
// noted). Pure functions: no state, no failure.
//
// Scales differ between forms and are part of each function's contract: the byte RGBToHSB maps a
// turn to 255 (hue = degrees x 255/360), while the byte HSBToRGB, RGBToHLS and HLSToRGB use 256
// steps to the turn. The float RGBToHSB gives brightness on the 0 to 255 scale, the float HSBToRGB
// takes it as a fraction. HSB works in single precision, HLS in double; byte results truncate.
#pragma once

#include "ground/types.h"

namespace gfx2d {

void RGBToHSB(uint8 r, uint8 g, uint8 b, uint8& h, uint8& s, uint8& v);
void RGBToHSB(uint8 r, uint8 g, uint8 b, float& h, float& s, float& v);
void HSBToRGB(uint8 h, uint8 s, uint8 v, uint8& r, uint8& g, uint8& b);
void HSBToRGB(float h, float s, float v, uint8& r, uint8& g, uint8& b);
void RGBToHLS(uint8 r, uint8 g, uint8 b, uint8& h, uint8& l, uint8& s);
void RGBToHLS(uint8 r, uint8 g, uint8 b, float& h, float& l, float& s);
void HLSToRGB(uint8 h, uint8 l, uint8 s, uint8& r, uint8& g, uint8& b);
void HLSToRGB(float h, float l, float s, uint8& r, uint8& g, uint8& b);

// The complements. CYMK takes the smallest complement as black and removes it from the three
// others; CYMKToRGB adds it back, saturating at 0 (so a colour never comes back brighter than the
// ink allows), and is the exact inverse of RGBToCYMK.
void RGBToCYM(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m);
void CYMToRGB(uint8 c, uint8 y, uint8 m, uint8& r, uint8& g, uint8& b);
void RGBToCYMK(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m, uint8& k);
void CYMKToRGB(uint8 c, uint8 y, uint8 m, uint8 k, uint8& r, uint8& g, uint8& b);

} // namespace gfx2d
