// The system lock counter: while the platform runs a modal loop of its own (an alert box, the
// program in the background) the frame loop still takes events but does no idle work, so ticks,
// the simulation and tick-driven painting hold still. Locks nest; an extra unlock is harmless.
#pragma once

namespace MacGlobals {

void LockSystem();
// Gives back one lock; never goes below zero.
void UnlockSystem();
// True while at least one lock is held.
bool IsSystemLocked();

} // namespace MacGlobals

// Holds one lock of the system for its scope.
class StLockSystem {
public:
    StLockSystem() { MacGlobals::LockSystem(); }
    ~StLockSystem() { MacGlobals::UnlockSystem(); }
    StLockSystem(const StLockSystem&) = delete;
    StLockSystem& operator=(const StLockSystem&) = delete;
};
