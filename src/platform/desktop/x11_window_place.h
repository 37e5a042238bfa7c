// Where the X server has one of SDL's windows, asked of the server itself. SDL keeps a window's
// place from the notices the server sends it and misses some moves (a first move to the desktop's
// corner); the server's answer is the place the window stands at now.
#pragma once

#include "ground/types.h"

struct SDL_Window;

namespace platform {

// The top left corner of `window`'s client area on the desktop, as SDL_SetWindowPosition takes it.
// False, with nothing set, on a video driver other than X11 or when the server cannot be asked.
bool GetX11WindowPlace(SDL_Window* window, int32& x, int32& y);

} // namespace platform
