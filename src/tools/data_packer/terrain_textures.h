// The starter ground, water and ripple textures and the terrain view's small images, drawn from a
// text description ("terrain/*.textures") and packed as shape-file (FSH) texture resources (type
// 0x7AB50E44, group 0x891B0E1A) into "<data folder>/TerrainTextures.dat".
//
// A description has one texture a line:
//
//   ground <id> <size> <colour a> <colour b> <pattern>   a land type's texture at every zoom: instance
//                                                        id + 256 x zoom for zoom 0 to 4
//   zoomed <instance> <size> <colour a> <colour b> <pattern>   five textures, instance + zoom
//   texture <instance> <width> <height> <colour a> <colour b> <pattern>   one texture
//   frames <instance> <size> <count> <colour a> <colour b> <pattern>      an animated texture
//   shared <instance> <width> <height> <colour a> <colour b> <pattern>    one texture (with mipmaps)
//                                        in the shared texture group 0x1ABE787D, where textures are
//                                        bound by instance alone (the cell grid)
//   network <instance> <size> <colour a> <colour b> <pattern>   a network piece's texture: five
//                                        textures, instance + zoom, in the shared group
//   shadow <instance> <size> <colour a> <colour b> <pattern>   a prebuilt network piece's shadow:
//                                        five textures, instance + zoom, in group 0x2BC2759A
//   lot <instance> <size> <colour a> <colour b> <pattern>   a lot's ground texture (a building
//                                        site's soil): five textures, instance + zoom, in the lot
//                                        textures' group 0x0986135E
//
// Patterns: "soil" (two-scale noise between the colours), "grass" (noise with short blades),
// "rock" (noise with dark cracks), "sand" (fine noise with ripples), "water" (soft waves), "grid" (a
// one-texel line in colour a along two edges, the rest transparent), "ripple" (bands across the
// texture fading out towards the far side, moving with the frame), "gradient" (top to bottom from a
// to b), "thickness" (grey levels around 127 that vary along the width, for the cliff layers),
// "mask" (colour a over the middle half, blending to colour b at the border, for the shadows' soft
// edges), "lava" (a crust in colour a with glowing veins in colour b, drifting with the frame);
// for network pieces "road-end", "road-straight", "road-curve", "road-tee", "road-cross" (a road
// in colour a with a dashed line in colour b, clear around it), "road-lone" (a square of road with
// rounded corners, joined to no edge) and "arrow", "arrow-diagonal" (an
// arrow in colour b on clear ground).
// Colours are "#RRGGBB" or "#AARRGGBB". Ground, zoomed and animated textures get every mipmap level;
// sizes are powers of two from 1 to 512. The same description always gives the same pixels.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/data_packer/data_packer.h"
#include "tools/data_packer/starter_models.h"

inline constexpr uint32 kVXTerrainTextureType = 0x7AB50E44;
inline constexpr uint32 kVXTerrainTextureGroup = 0x891B0E1A;
inline constexpr uint32 kVXSharedTextureGroup = 0x1ABE787D;
inline constexpr uint32 kVXNetworkShadowGroup = 0x2BC2759A;
inline constexpr uint32 kVXLotTextureGroup = 0x0986135E;
inline constexpr const char* kVXTerrainTextureFile = "TerrainTextures.dat";

// Reads every description and makes its records; errors name the file and line.
void VXMakeTerrainTextures(const std::filesystem::path& sources, std::vector<tVXPackedRecord>& records,
                           std::vector<tVXPackError>& errors);
