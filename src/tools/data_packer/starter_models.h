// The starter models of the data folder, made from small text descriptions: every file
// "models/<name>.model" of the sources becomes one model record and one shape-file texture in
// "<data folder>/Models.dat", both in the group kVXStarterModelGroup or the one it names. Beside them goes the texture
// every model falls back to when its own is found nowhere (kY3DFallbackTextureID in the shared
// texture group), a checker of the two greys below.
//
// A description names its record instances, its colours and its solids, one a line:
//   model=<instance>                      the model record's instance
//   texture=<instance>                    the instance of its colour texture
//   group=<group>                         the group of both records (default kVXStarterModelGroup)
//   colour <name>=0xRRGGBB                up to 16 colours
//   box <colour> x0 y0 z0 x1 y1 z1        an axis-aligned box between the two corners
//   gable <colour> x0 y0 z0 x1 y1 z1      a roof over the box's footprint: its ridge runs along x
//                                         at the top, half-way across z
//   pyramid <colour> x0 y0 z0 x1 y1 z1    a four-sided pyramid over the footprint, its apex at the
//                                         top in the middle
// Coordinates are in metres, y up. The solids' faces point outward, counter-clockwise seen from
// outside, so the model draws with back faces culled.
//
// No lighting is needed to draw them: the texture is a 16 x 16 table, one row a colour and one
// column a brightness, and every face samples the centre of the texel of its colour lit by a fixed
// sun, so faces turned away from the sun stay readable as darker sides.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/data_packer/data_packer.h"

// The group of the starter models and their textures.
inline constexpr uint32 kVXStarterModelGroup = 0x6B0D4A00;
// The packed file of the starter models, relative to the data folder.
inline constexpr const char* kVXStarterModelFile = "Models.dat";
// The side of a starter model's texture, in texels: the most colours and brightness steps.
inline constexpr uint32 kVXStarterTextureSide = 16;
// The greys of the fallback texture's checker.
inline constexpr uint8 kVXFallbackTextureLight = 0xA0;
inline constexpr uint8 kVXFallbackTextureDark = 0x70;

struct tVXPackedRecord {
    uint32 type = 0;
    uint32 group = 0;
    uint32 instance = 0;
    std::vector<uint8> bytes;
};

// Reads every description and makes its two records. A line that does not parse, a colour that is
// not named, an instance used twice or a model too large for one record is reported by its file
// and line, and that model is left out.
void VXMakeStarterModels(const std::filesystem::path& sources, std::vector<tVXPackedRecord>& records,
                         std::vector<tVXPackError>& errors);
