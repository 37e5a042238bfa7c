// Ending the process at once on a termination request, for the few moments when there is nothing
// left to save and the program waits in a loop that is not its own: a box that reports why the game
// cannot start runs the windowing system's loop until the player answers, and SIGTERM, which SDL
// turns into an event that loop never reads, would wait for the click.
#pragma once

#include <csignal>

namespace platform {

// While one lives, SIGTERM and SIGINT (and a hang-up, which the display passes on as SIGTERM) end
// the process at once with exit code `code`, after one line on standard error; the processes the
// creating thread started (a box's own process) are ended first. The handlers in force before come
// back when it goes. Main thread; not nested.
class ScopedExitOnTermination {
public:
    explicit ScopedExitOnTermination(int code);
    ~ScopedExitOnTermination();
    ScopedExitOnTermination(const ScopedExitOnTermination&) = delete;
    ScopedExitOnTermination& operator=(const ScopedExitOnTermination&) = delete;

private:
    struct sigaction mTermination {};
    struct sigaction mInterrupt {};
};

} // namespace platform
