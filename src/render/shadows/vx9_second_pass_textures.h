// The second texture stage of an occupant's model materials: the model maker puts a lot condition
// texture there (one texture over every material, its coordinates scaled by the splat texture
// scale), or each material's companion texture, the one whose instance lies a fixed offset above
// the first stage's (the night lights, 0x8000 above), and takes it away again.
//
// Blend mode picks the sampling: clamped and nearest for a texture laid over the model, repeated
// and linear otherwise.
//
// Main thread only.
#pragma once

#include "ground/types.h"

class cIVX93DPlaceableObject;
class cY3DTextureBinding;

inline constexpr uint32 kVX9NightLightTextureOffset = 0x8000;

// Every material of every model of the object gets `texture` in its second stage.
void ApplySecondPassTextureToModels(cIVX93DPlaceableObject* placeable, cY3DTextureBinding* texture,
                                    uint32 environmentMode, bool blendMode);
// Every textured material gets the texture `instanceOffset` above its first one, where the texture
// binding factory has it, and loses any other second texture. True when any material got one.
bool ApplySecondPassTextureSetToModels(cIVX93DPlaceableObject* placeable, uint32 instanceOffset,
                                       uint32 environmentMode, bool blendMode);
// Every material with a second stage loses it; true when any did.
bool ClearSecondPassTextures(cIVX93DPlaceableObject* placeable);
// Does nothing: a second stage holds its binding, and the texture binding factory uploads the
// textures of its bindings again itself after the driver restores a lost device.
void RebindSecondPassTextures(cIVX93DPlaceableObject* placeable);
