// The largest request the X server takes, asked of the server itself. A program that sends a longer
// one is ended by Xlib with an error, so data handed to the server in one piece must fit it.
#pragma once

#include <cstddef>

namespace platform {

// The most bytes of data one property change on the X server of $DISPLAY can carry. When the server
// cannot be asked, the length every X server takes (just under 256 KiB). Asked once for each display.
std::size_t X11LargestPropertyBytes();

} // namespace platform
