// The procedural foundation of a foundation occupant that names no models of its own: a foundation
// model (vx9_foundation_model.h) over the occupant's box, its top raised a little above the lot so
// that the slab does not fight with the ground, textured from the occupant's properties and deepened
// to the terrain along its border.
//
// Properties read: 0x68FCFF37 and 0x68FCFF38, the wall and slab texture ids per zoom (five words
// each; missing zooms show nothing, extra words are ignored; a missing property leaves that layer
// untextured); 0xC911EDA0 and 0xC911EDA1, the world size one texture covers (16 when absent, and
// when not a positive finite number).
//
// Main thread only.
#pragma once

#include "ground/types.h"

class cIVX9Occupant;

inline constexpr uint32 kVX9PropertyFoundationWallTextures = 0x68FCFF37;
inline constexpr uint32 kVX9PropertyFoundationSlabTextures = 0x68FCFF38;
inline constexpr uint32 kVX9PropertyFoundationWallTextureSize = 0xC911EDA0;
inline constexpr uint32 kVX9PropertyFoundationSlabTextureSize = 0xC911EDA1;
// How far the slab stands above the occupant's box.
inline constexpr float kVX9FoundationTopRaise = 0.2f;

// Makes the model and adds it to the occupant's placeable object (made when missing). False when
// there is no occupant or it has no usable box, or the placeable object does not take the model.
bool VX9LoadProceduralFoundation(cIVX9Occupant* occupant);
