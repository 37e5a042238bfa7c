#include "ui/controls/controls_host.h"

#include "platform/input/input_events.h"
#include "ui/base/win/kw_win_interface.h"

namespace {

nKWControlsHost::tSoundPlayer gSoundPlayer = nullptr;

// The keys held at the key being handled: SDL's count of the keys held now already has the presses
// and releases of the events still queued behind it.
uint32 PlatformModifiers() {
    return platform::EventModifiers();
}

nKWControlsHost::tModifierSource gModifiers = &PlatformModifiers;

} // namespace

namespace nKWControlsHost {

bool PlaySound(uint32 soundId) {
    return soundId != 0 && gSoundPlayer != nullptr && gSoundPlayer(soundId);
}

void SetSoundPlayer(tSoundPlayer player) {
    gSoundPlayer = player;
}

bool CommandKeyHeld(uint32 keyFlags) {
    if ((keyFlags & nKWWinMsg::kFlagControl) != 0)
        return true;
    return (gModifiers() & (platform::kModifierCommand | platform::kModifierControl)) != 0;
}

void SetModifierSource(tModifierSource source) {
    gModifiers = source != nullptr ? source : &PlatformModifiers;
}

} // namespace nKWControlsHost
