// What the standard controls ask of the sound system and of the platform's keyboard, declared once.
// The sound system installs its player when it exists; until then no control sound plays (the
// players answer false). The command key is Control or the desktop's own command key (Super): the
// key message's control flag, or the platform's held modifiers. Tests replace both.
#pragma once

#include "ground/types.h"

namespace nKWControlsHost {

// Plays the sound of `soundId`; false when it could not (no sound system, no such sound).
using tSoundPlayer = bool (*)(uint32 soundId);
// False for id 0, and without a sound system.
bool PlaySound(uint32 soundId);
// Installs a player; null removes it.
void SetSoundPlayer(tSoundPlayer player);

// Whether the command key is held while a key message with `keyFlags` is handled.
bool CommandKeyHeld(uint32 keyFlags);
// The platform's modifiers (its own mask) as of the key being handled are read through this; null
// puts the platform's back.
using tModifierSource = uint32 (*)();
void SetModifierSource(tModifierSource source);

} // namespace nKWControlsHost
