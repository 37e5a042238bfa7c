// What an occupant's models show of its lot: the tinted condition texture of a lot in a bad way
// (conditions 2 to 6), the night lights of a lit building, street piece or lot prop (condition 0), or
// nothing (condition 1 and anything unknown). The texture goes into the second stage of every
// material of the occupant's models; occupants whose bool property 0x09F00E59 is set show nothing of
// their lot.
//
// Main thread only.
#pragma once

#include "ground/types.h"

class cIVX9Occupant;
class cVX9ConditionTextures;

// The condition texture each lot condition 2 to 6 shows (the tinted textures are numbered so).
int32 VX9ConditionTextureForLotCondition(uint32 condition);
// True when the occupant's lights are on: a lit building or network piece, or a prop lit with its
// lot's building (bool property 0x4A9F188B) where that building is lit.
bool VX9IsOccupantLitForLotState(cIVX9Occupant* occupant, uint32 type);
// Puts the condition's texture on the occupant's models, or takes it away. True when some material
// changed, so that the models must be filed anew with the renderer; false without a placeable object
// or when the occupant shows nothing of its lot.
bool VX9ApplyLotStateEffect(cVX9ConditionTextures& textures, cIVX9Occupant* occupant, uint32 type,
                            uint32 condition);
