// A short connection of the program's own to the X server, through the X library SDL's X11 driver
// loaded (none is loaded here on its behalf). What the server says of itself (its screen's depth, the
// largest request it takes) is asked there: SDL's own connection is reached only through a window,
// and there may be none yet.
#pragma once

#include <dlfcn.h>

namespace platform {

// Calls `ask(library, display)` on a connection of its own to the server of $DISPLAY and gives its
// answer: `library` is the X library's handle, to look up the calls `ask` needs with dlsym, and
// `display` the connection's Display (as void*), closed after. `none` when the library is not loaded
// or the server cannot be reached.
template <typename T, typename Ask> T AskOwnX11Connection(T none, Ask&& ask) {
    void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return none;
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    const auto open = reinterpret_cast<OpenDisplay>(::dlsym(library, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay>(::dlsym(library, "XCloseDisplay"));
    T answer = none;
    if (open != nullptr && close != nullptr) {
        if (void* display = open(nullptr)) {
            answer = ask(library, display);
            close(display);
        }
    }
    ::dlclose(library);
    return answer;
}

} // namespace platform
