// A chart's data symbol: one character of a symbol font centred on a point, in a series' colour.
// The character is a byte; in a font that reads UTF-8 (its code page 8, the default) a byte of 0x80
// or more is taken as that Latin-1 character and encoded, so symbols past ASCII draw the character
// they name instead of an invalid sequence.
#pragma once

#include <string>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWFont;

namespace nKWGraphs {

std::string SymbolText(cIKWFont* font, char symbol);

// colour 0x80000000 draws in the font's own colour; any other is set on the font for the drawing
// and the font's colour restored afterwards.
bool DrawSymbolCharacter(cIKWFont* font, cIKWBuffer* buffer, const cJNPoint& point, char symbol, uint32 colour);

} // namespace nKWGraphs
