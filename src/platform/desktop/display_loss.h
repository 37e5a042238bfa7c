// The display server going away under the game (the X server ended, its connection cut). The X
// library ends the process as soon as it finds its connection gone, from inside whatever call found
// it, and nothing after that call runs. Before it does, the game gets one call in which to keep what
// the player would lose (the open city, the preferences); then the process ends with exit code 1,
// without the exit handlers and destructors that would talk to the dead display.
//
// The X library ends the process for a refused request as well (a window of another program that
// went before the game's answer to it, such as a paste's), though the connection is whole and only
// that one request failed. While the display is watched, a refused request is reported as a
// console line instead (the first ten), and the game goes on.
#pragma once

#include <functional>

namespace platform {

// The call made when the display is lost: once, on the main thread, from inside the X library with
// its connection marked dead. It must not wait for input or draw (nothing can be shown any more);
// the calls it makes to the windowing system return at once. An empty function keeps nothing.
void SetDisplayLostHandler(std::function<void()> handler);

// Watches the X display the video subsystem opened, for its loss and for refused requests; nothing on
// another video driver. StartDisplay calls it, StopDisplay calls StopWatchingForDisplayLoss, which
// puts the handlers in force before back. Main thread.
void WatchForDisplayLoss();
void StopWatchingForDisplayLoss();

} // namespace platform
