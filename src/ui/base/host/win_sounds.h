// What the window control manager asks of the sound manager, declared once: the system sound
// volume and the sound ids registered under the system sound ids. The sound system installs its
// answer when it exists; until then the setters do nothing and the getters answer 0.
#pragma once

#include "ground/types.h"

class cIKWWinSystemSounds {
public:
    virtual ~cIKWWinSystemSounds() = default;
    virtual void SetSystemSndVol(int32 volume) = 0;
    virtual int32 GetSystemSndVol() = 0;
    // 0 when no sound is registered under the id.
    virtual uint32 SystemSndID(uint32 systemSoundId) = 0;
    virtual void SetSystemSndID(uint32 systemSoundId, uint32 soundId) = 0;
};

namespace nKWWinHost {

// The installed sounds; null while there is no sound manager.
cIKWWinSystemSounds* SystemSounds();
// Installs `sounds` (kept, not owned); null removes them.
void SetSystemSounds(cIKWWinSystemSounds* sounds);

} // namespace nKWWinHost
