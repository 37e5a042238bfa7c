// The starter control skin: the bitmaps the standard controls and the window control manager's look
// tables name (frame tile, buttons, check boxes and radio buttons, sliders, scroll bars, list pop-up
// frame, spinner buttons, a knob), drawn from a small text description ("skin/*.skin") and packed as
// PNG image resources (type 0x856DDBAC, group 0x46A006B0 unless the bitmap names another, one
// instance each) into the data folder's "Skin.dat".
//
// A description is a list of bitmaps, each followed by the drawing that makes it, in order:
//
//   bitmap <name> <instance> <width> <height> [<group>]   starts a bitmap, transparent black
//   fill <x> <y> <w> <h> <colour>                a filled rectangle
//   gradient <x> <y> <w> <h> <top> <bottom>      a vertical blend from the top colour to the bottom one
//   bevel <x> <y> <w> <h> <face> <light> <dark>  a face with a light top-left and dark bottom-right edge
//   outline <x> <y> <w> <h> <colour>             a one-pixel frame
//   arrow <x> <y> <w> <h> <up|down|left|right> <colour>   a filled triangle centred in the box
//   cross <x> <y> <w> <h> <colour>               two diagonals, two pixels thick
//   bar <x> <y> <w> <h> <colour>                 the same as fill (for glyphs such as minus)
//   dots <x> <y> <w> <h> <step> <colour>         a dot every step pixels on a checker pattern
//   disc <x> <y> <w> <h> <colour>                the filled ellipse inscribed in the box
//   hotspot <x> <y>                              the click point of a cursor (no drawing)
//
// Colours are "#RRGGBB" or "#AARRGGBB". Everything is clipped to the bitmap; every number is checked.
// Later controls add their bitmaps to the description; the drawing words are few on purpose.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/data_packer/data_packer.h"

struct tVXSkinBitmap {
    std::string name;
    uint32 instance = 0;
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint32> pixels; // 0xAARRGGBB, rows top first
    uint32 group = 0x46A006B0;
    int32 hotX = 0; // the click point, for cursors
    int32 hotY = 0;
};

inline constexpr uint32 kVXSkinImageType = 0x856DDBAC;
inline constexpr uint32 kVXSkinImageGroup = 0x46A006B0;
inline constexpr uint32 kVXSkinMaxSide = 1024;

// Paints every bitmap of one description; errors name the file and line.
void VXPaintSkin(const std::filesystem::path& file, const std::string& name, std::vector<tVXSkinBitmap>& bitmaps,
                 std::vector<tVXPackError>& errors);
// The bitmap as a PNG file (RGBA, 8 bits a channel); false when libpng fails.
bool VXEncodeSkinPng(const tVXSkinBitmap& bitmap, std::vector<uint8>& png);
