// The main thread's frame loop: the heart of the running program.
#pragma once

#include <functional>

namespace platform {

// Runs until `quitRequested()` returns true. Each pass waits up to 1 ms for one platform event and
// dispatches it to the installed event handler, fires the main-thread timers that are due, then calls
// `idle()`. An exception that escapes a pass is caught and dropped. Runs on the main thread.
void RunFrameLoop(const std::function<bool()>& quitRequested, const std::function<void()>& idle);

} // namespace platform
