#include "platform/desktop/x11_window_place.h"

#include <SDL.h>
#include <dlfcn.h>

// Xlib last: its macros (Bool, None, Status, ...) would clash with names in the headers above.
#include <SDL_syswm.h>

namespace platform {

bool GetX11WindowPlace(SDL_Window* window, int32& x, int32& y) {
    if (window == nullptr)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
        return false;
    // The library the video driver loaded; none is loaded here on its behalf.
    void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return false;
    const auto rootOf = reinterpret_cast<decltype(&::XDefaultRootWindow)>(::dlsym(library, "XDefaultRootWindow"));
    const auto translate =
        reinterpret_cast<decltype(&::XTranslateCoordinates)>(::dlsym(library, "XTranslateCoordinates"));
    bool found = false;
    if (rootOf != nullptr && translate != nullptr) {
        Display* display = info.info.x11.display;
        int rootX = 0;
        int rootY = 0;
        ::Window child = 0;
        if (translate(display, info.info.x11.window, rootOf(display), 0, 0, &rootX, &rootY, &child)) {
            x = rootX;
            y = rootY;
            found = true;
        }
    }
    ::dlclose(library);
    return found;
}

} // namespace platform
