// The brushes' falloff textures as the terrain loads them (terrain/lnd_terrain_seams.h): shape
// textures of the resource database (type 0x7AB50E44, group 0x891B0E1A) read through the resource
// manager, whose top level holds one byte per texel. The model library serves the terrain's seam
// once its classes are registered; the loader keeps no state.
#pragma once

// Installs the loader in the terrain's seam (the same one every time). Main thread.
void Y3DInstallFalloffTextures();
