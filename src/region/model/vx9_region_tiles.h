// The city tiles of a region, as its folder's "config.bmp" draws them: a pixel a region tile, a
// square of 1, 2 or 4 pixels a side for a city of that many tiles a side, each size in a colour of
// its own (red, green, blue); black is ground without a city. The picture is read here from its
// bytes (an uncompressed 24- or 32-bit Windows bitmap, what every paint program writes) and written
// for a new region.
//
// The picture is the player's: a colour of no size, a square cut by another or by the picture's
// edge, or a picture past the largest region is refused with a one-line reason; nothing is guessed.
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"

inline constexpr uint32 kVX9MaxRegionSide = 256;
inline constexpr uint32 kVX9MaxConfigBitmapBytes = 4 * 1024 * 1024;

struct sVX9RegionTile {
    int32 x = 0;
    int32 z = 0;
    int32 size = 1; // 1, 2 or 4 tiles a side
    bool operator==(const sVX9RegionTile&) const = default;
};

struct sVX9RegionMap {
    uint32 width = 0;
    uint32 height = 0;
    // In the picture's order: rows from the top, left to right by each tile's top-left corner.
    std::vector<sVX9RegionTile> tiles;
};

// The pixels (0xRRGGBB, rows from the top) of a config bitmap; false with the reason when the bytes
// are no bitmap of a form it reads or the picture is empty or larger than kVX9MaxRegionSide a side.
bool VX9ReadConfigBitmap(const uint8* data, size_t size, uint32& width, uint32& height,
                         std::vector<uint32>& pixels, std::string& error);
// The tiles the pixels draw; false with the reason when a pixel has a colour of no size or a square
// is cut short.
bool VX9FindRegionTiles(uint32 width, uint32 height, const std::vector<uint32>& pixels, sVX9RegionMap& map,
                        std::string& error);
// Both steps.
bool VX9ReadRegionMap(const uint8* data, size_t size, sVX9RegionMap& map, std::string& error);
// A 24-bit bitmap drawing the tiles on a picture of that size.
std::vector<uint8> VX9RegionMapBitmap(const sVX9RegionMap& map);
// The colour of a tile of that size; 0 (black) for any other size.
uint32 VX9TileColour(int32 size);
