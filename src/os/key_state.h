// Live and per-event state of the modifier keys, lock keys and mouse buttons, read by virtual-key
// code: 1, 2 and 4 the left, right and middle mouse buttons, 16 shift, 17 control, 18 alt (option),
// 20 caps lock, 144 num lock.
#pragma once

#include "ground/types.h"

namespace platform {

// The inputs that the key-state calls can report.
struct InputState {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool capsLock = false;
    bool numLock = false;
    bool leftButton = false;
    bool rightButton = false;
    bool middleButton = false;
    bool command = false; // the GUI (Super) key, which has no virtual-key code here
};

// 0xFFFF8000 (bit 15) while a listed key or button is held, 1 while caps lock or num lock is on,
// 0 for every other code and for the listed ones when up or off.
int32 KeyStateFromInput(int key, const InputState& input);

// The keyboard modifiers and mouse buttons as they are now, as the source the platform installs at
// start-up reads them (platform::InstallDesktopHooks); nothing is held until it has. Any thread.
InputState LiveInputState();
using LiveInputSource = InputState (*)();
// Installs the reader of the live state; nullptr puts back the one that finds nothing held.
void SetLiveInputSource(LiveInputSource source);

// The state recorded with the input event being processed; the frame loop records it before it
// dispatches each event. Main thread.
InputState EventInputState();
void SetEventInputState(const InputState& input);

} // namespace platform

// The live state of a virtual-key code.
int32 GetAsyncKeyState(int key);
// The state of a virtual-key code as of the input event being processed.
int32 GetKeyState(int key);
