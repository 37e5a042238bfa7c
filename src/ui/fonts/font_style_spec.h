// Font styles: one line of font-style text, "face, size, attributes, id", turned into a configured
// shared font and a style id. The application reads the "Font Styles" section of "FontStyle.ini"
// and registers each font under its id; UI scripts and controls then name fonts by id.
//
// The line holds up to four comma-separated fields (blanks around a field are dropped, and a field
// in double quotes may hold commas): the face (a comma-separated list of family names needs
// quotes), the pixel size (decimal or "0x" hexadecimal), attributes separated by "|" (at most 12)
// and the id in hexadecimal. Attributes are words, some with "=value":
//   bold italic under underline strike strikethrough shadow          style bits
//   aa=none|color|bg|background                                      antialiasing 1, 2 or 3
//   color=r,g,b  bgcolor=r,g,b                                       colours (a quoted field)
//   gamma= sharpness= xscale= yscale= xadvancescale= (decimals)      glyph tuning
//   charspacing= linespacing= (integers)                             pixels added
// Unknown words are ignored; malformed numbers read as 0 or as much of the number as reads.
#pragma once

#include "util/text/jn_string.h"

class cIKWFont;

struct tFontStyleSpec {
    static constexpr uint32 kMaxAttributes = 12;

    cJNString face;
    uint32 size = 0;
    uint32 id = 0;
    int32 style = 0;
    int32 antialiasing = 0; // 0: the font system's default
    bool colourGiven = false;
    bool backgroundGiven = false;
    uint8 colour[3] = {0, 0, 0};
    uint8 background[3] = {0, 0, 0};
    float gamma = 0.0f; // 0: the font's own
    float sharpness = 0.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float xAdvanceScale = 1.0f;
    int32 charSpacing = 0;
    int32 lineSpacing = 0;
};

// Reads one line; every field not given keeps its default.
tFontStyleSpec ParseFontStyleSpecification(const cJNString& spec);

// Sets the font up from a parsed line, in order: antialiasing, colours (native screen values; black
// text and no background when neither colour was given), gamma, sharpness, scaling, spacing,
// advance scaling.
void ApplyFontStyle(cIKWFont* font, const tFontStyleSpec& spec);

// The shared font of a line (the caller owns one reference) and its id; null without a font
// system, or when it has no font for the line. The font is set up only while the window control
// manager exists, whose fonts these are.
cIKWFont* CreateFontStyleFromSpecification(const cJNString& spec, uint32& id);
