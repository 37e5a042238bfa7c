// The lighting's colour maps, computed from a small text description ("lighting/*.lighting") and
// packed as PNG image resources (type 0x856DDBAC, group 0xA9179251) into "<data folder>/Lighting.dat".
//
// Two kinds of map:
//
//   daymap <instance> <width> <height>
//   months <first>[-<last>] <hour>=<colour> <hour>=<colour> ...
//       A map by time of day (x) and month (y): the light map and the haze colour map. Column c holds
//       the colour at hour 24 x c / width, row r the month r x 12 / height. Each "months" line gives
//       the rows from the first to the last month (0 January to 11 December) colour keys at hours
//       from 0 to below 24, in increasing order; between two keys the colour is blended in a
//       straight line, and from the last key over midnight to the first. Every month is given by
//       exactly one line, right after its map's line.
//
//   envmap <instance> <size> <ambient> <sun colour> <sun direction> <sky colour> <sky direction>
//       A map of the light by surface direction, as seen from above (the environment maps): pixel
//       (x, y) is the surface whose normal's horizontal part is (2(x + 0.5)/size - 1, 2(y + 0.5)/size
//       - 1), facing up. Its colour is the ambient colour, plus the sun colour times the cosine of the
//       angle between the normal and the sun direction, plus the same for the sky, where positive,
//       each channel at most 1. Directions are "x,y,z" towards the light, of any length.
//
// Colours are "#RRGGBB"; hours and directions decimal numbers. Sizes are 1 to 256. The same
// description always gives the same pixels.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/data_packer/data_packer.h"
#include "tools/data_packer/skin_painter.h"

inline constexpr uint32 kVXLightMapGroup = 0xA9179251;
inline constexpr const char* kVXLightMapFile = "Lighting.dat";
inline constexpr uint32 kVXLightMapMaxSide = 256;

// Computes every map of one description; errors name the file and line. A map with an error is left
// out.
void VXMakeLightMaps(const std::filesystem::path& file, const std::string& name,
                     std::vector<tVXSkinBitmap>& maps, std::vector<tVXPackError>& errors);
