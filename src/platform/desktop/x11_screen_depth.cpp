#include "platform/desktop/x11_screen_depth.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

// Xlib last: its macros (Bool, None, Status, ...) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace platform {

int32 X11ScreenDepth() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return 0;
    // The library the video driver loaded; none is loaded here on its behalf.
    void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return 0;
    const auto open = reinterpret_cast<decltype(&::XOpenDisplay)>(::dlsym(library, "XOpenDisplay"));
    const auto close = reinterpret_cast<decltype(&::XCloseDisplay)>(::dlsym(library, "XCloseDisplay"));
    const auto screenOf = reinterpret_cast<decltype(&::XDefaultScreen)>(::dlsym(library, "XDefaultScreen"));
    const auto depthOf = reinterpret_cast<decltype(&::XDefaultDepth)>(::dlsym(library, "XDefaultDepth"));
    int32 depth = 0;
    // A connection of its own: SDL's is reached only through a window, and there may be none yet.
    if (open != nullptr && close != nullptr && screenOf != nullptr && depthOf != nullptr) {
        if (Display* display = open(nullptr)) {
            depth = depthOf(display, screenOf(display));
            close(display);
        }
    }
    ::dlclose(library);
    return depth > 0 ? depth : 0;
}

} // namespace platform
