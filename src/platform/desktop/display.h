// The display the game runs on: SDL's video subsystem, started once at start-up. Without a display
// (no X or Wayland server, no usable video driver) the program cannot run, and start-up says so.
#pragma once

#include <string>

namespace platform {

// Starts the video subsystem (and the event queue with it). True when it runs; otherwise false with
// the reason in `reason`. A driver that shows nothing (dummy, offscreen) counts as no display unless
// it was asked for by name with SDL_VIDEODRIVER. From then on SIGINT, SIGTERM and SIGHUP are quit
// requests, unless the game was started with them ignored.
bool StartDisplay(std::string& reason);
// Stops what StartDisplay started.
void StopDisplay();
// The name of the video driver in use ("x11", "wayland", "dummy" ...); empty before StartDisplay.
std::string DisplayDriverName();
// Discards every event waiting in the queue but a quit (a window close, SIGINT, SIGTERM or SIGHUP),
// which stays queued. True when such a quit is waiting.
bool FlushPendingEvents();
// True when a quit (a window close, SIGINT, SIGTERM or SIGHUP) is waiting in the queue, which it
// leaves as it is; for work that runs long on the main thread between two passes of the frame loop.
bool QuitRequestPending();
// Discards the key presses, clicks, moves, wheel turns and typed text waiting in the queue, with the
// releases of the presses discarded; the releases of keys and buttons that went down before stay,
// and so does the input method's composition, since they end what went through. False without an
// event queue.
bool FlushInputEvents();
// Shows or hides the platform's own mouse pointer.
void SetSystemCursorVisible(bool visible);

} // namespace platform
