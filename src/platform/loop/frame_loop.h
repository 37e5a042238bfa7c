// The main thread's frame loop: the heart of the running program.
#pragma once

#include <functional>

// The platform's event record; only code of the platform layer looks inside it.
union SDL_Event;

namespace platform {

// Runs until `quitRequested()` returns true. Each pass waits up to 1 ms for one platform event and
// dispatches it to the installed event handler, fires the main-thread timers that are due, then calls
// `idle()` unless the system is locked (platform/loop/system_lock.h). An exception that escapes a pass is
// caught and dropped. Runs on the main thread.
void RunFrameLoop(const std::function<bool()>& quitRequested, const std::function<void()>& idle);

// Installs the handler that receives each event the loop takes (an empty function: events are
// dropped). Before the handler runs, the modifiers and mouse buttons of the event are recorded for
// GetKeyState. Main thread.
void SetEventHandler(std::function<void(const SDL_Event&)> handler);

} // namespace platform
