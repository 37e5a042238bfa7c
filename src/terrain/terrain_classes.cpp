#include "terrain/terrain_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "terrain/lnd_terrain.h"
#include "terrain/water/lnd_surface_water.h"

cIKWUnknown* KWCOM_CreatecLNDTerrain() { return static_cast<cILNDTerrain*>(new cLNDTerrain); }

uint32 KWCOM_cLNDTerrainCLSID() { return kLNDTerrainCLSID; }
uint32 KWCOM_cLNDSurfaceWaterCLSID() { return kLNDSurfaceWaterCLSID; }
cIKWUnknown* KWCOM_CreatecLNDSurfaceWater() { return static_cast<cILNDSurfaceWater*>(new cLNDSurfaceWater); }

bool VX9RegisterTerrainClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kLNDTerrainCLSID, &KWCOM_CreatecLNDTerrain);
    all &= director->ReplaceCls(kLNDSurfaceWaterCLSID, &KWCOM_CreatecLNDSurfaceWater);
    return all;
}
