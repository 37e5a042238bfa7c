// Another client of an X display, as a window manager or a screen grabber is to the game: it finds
// a top-level window by its name, reads its size and its pixels, and asks it to close as a window
// manager does when the player clicks its close box (WM_DELETE_WINDOW). Xlib stays inside the
// support file, so that its macros reach no test.
#pragma once

#include <string>

#include "gdriver/png_file.h"

namespace xclient {

struct FoundWindow {
    unsigned long id = 0; // 0: none of that name
    int width = 0;
    int height = 0;
};

// The first window on the screen named `name` below the root of `display` (":N"), with its size.
FoundWindow FindWindow(const std::string& display, const std::string& name);
// The pixels of a rectangle of the window, opaque; false when the window cannot be read.
bool ReadWindow(const std::string& display, unsigned long window, int x, int y, int width, int height,
                RGBAImage& image);
// Sends the window the close request of the window manager's protocol; false when it takes none.
bool AskToClose(const std::string& display, unsigned long window);

} // namespace xclient
