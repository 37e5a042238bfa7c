// The region screen's picture of its tiles, drawn through a draw context: each city as its picture
// (its thumbnail, or its size's default), empty tiles as bare ground, blocked ones crossed out, and
// the picked tile framed. Apart from the window so that it can be drawn into any buffer.
#pragma once

#include <functional>

#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWDrawContext;
class cVX9Region;
struct sVX9RegionTileEntry;

struct sVX9RegionLayout {
    int32 tilePixels = 0;
    int32 originX = 0;
    int32 originY = 0;
};

// The layout that fits the region's tiles into `width` x `height` pixels with a margin, a tile at
// most `largestTile` pixels a side.
sVX9RegionLayout VX9FitRegion(const cVX9Region& region, int32 width, int32 height, int32 margin,
                              int32 largestTile);
// The tile's rectangle in the layout, offset by (dx, dy).
cJNRect VX9TileRect(const sVX9RegionLayout& layout, const sVX9RegionTileEntry& entry, int32 dx = 0,
                    int32 dy = 0);
// Draws every tile; `picture` gives a city tile's picture (null: none is drawn).
void VX9PaintRegionTiles(cIKWDrawContext& context, const cVX9Region& region, const sVX9RegionLayout& layout,
                         int32 dx, int32 dy, const sVX9RegionTileEntry* picked,
                         const std::function<cIKWBuffer*(const sVX9RegionTileEntry&)>& picture);
