#include "ui/base/host/win_sounds.h"

namespace {

cIKWWinSystemSounds* gSystemSounds = nullptr;

} // namespace

namespace nKWWinHost {

cIKWWinSystemSounds* SystemSounds() {
    return gSystemSounds;
}

void SetSystemSounds(cIKWWinSystemSounds* sounds) {
    gSystemSounds = sounds;
}

} // namespace nKWWinHost
