// Where the terrain view gets the parts that draw beside it. Each part's folder makes its own object
// here; a part not built yet answers null, and the view draws the land without it.
#include "terrain/view/lnd_terrain_view_frame.h"

cIKWUnknown* LNDMakeTerrainViewPart(eLNDTerrainViewPart kind) {
    switch (kind) {
    case kLNDPartWaterSurface:
    case kLNDPartPlumbing:
    case kLNDPartOverlayStaticTerrain:
    case kLNDPartOverlayStaticWater:
    case kLNDPartOverlayDynamicTerrain:
    case kLNDPartOverlayDynamicWater:
    case kLNDPartSelection:
    case kLNDPartRipples:
    default:
        return nullptr;
    }
}
