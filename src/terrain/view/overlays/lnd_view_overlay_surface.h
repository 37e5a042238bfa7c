// The terrain view as the surface the overlay managers draw on: its draw-frustum rows, its ground
// and mixed meshes, and the water surface drawn from its water items. Made by a manager that the
// view starts as one of its parts.
#pragma once

#include "terrain/view/overlays/lnd_overlay_surface.h"

class cILNDTerrain;
class cLNDTerrainView3D;

// A new surface over the view (the caller deletes it).
cILNDOverlaySurface* LNDMakeViewOverlaySurface(cLNDTerrainView3D* view);
// The terrain the view draws: the engine's terrain it was started with, else the city's.
cILNDTerrain* LNDViewTerrain(cLNDTerrainView3D* view);
