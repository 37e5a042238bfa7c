// What runs in the child when the process forks: state that the child cannot take over from its
// parent (a pool of threads it does not have) is made anew there.
#pragma once

namespace platform {

// Runs `handler` in the child after every fork from now on. False when the system has no room for
// another handler.
bool RunInChildAfterFork(void (*handler)());

} // namespace platform
