#include "platform/desktop/x11_screen_depth.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

#include "platform/desktop/x11_own_connection.h"

// Xlib last: its macros (Bool, None, Status, ...) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace platform {

int32 X11ScreenDepth() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return 0;
    const int32 depth = AskOwnX11Connection(0, [](void* library, void* connection) {
        const auto screenOf =
            reinterpret_cast<decltype(&::XDefaultScreen)>(::dlsym(library, "XDefaultScreen"));
        const auto depthOf = reinterpret_cast<decltype(&::XDefaultDepth)>(::dlsym(library, "XDefaultDepth"));
        if (screenOf == nullptr || depthOf == nullptr)
            return 0;
        Display* display = static_cast<Display*>(connection);
        return depthOf(display, screenOf(display));
    });
    return depth > 0 ? depth : 0;
}

} // namespace platform
