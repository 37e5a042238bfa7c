// The game's main window as SDL knows it, for tests that act on it as a window manager would.
#pragma once

#include <SDL.h>

#include "ground/types.h"
#include "platform/desktop/gl_window.h"

inline SDL_Window* MainSdlWindow() {
    for (uint32 id = 1; id < 256; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id);
            window && platform::MainWindowTitle() == SDL_GetWindowTitle(window))
            return window;
    return nullptr;
}
