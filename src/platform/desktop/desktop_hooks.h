// What the layers below the platform ask of its desktop side, installed once at start-up: the SDL
// box an alert shows (os/alerts.h) and the live state of the keyboard and mouse (os/key_state.h).
// The game's program and its tools install them first thing; the frame loop installs them too, so
// that every program that runs it has them.
#pragma once

namespace platform {

// Installs the desktop's hooks. Any number of times; main thread.
void InstallDesktopHooks();

// The keyboard modifiers and mouse buttons as SDL reports them now, less the buttons it still
// counts that the player let go while the game's window was away.
struct InputState;
InputState SdlLiveInputState();

} // namespace platform
