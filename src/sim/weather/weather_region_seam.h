// What the weather asks of the region: the bounds of the background moisture its cities share. The
// region subsystem installs a source once it exists; until then every city takes 60 to 100.
#pragma once

#include "ground/types.h"

// Fills the lowest and highest background moisture; false when there is no region.
using tVX9WaterPreferencesSource = bool (*)(uint8& low, uint8& high);

inline tVX9WaterPreferencesSource& VX9WaterPreferencesSourceSlot() {
    static tVX9WaterPreferencesSource source = nullptr;
    return source;
}
// Installs the source (null removes it). Main thread.
inline void VX9SetWaterPreferencesSource(tVX9WaterPreferencesSource source) {
    VX9WaterPreferencesSourceSlot() = source;
}
