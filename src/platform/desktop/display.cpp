#include "platform/desktop/display.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/desktop/cursors.h"
#include "platform/desktop/driver_allocations.h"

namespace platform {

bool StartDisplay(std::string& reason) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    const DriverAllocations driverCaches;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* error = SDL_GetError();
        reason = error && *error ? error : "the video subsystem did not start";
        return false;
    }
    // Without a display server SDL falls back to a driver that shows nothing; that is a display only
    // when it was asked for by name (SDL_VIDEODRIVER, as the tests do).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool showsNothing = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                                         std::strcmp(driver, "evdev") == 0);
    if (showsNothing && (!asked || !*asked)) {
        reason = "no X11 or Wayland display was found; is DISPLAY or WAYLAND_DISPLAY set?";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void StopDisplay() {
    ReleaseSystemCursors();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string DisplayDriverName() {
    const char* name = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

bool FlushPendingEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    // Pumping also turns a termination signal that arrived since the last pump into a quit event.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_QUIT - 1);
    SDL_FlushEvents(SDL_QUIT + 1, SDL_LASTEVENT);
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

bool QuitRequestPending() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    // Pumping turns a window close or a termination signal into its quit event.
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

bool FlushInputEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    return true;
}

void SetSystemCursorVisible(bool visible) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace platform
