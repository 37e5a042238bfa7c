#include "app/platform/x_window_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace xclient {
namespace {

struct CloseDisplay {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using Connection = std::unique_ptr<Display, CloseDisplay>;

Connection Open(const std::string& display) {
    return Connection(XOpenDisplay(display.c_str()));
}

// Depth first below `window`: the first window on the screen (mapped and viewable) whose WM_NAME
// is `name`. A window not shown is passed over: the program may make one and replace it with
// another of the same name (a window whose visual does not suit the GL context is made again).
Window Named(Display* d, Window window, const std::string& name) {
    char* own = nullptr;
    if (XFetchName(d, window, &own) != 0 && own != nullptr) {
        const bool match = name == own;
        XFree(own);
        XWindowAttributes attributes{};
        if (match && XGetWindowAttributes(d, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, window, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = Named(d, children[i], name);
    if (children != nullptr)
        XFree(children);
    return found;
}

// A request to the server that fails reports through the error handler, which by default ends the
// process; a window that went away meanwhile is only a failed read here.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

FoundWindow FindWindow(const std::string& display, const std::string& name) {
    FoundWindow result;
    const Connection d = Open(display);
    if (!d)
        return result;
    XSetErrorHandler(IgnoreErrors);
    const Window window = Named(d.get(), DefaultRootWindow(d.get()), name);
    XWindowAttributes attributes{};
    if (window != 0 && XGetWindowAttributes(d.get(), window, &attributes) != 0) {
        result.id = window;
        result.width = attributes.width;
        result.height = attributes.height;
    }
    return result;
}

bool ReadWindow(const std::string& display, unsigned long window, int x, int y, int width, int height,
                RGBAImage& image) {
    const Connection d = Open(display);
    if (!d)
        return false;
    XSetErrorHandler(IgnoreErrors);
    XImage* picture = XGetImage(d.get(), window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (picture == nullptr)
        return false;
    image.width = uint32(width);
    image.height = uint32(height);
    image.pixels.assign(size_t(width) * size_t(height) * 4, 0);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(picture, column, row);
            uint8* out = image.pixels.data() + (size_t(row) * size_t(width) + size_t(column)) * 4;
            out[0] = uint8((pixel & picture->red_mask) >> __builtin_ctzl(picture->red_mask));
            out[1] = uint8((pixel & picture->green_mask) >> __builtin_ctzl(picture->green_mask));
            out[2] = uint8((pixel & picture->blue_mask) >> __builtin_ctzl(picture->blue_mask));
            out[3] = 255;
        }
    XDestroyImage(picture);
    return true;
}

bool AskToClose(const std::string& display, unsigned long window) {
    const Connection d = Open(display);
    if (!d)
        return false;
    XSetErrorHandler(IgnoreErrors);
    const Atom protocols = XInternAtom(d.get(), "WM_PROTOCOLS", False);
    const Atom close = XInternAtom(d.get(), "WM_DELETE_WINDOW", False);
    Atom* taken = nullptr;
    int count = 0;
    bool takesClose = false;
    if (XGetWMProtocols(d.get(), window, &taken, &count) != 0) {
        for (int i = 0; i < count; ++i)
            takesClose = takesClose || taken[i] == close;
        XFree(taken);
    }
    if (!takesClose)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(close);
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d.get(), window, False, NoEventMask, &event) != 0;
    XSync(d.get(), False);
    return sent;
}

} // namespace xclient
