// The object model's registration of the terrain engine's city components: the terrain
// (class 0xe98f9525) and the surface water (class 0x0b8da7db). With them registered, a new city has a
// real terrain and saved cities save and load it.
#pragma once

#include "ground/types.h"

class cIKWUnknown;

// Registers the classes with the game's director. Safe to call more than once; true when every
// class was taken over.
bool VX9RegisterTerrainClasses();

cIKWUnknown* KWCOM_CreatecLNDTerrain();
cIKWUnknown* KWCOM_CreatecLNDSurfaceWater();
uint32 KWCOM_cLNDTerrainCLSID();
uint32 KWCOM_cLNDSurfaceWaterCLSID();
