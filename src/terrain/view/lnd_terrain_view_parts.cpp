// Where the terrain view gets the parts that draw beside it. Each part's folder makes its own object
// here; a part not built yet answers null, and the view draws the land without it.
#include "terrain/view/lnd_terrain_view_frame.h"
#include "terrain/view/overlays/lnd_overlay_manager.h"
#include "terrain/view/selection/lnd_selected_terrain_area.h"
#include "terrain/view/water/lnd_water_part.h"
#include "terrain/view/water/lnd_water_ripple.h"

namespace {

template <class T, class Face> cIKWUnknown* MakePart() {
    T* made = new T;
    made->AddRef();
    return static_cast<Face*>(made);
}

} // namespace

cIKWUnknown* LNDMakeTerrainViewPart(eLNDTerrainViewPart kind) {
    switch (kind) {
    case kLNDPartOverlayStaticTerrain:
    case kLNDPartOverlayStaticWater:
    case kLNDPartOverlayDynamicTerrain:
    case kLNDPartOverlayDynamicWater:
        return MakePart<cLNDOverlayManager, cILNDTerrainViewPart>();
    case kLNDPartSelection:
        return MakePart<cLNDSelectedTerrainArea, cILNDTerrainViewPart>();
    case kLNDPartWaterSurface:
    case kLNDPartPlumbing:
        return MakePart<cLNDWaterPart, cILNDTerrainViewPart>();
    case kLNDPartRipples:
        return MakePart<cLNDWaterRipple, cILNDTerrainViewPart>();
    default:
        return nullptr;
    }
}
