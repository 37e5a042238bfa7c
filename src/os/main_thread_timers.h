// Callback timers that fire on the main thread, from the frame loop. Nothing calls into the game
// from another thread. The frame loop (platform/loop/) fires them and installs the wake that ends
// its wait when a timer is added.
#pragma once

#include <functional>

#include "ground/types.h"

namespace platform {

using TimerId = uint64;

// Adds a timer that fires `delayMs` from now and then every `intervalMs` (0: once). Ids are never 0.
// Any thread may add one: the frame loop, if it is waiting, wakes to wait afresh.
TimerId AddMainThreadTimer(uint32 delayMs, uint32 intervalMs, std::function<void()> callback);
// The call that ends the frame loop's wait, so that it sees a timer added from any thread; the
// frame loop installs it. nullptr: no wake (no loop waits).
void SetMainThreadTimerWake(void (*wake)());
// Removes a timer; safe from inside a callback (including the timer's own). False for an unknown id.
bool RemoveMainThreadTimer(TimerId id);
// Fires every timer that is due now; the frame loop calls it each pass.
void FireDueMainThreadTimers();
// The monotonic time (nanoseconds) at which the next timer falls due; false when there is none.
bool NextMainThreadTimerDue(uint64& dueNs);

} // namespace platform
