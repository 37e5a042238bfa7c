// What the OpenGL driver says about the game's own GL calls, for developers: with VELDRANE_GL_DEBUG
// set (to anything but "" or "0") when the main window's context is made, the context is asked for
// as a debug context and each message the driver gives (KHR_debug: a wrong enum, a call in the
// wrong state, a slow path) is printed once on the standard error as
// "gl-debug <source> <type> <id> <severity>: <text>", and the errors glGetError holds are printed
// after each frame. A driver that takes a call another one refuses shows it here. Off, which a
// player always has, nothing is installed and a frame costs one test of a flag.
#pragma once

#include "ground/types.h"

namespace platform {

// Whether VELDRANE_GL_DEBUG asks for the debug output now (read again at each context made).
bool GLDebugOutputWanted();
// Installs the message callback on the current context when the debug output is wanted and the
// context offers KHR_debug; false when it is not installed.
bool StartGLDebugOutput();
// Forgets the context the callback was installed on (before it is destroyed).
void StopGLDebugOutput();
// Whether the callback is installed on the current context.
bool GLDebugOutputActive();
// Prints and clears the errors glGetError holds, when the debug output is on; called after a frame.
void CheckGLErrorsAfterFrame();
// The messages of type error the driver gave, and the errors glGetError gave after a frame, since
// the process started (repeats counted: each is printed only once).
int32 GLDebugErrorCount();

} // namespace platform
