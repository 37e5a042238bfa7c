#include "platform/desktop/x11_clipboard_reader.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <type_traits>

// Xlib last: its macros (Bool, None, Status, ...) would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

// How long an owner may take to answer a request, or to hand over the next piece of a long text.
constexpr std::chrono::milliseconds kPatience{1000};
// The most a read asks for in one property, in 32-bit units.
constexpr long kMostWords = long(kX11ClipboardMostBytes / 4);

// The Xlib calls, from the library SDL's X11 driver loaded; none is loaded here on its behalf.
struct cXlib {
    void* library = nullptr;
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    Atom (*InternAtom)(Display*, const char*, Bool) = nullptr;
    Window (*GetSelectionOwner)(Display*, Atom) = nullptr;
    Window (*RootWindowOf)(Display*) = nullptr;
    Window (*CreateSimpleWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                                 unsigned long) = nullptr;
    int (*DestroyWindow)(Display*, Window) = nullptr;
    int (*SelectInput)(Display*, Window, long) = nullptr;
    int (*ConvertSelection)(Display*, Atom, Atom, Atom, Window, Time) = nullptr;
    int (*GetWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
    int (*DeleteProperty)(Display*, Window, Atom) = nullptr;
    int (*Free)(void*) = nullptr;
    int (*Flush)(Display*) = nullptr;
    int (*Pending)(Display*) = nullptr;
    int (*NextEvent)(Display*, XEvent*) = nullptr;
    int (*ConnectionOf)(Display*) = nullptr;

    cXlib() {
        library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr)
            return;
        bool all = true;
        const auto take = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            all = all && function != nullptr;
        };
        take(OpenDisplay, "XOpenDisplay");
        take(CloseDisplay, "XCloseDisplay");
        take(InternAtom, "XInternAtom");
        take(GetSelectionOwner, "XGetSelectionOwner");
        take(RootWindowOf, "XDefaultRootWindow");
        take(CreateSimpleWindow, "XCreateSimpleWindow");
        take(DestroyWindow, "XDestroyWindow");
        take(SelectInput, "XSelectInput");
        take(ConvertSelection, "XConvertSelection");
        take(GetWindowProperty, "XGetWindowProperty");
        take(DeleteProperty, "XDeleteProperty");
        take(Free, "XFree");
        take(Flush, "XFlush");
        take(Pending, "XPending");
        take(NextEvent, "XNextEvent");
        take(ConnectionOf, "XConnectionNumber");
        if (!all) {
            ::dlclose(library);
            library = nullptr;
        }
    }
    ~cXlib() {
        if (library != nullptr)
            ::dlclose(library);
    }
    cXlib(const cXlib&) = delete;
    cXlib& operator=(const cXlib&) = delete;
};

// A connection of its own to the server of $DISPLAY, closed with it.
struct cConnection {
    const cXlib& x;
    Display* display = nullptr;
    explicit cConnection(const cXlib& xlib) : x(xlib) {
        if (x.library != nullptr)
            display = x.OpenDisplay(nullptr);
    }
    ~cConnection() {
        if (display != nullptr)
            x.CloseDisplay(display);
    }
    cConnection(const cConnection&) = delete;
    cConnection& operator=(const cConnection&) = delete;
};

enum class eTransfer { kGot, kRefused, kFailed };

class cTransfer {
public:
    cTransfer(const cXlib& x, Display* display, Atom clipboard) : x(x), mDisplay(display), mClipboard(clipboard) {
        mWindow = x.CreateSimpleWindow(display, x.RootWindowOf(display), 0, 0, 1, 1, 0, 0, 0);
        x.SelectInput(display, mWindow, PropertyChangeMask);
        mProperty = x.InternAtom(display, "VELDRANE_CLIPBOARD", False);
        mIncremental = x.InternAtom(display, "INCR", False);
    }
    ~cTransfer() {
        x.DestroyWindow(mDisplay, mWindow);
        x.Flush(mDisplay);
    }
    cTransfer(const cTransfer&) = delete;
    cTransfer& operator=(const cTransfer&) = delete;

    // Asks the owner for the clipboard as `target` and takes what it gives, at most maxBytes; `type`
    // receives the type the owner gave it (some owners answer every request with the one they have).
    eTransfer Take(Atom target, std::string& bytes, Atom& type, std::size_t maxBytes) {
        x.DeleteProperty(mDisplay, mWindow, mProperty);
        x.ConvertSelection(mDisplay, mClipboard, target, mProperty, mWindow, CurrentTime);
        XEvent event;
        if (!WaitFor(SelectionNotify, event))
            return eTransfer::kFailed;
        if (event.xselection.property == 0)
            return eTransfer::kRefused;
        const long words = long(std::min<std::size_t>(maxBytes / 4 + 1, std::size_t(kMostWords)));
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reading deletes the property, which tells an owner that sends in pieces to send the first.
        if (x.GetWindowProperty(mDisplay, mWindow, mProperty, 0, words, True, AnyPropertyType, &type, &format, &count,
                                &after, &data) != Success)
            return eTransfer::kFailed;
        if (type != mIncremental) {
            const bool whole = format == 8 && after == 0 && count <= maxBytes;
            if (whole)
                bytes.assign(reinterpret_cast<const char*>(data), count);
            if (data != nullptr)
                x.Free(data);
            return whole ? eTransfer::kGot : eTransfer::kFailed;
        }
        if (data != nullptr)
            x.Free(data);
        bytes.clear();
        // The pieces, each set on the property and deleted on reading, until an empty one; they
        // carry the text's type.
        for (;;) {
            if (!WaitFor(PropertyNotify, event))
                return eTransfer::kFailed;
            Atom pieceType = 0;
            if (x.GetWindowProperty(mDisplay, mWindow, mProperty, 0, words, True, AnyPropertyType, &pieceType,
                                    &format, &count, &after, &data) != Success)
                return eTransfer::kFailed;
            if (count > 0)
                type = pieceType;
            const bool fits = format == 8 && after == 0 && count <= maxBytes - bytes.size();
            if (fits)
                bytes.append(reinterpret_cast<const char*>(data), count);
            if (data != nullptr)
                x.Free(data);
            if (!fits)
                return eTransfer::kFailed;
            if (count == 0)
                return eTransfer::kGot;
        }
    }

private:
    // Waits for the owner's answer to the request (SelectionNotify) or for its next piece (a new
    // value of the property), at most kPatience.
    bool WaitFor(int type, XEvent& event) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            while (x.Pending(mDisplay) > 0) {
                x.NextEvent(mDisplay, &event);
                if (type == SelectionNotify && event.type == SelectionNotify &&
                    event.xselection.requestor == mWindow && event.xselection.selection == mClipboard)
                    return true;
                if (type == PropertyNotify && event.type == PropertyNotify && event.xproperty.window == mWindow &&
                    event.xproperty.atom == mProperty && event.xproperty.state == PropertyNewValue)
                    return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd wait{x.ConnectionOf(mDisplay), POLLIN, 0};
            ::poll(&wait, 1, int(left.count()));
        }
    }

    const cXlib& x;
    Display* mDisplay;
    Atom mClipboard;
    Window mWindow = 0;
    Atom mProperty = 0;
    Atom mIncremental = 0;
};

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += char(0xc0 | (byte >> 6));
            out += char(0x80 | (byte & 0x3f));
        }
    }
    return out;
}

} // namespace

X11ClipboardAnswer ReadX11Clipboard(std::string& out, std::size_t maxBytes, unsigned long ownWindow) {
    const cXlib x;
    const cConnection connection(x);
    Display* display = connection.display;
    if (display == nullptr)
        return X11ClipboardAnswer::kAskSdl;
    const Atom clipboard = x.InternAtom(display, "CLIPBOARD", False);
    const Window owner = x.GetSelectionOwner(display, clipboard);
    if (owner == 0 || owner == ownWindow)
        return X11ClipboardAnswer::kAskSdl;
    cTransfer transfer(x, display, clipboard);
    std::string bytes;
    Atom type = 0;
    const Atom utf8 = x.InternAtom(display, "UTF8_STRING", False);
    eTransfer taken = transfer.Take(utf8, bytes, type, maxBytes);
    // An owner without UTF-8 text may still have Latin-1 text, the X default.
    if (taken == eTransfer::kRefused)
        taken = transfer.Take(XA_STRING, bytes, type, maxBytes);
    if (taken != eTransfer::kGot)
        return X11ClipboardAnswer::kNoText;
    // Some owners answer every request with what they hold (xclip holding a picture gives its
    // bytes): only an answer that says it is text is text.
    if (type != utf8 && type != XA_STRING)
        return X11ClipboardAnswer::kNoText;
    if (type == XA_STRING) {
        bytes = Latin1ToUtf8(bytes);
        if (bytes.size() > maxBytes)
            return X11ClipboardAnswer::kNoText;
    }
    out = std::move(bytes);
    return X11ClipboardAnswer::kText;
}

unsigned long X11ClipboardOwner() {
    const cXlib x;
    const cConnection connection(x);
    if (connection.display == nullptr)
        return 0;
    return x.GetSelectionOwner(connection.display, x.InternAtom(connection.display, "CLIPBOARD", False));
}

} // namespace platform
