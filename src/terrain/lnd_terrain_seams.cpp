#include "terrain/lnd_terrain_seams.h"

namespace {

cILNDTerrainDialogs* gTerrainDialogs = nullptr;
cILNDSoundEvents* gSoundEvents = nullptr;
cILNDFalloffTextures* gFalloffTextures = nullptr;

} // namespace

void LNDSetTerrainDialogs(cILNDTerrainDialogs* dialogs) { gTerrainDialogs = dialogs; }
cILNDTerrainDialogs* LNDGetTerrainDialogs() { return gTerrainDialogs; }
void LNDSetSoundEvents(cILNDSoundEvents* sound) { gSoundEvents = sound; }
cILNDSoundEvents* LNDGetSoundEvents() { return gSoundEvents; }
void LNDSetFalloffTextures(cILNDFalloffTextures* textures) { gFalloffTextures = textures; }
cILNDFalloffTextures* LNDGetFalloffTextures() { return gFalloffTextures; }
