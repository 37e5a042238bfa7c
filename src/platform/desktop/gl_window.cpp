#include "platform/desktop/gl_window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/frame_log.h"
#include "platform/desktop/driver_allocations.h"
#include "platform/desktop/gl_debug_output.h"
#include "platform/desktop/x11_screen_depth.h"
#include "platform/desktop/x11_window_place.h"

namespace platform {
namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string title;
    int32 display = 0;
    int32 width = 0;
    int32 height = 0;
    bool fullScreen = false;
    int32 refreshRate = 0;
    int32 windowDepthBits = -1; // the depth size the window's visual was chosen with
    int32 windowColourBits = 8; // the least red, green and blue size it was chosen with
    bool shown = false;         // a window made again for another visual is shown again
    // The last size given from outside that the game asked back; the same one given again stays.
    int32 undoneWidth = 0;
    int32 undoneHeight = 0;
    // A size given again after it was asked back, kept, for the game to lay its picture out for.
    int32 followWidth = 0;
    int32 followHeight = 0;
    bool followPending = false;
    // A picture taller than the window is shown from its top row down.
    bool pictureTopShown = false;
};

WindowState gState;

constexpr int kGLContextProfileMask = 0x9126;
constexpr int kGLContextCompatibilityBit = 0x2;
constexpr unsigned kGLVendor = 0x1F00;
constexpr unsigned kGLRenderer = 0x1F01;
constexpr unsigned kGLVersion = 0x1F02;
constexpr unsigned kGLAuxBuffers = 0x0C00;

int32 BitsOf(Uint32 format) {
    return static_cast<int32>(SDL_BITSPERPIXEL(format) == 24 && SDL_BYTESPERPIXEL(format) == 4 ? 32
                                                                                                : SDL_BITSPERPIXEL(format));
}

// Keeps the OpenGL driver's libraries loaded until the process ends. Unloading them when the video
// subsystem stops gains nothing (the next start loads them again) and leaves their caches behind
// unreachable.
void KeepDriverLibrariesLoaded() {
    static bool done = false;
    if (done)
        return;
    done = true;
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "GL") || std::strstr(name, "mesa") || std::strstr(name, "dri") ||
                         std::strstr(name, "gallium") || std::strstr(name, "glapi") || std::strstr(name, "LLVM")))
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        },
        &names);
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// The least red, green and blue sizes a window's visual is chosen with: 8 bits each, and, where the
// screen has no such visual (an X screen of 16 bits a pixel), 5, which its 16-bit visuals have.
constexpr int32 kColourBitsTried[] = {8, 5};

// Asks the next context made for OpenGL 2.1 with the compatibility profile (`versioned`), or for
// the driver's own choice, as a context made without a version asked: a driver that cannot take
// the request for a version (one without GLX_ARB_create_context) still gives that one.
void SetContextRequest(bool versioned) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, versioned ? SDL_GL_CONTEXT_PROFILE_COMPATIBILITY : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS,
                        versioned && GLDebugOutputWanted() ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
}

// Sets the attributes the window's visual and the context are chosen by.
void SetContextAttributes(int32 depthBits, int32 colourBits) {
    SDL_GL_ResetAttributes();
    SetContextRequest(true);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colourBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colourBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colourBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
}

// Where a window of `width` x `height` is put on `display`: centred, but along a side the display is
// shorter than, from the display's edge, so that the window's top left is on the screen. Centred, it
// would stand past the screen's top and left edges, where nothing moves it without a window manager,
// and show the middle of the game's picture with its top rows and left columns out of sight.
void WindowPlace(int32 display, int32 width, int32 height, int& x, int& y) {
    x = y = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0)
        return;
    if (width > bounds.w)
        x = bounds.x;
    if (height > bounds.h)
        y = bounds.y;
}

bool MakeWindow(int32 depthBits, int32 colourBits, std::string& error) {
    const DriverAllocations driverCaches;
    if (gState.context) {
        StopGLDebugOutput();
        SDL_GL_DeleteContext(gState.context);
        gState.context = nullptr;
    }
    if (gState.window) {
        SDL_DestroyWindow(gState.window);
        gState.window = nullptr;
    }
    SetContextAttributes(depthBits, colourBits);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (gState.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    int x = 0;
    int y = 0;
    WindowPlace(gState.display, gState.width, gState.height, x, y);
    // A full-screen window starts at its display's corner: the window manager places it there
    // anyway, and without one nobody would move it from the centre of the old mode, the screen
    // of the new mode showing the window's top left part only.
    SDL_Rect bounds{};
    if (gState.fullScreen && SDL_GetDisplayBounds(gState.display, &bounds) == 0) {
        x = bounds.x;
        y = bounds.y;
    }
    gState.window = SDL_CreateWindow(gState.title.c_str(), x, y, gState.width, gState.height, flags);
    if (!gState.window) {
        error = SDL_GetError();
        return false;
    }
    gState.windowDepthBits = depthBits;
    gState.windowColourBits = colourBits;
    if (gState.shown)
        SDL_ShowWindow(gState.window);
    if (gState.fullScreen) {
        SDL_DisplayMode wanted{};
        wanted.w = gState.width;
        wanted.h = gState.height;
        wanted.refresh_rate = gState.refreshRate;
        SDL_DisplayMode closest{};
        bool set = SDL_GetClosestDisplayMode(gState.display, &wanted, &closest) != nullptr &&
                   SDL_SetWindowDisplayMode(gState.window, &closest) == 0;
        if (!set && gState.refreshRate != 0) {
            // A stored refresh rate the display refuses: any rate of that size.
            wanted.refresh_rate = 0;
            set = SDL_GetClosestDisplayMode(gState.display, &wanted, &closest) != nullptr &&
                  SDL_SetWindowDisplayMode(gState.window, &closest) == 0;
        }
        if (!set) {
            error = "the display has no mode of " + std::to_string(gState.width) + " x " +
                    std::to_string(gState.height);
            SDL_DestroyWindow(gState.window);
            gState.window = nullptr;
            return false;
        }
    }
    return true;
}

// A text of the current context's glGetString; "" when it has none.
std::string ContextString(unsigned name) {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* value = getString ? getString(name) : nullptr;
    return value ? reinterpret_cast<const char*>(value) : "";
}

// The "major.minor" at the start of the GL version text, as major * 10 + minor; 0 when unreadable.
int32 ContextVersion() {
    int major = 0;
    int minor = 0;
    if (std::sscanf(ContextString(kGLVersion).c_str(), "%d.%d", &major, &minor) != 2)
        return 0;
    return major * 10 + minor;
}

// Sizing a window of fixed size, SDL puts it back at the place it has on record for it. That record
// misses a move from outside to the desktop's corner when it is the window's first (SDL takes its
// first notice at (0, 0) for no move), and any move SDL has not read yet; the record takes the place
// the window stands at before the size is asked back, so that the window stays where it was put.
void KeepMainWindowPlace() {
    int32 x = 0;
    int32 y = 0;
    if (!GetX11WindowPlace(gState.window, x, y))
        return;
    int recordedX = 0;
    int recordedY = 0;
    SDL_GetWindowPosition(gState.window, &recordedX, &recordedY);
    if (x != recordedX || y != recordedY)
        SDL_SetWindowPosition(gState.window, x, y);
}

bool IsCompatibilityContext(int32 version) {
    if (version < 32)
        return true; // before 3.2 every context has the fixed-function pipeline
    using GetIntegerv = void (*)(unsigned, int*);
    auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    int mask = 0;
    if (getIntegerv)
        getIntegerv(kGLContextProfileMask, &mask);
    return (mask & kGLContextCompatibilityBit) != 0;
}

// Makes the context on the main window as it stands and makes it current: OpenGL 2.1 with the
// compatibility profile is asked for, and, where the driver refuses that request, a context of the
// driver's own choice; either is kept only at 2.1 or later with the fixed-function pipeline. False
// with the reason, which names what the driver offers when it made a context the game cannot use.
bool MakeContextOnWindow(std::string& reason) {
    for (bool versioned : {true, false}) {
        SetContextRequest(versioned);
        gState.context = SDL_GL_CreateContext(gState.window);
        if (!gState.context) {
            if (versioned)
                reason = SDL_GetError();
            continue;
        }
        const int32 version = ContextVersion();
        if (version >= 21 && IsCompatibilityContext(version))
            return true;
        // Which OpenGL the game needs is the caller's to say; what the driver gave is said here.
        const std::string renderer = ContextString(kGLRenderer);
        reason = "the OpenGL driver" + (renderer.empty() ? std::string() : " (" + renderer + ")") +
                 " offers OpenGL " +
                 (version == 0 ? std::string("of a version it does not say") : ContextString(kGLVersion)) +
                 (version >= 21 ? " without the compatibility profile" : "");
        SDL_GL_MakeCurrent(gState.window, nullptr);
        SDL_GL_DeleteContext(gState.context);
        gState.context = nullptr;
    }
    return false;
}

// What the context made got of what was asked; its debug output, driver libraries and swap
// interval set up.
void TakeContext(GLContextInfo& info) {
    KeepDriverLibrariesLoaded();
    int value = 0;
    info.depthBits = SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &value) == 0 ? value : 0;
    info.stencilBits = SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &value) == 0 ? value : 0;
    info.doubleBuffered = SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &value) == 0 && value != 0;
    // After SDL's queries: on a context of GL 3 or later SDL asks the frame buffer's stencil
    // attachment for its size, which the driver refuses with an error when there is no stencil
    // buffer (the window asks for none); SDL takes that error itself and answers 0.
    StartGLDebugOutput();
    using GetIntegerv = void (*)(unsigned, int*);
    auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    int aux = 0;
    if (getIntegerv)
        getIntegerv(kGLAuxBuffers, &aux);
    info.auxBuffers = aux;
    // Swaps wait for the display's refresh when it can; a frame is not drawn faster than shown.
    SDL_GL_SetSwapInterval(1);
}

} // namespace

int32 DisplayCount() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return 0;
    const int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 0;
}

bool GetDisplayBounds(int32 display, DisplayBounds& bounds) {
    SDL_Rect rect;
    if (display < 0 || display >= DisplayCount() || SDL_GetDisplayBounds(display, &rect) != 0)
        return false;
    bounds = {rect.x, rect.y, rect.w, rect.h};
    return true;
}

std::vector<DisplayMode> GetDisplayModes(int32 display) {
    std::vector<DisplayMode> modes;
    if (display < 0 || display >= DisplayCount())
        return modes;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0)
            modes.push_back({mode.w, mode.h, BitsOf(mode.format), mode.refresh_rate});
    }
    return modes;
}

bool GetDesktopMode(int32 display, DisplayMode& mode) {
    SDL_DisplayMode desktop;
    if (display < 0 || display >= DisplayCount() || SDL_GetDesktopDisplayMode(display, &desktop) != 0)
        return false;
    mode = {desktop.w, desktop.h, BitsOf(desktop.format), desktop.refresh_rate};
    // SDL's X11 driver has no format for an indexed screen (256 colours or fewer): the server says
    // its depth.
    if (mode.bitsPerPixel == 0)
        mode.bitsPerPixel = X11ScreenDepth();
    return true;
}

bool CreateMainWindow(const std::string& title, int32 display, int32 width, int32 height, bool fullScreen,
                      int32 refreshRate, std::string& error) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        error = "the display is not started";
        return false;
    }
    if (width <= 0 || height <= 0) {
        error = "the window would be empty";
        return false;
    }
    gState.title = title;
    gState.display = display >= 0 && display < DisplayCount() ? display : 0;
    gState.width = width;
    gState.height = height;
    gState.fullScreen = fullScreen;
    gState.refreshRate = refreshRate;
    gState.shown = false;
    gState.undoneWidth = gState.undoneHeight = 0;
    gState.followPending = false;
    gState.pictureTopShown = false;
    for (int32 colour : kColourBitsTried)
        if (MakeWindow(24, colour, error))
            return true;
    return false;
}

void DestroyMainWindow() {
    DestroyGLContext();
    if (gState.window) {
        SDL_DestroyWindow(gState.window);
        gState.window = nullptr;
    }
    gState.windowDepthBits = -1;
    gState.shown = false;
}

bool HasMainWindow() {
    return gState.window != nullptr;
}

void SetMainWindowSize(int32 width, int32 height) {
    if (!gState.window || width <= 0 || height <= 0)
        return;
    gState.width = width;
    gState.height = height;
    gState.undoneWidth = gState.undoneHeight = 0;
    gState.followPending = false;
    SDL_SetWindowSize(gState.window, width, height);
    int x = 0;
    int y = 0;
    WindowPlace(gState.display, width, height, x, y);
    SDL_SetWindowPosition(gState.window, x, y);
}

bool MoveMainWindowToDisplay(int32 display) {
    if (!gState.window || display < 0 || display >= DisplayCount())
        return false;
    gState.display = display;
    if (gState.fullScreen)
        SDL_SetWindowFullscreen(gState.window, 0);
    int x = 0;
    int y = 0;
    WindowPlace(display, gState.width, gState.height, x, y);
    SDL_SetWindowPosition(gState.window, x, y);
    if (gState.fullScreen && SDL_SetWindowFullscreen(gState.window, SDL_WINDOW_FULLSCREEN) != 0) {
        gState.fullScreen = false;
        return false;
    }
    return true;
}

bool GetMainWindowSize(int32& width, int32& height) {
    if (!gState.window)
        return false;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(gState.window, &w, &h);
    width = w;
    height = h;
    return true;
}

void NoteWindowSizeChanged(uint32 windowId, int32 width, int32 height) {
    if (!gState.window || gState.fullScreen || SDL_GetWindowID(gState.window) != windowId || width <= 0 ||
        height <= 0)
        return;
    if (width == gState.width && height == gState.height)
        return;
    if (width == gState.undoneWidth && height == gState.undoneHeight) {
        // Insisted on: the window keeps it, and the game may lay its picture out for it.
        gState.followWidth = width;
        gState.followHeight = height;
        gState.followPending = true;
        return;
    }
    gState.undoneWidth = width;
    gState.undoneHeight = height;
    KeepMainWindowPlace();
    SDL_SetWindowSize(gState.window, gState.width, gState.height);
}

bool TakeMainWindowSizeToFollow(uint32 windowId, int32& width, int32& height) {
    if (!gState.followPending || !gState.window || windowId == 0 || SDL_GetWindowID(gState.window) != windowId)
        return false;
    gState.followPending = false;
    width = gState.followWidth;
    height = gState.followHeight;
    return true;
}

uint32 MainWindowEventId() {
    return gState.window ? SDL_GetWindowID(gState.window) : 0;
}

void SetMainWindowPictureSize(int32 width, int32 height) {
    if (!gState.window || width <= 0 || height <= 0)
        return;
    // The window keeps the size it has; what it was given from outside and asked back stays known,
    // so that the same size given again is not asked back once more.
    gState.width = width;
    gState.height = height;
}

void SetMainWindowPictureTopShown(bool shown) {
    gState.pictureTopShown = shown;
}

bool GetMainWindowPicture(uint32 windowId, int32& top, int32& width, int32& height) {
    // Full screen too: its size is not asked back, and a window manager that sizes it to a desktop
    // changed under it leaves the mode's picture laid the same way in a window of another size.
    if (!gState.window || windowId == 0 || SDL_GetWindowID(gState.window) != windowId)
        return false;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(gState.window, &w, &h);
    top = gState.pictureTopShown && h < gState.height ? 0 : h - gState.height;
    width = gState.width;
    height = gState.height;
    return true;
}

bool GetMainWindowRect(DisplayBounds& rect) {
    if (!gState.window)
        return false;
    // SDL's record of the place misses a first move to the desktop's corner (see KeepMainWindowPlace);
    // the X server has the place the window stands at.
    if (!GetX11WindowPlace(gState.window, rect.x, rect.y))
        SDL_GetWindowPosition(gState.window, &rect.x, &rect.y);
    SDL_GetWindowSize(gState.window, &rect.width, &rect.height);
    return true;
}

void ShowMainWindow() {
    if (!gState.window)
        return;
    gState.shown = true;
    SDL_ShowWindow(gState.window);
}

bool IsMainWindowShown() {
    return gState.window && (SDL_GetWindowFlags(gState.window) & SDL_WINDOW_SHOWN) != 0;
}

bool WarpMouseInMainWindow(int32 x, int32 y) {
    if (!gState.window)
        return false;
    int32 top = 0, width = 0, height = 0;
    if (GetMainWindowPicture(SDL_GetWindowID(gState.window), top, width, height))
        y += top;
    SDL_WarpMouseInWindow(gState.window, x, y);
    return true;
}

std::string MainWindowTitle() {
    return gState.window ? SDL_GetWindowTitle(gState.window) : "";
}

bool CreateGLContext(int32 depthBits, GLContextInfo& info, std::string& error) {
    if (!gState.window) {
        error = "there is no window to draw into";
        return false;
    }
    DestroyGLContext();
    const DriverAllocations driverCaches;
    const int32 depths[] = {depthBits, 24, 16};
    std::string reason;
    // Full colour at any depth before fewer colour bits at the deepest.
    for (int32 colour : kColourBitsTried)
        for (int32 depth : depths) {
            // A try whose window could not be made left none behind: the next one makes its own.
            if ((depth != gState.windowDepthBits || colour != gState.windowColourBits || !gState.window) &&
                !MakeWindow(depth, colour, reason))
                continue;
            if (MakeContextOnWindow(reason)) {
                TakeContext(info);
                return true;
            }
        }
    error = reason.empty() ? "no OpenGL context could be made" : reason;
    return false;
}

void DestroyGLContext() {
    if (!gState.context)
        return;
    StopGLDebugOutput();
    SDL_GL_MakeCurrent(gState.window, nullptr);
    SDL_GL_DeleteContext(gState.context);
    gState.context = nullptr;
}

bool HasGLContext() {
    return gState.context != nullptr;
}

namespace {

// With VELDRANE_REPORT_FIRST_FRAME set, the first presented frame is reported on the standard error
// as "first-frame <steady clock, ns> <resident kB>", for the start-up benchmark.
void ReportFirstFrame() {
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    if (std::getenv("VELDRANE_REPORT_FIRST_FRAME") == nullptr)
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    long resident = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %ld", &resident) == 1)
                break;
        std::fclose(status);
    }
    std::fprintf(stderr, "first-frame %lld %ld\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                 resident);
    std::fflush(stderr);
}

} // namespace

void SwapGLBuffers() {
    if (gState.window && gState.context) {
        {
            const FrameWorkTimer timer("swap");
            SDL_GL_SwapWindow(gState.window);
        }
        NoteFrameSwap();
        ReportFirstFrame();
        CheckGLErrorsAfterFrame();
    }
}

void* GLProcAddress(const char* name) {
    const DriverAllocations driverCaches;
    return gState.context ? SDL_GL_GetProcAddress(name) : nullptr;
}

bool ProbeGLStrings(std::string& vendor, std::string& renderer, std::string& version) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const DriverAllocations driverCaches;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    if (!gState.context) {
        // Before the main window (the graphics driver describes the card first) its colour bits are
        // not known yet: a screen without a visual of full colour (16 bits a pixel) takes fewer.
        for (int32 colour : kColourBitsTried) {
            SetContextAttributes(24, gState.window ? gState.windowColourBits : colour);
            window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window || gState.window)
                break;
        }
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (window && !context) {
            SetContextRequest(false);
            context = SDL_GL_CreateContext(window);
        }
        if (!context) {
            if (window)
                SDL_DestroyWindow(window);
            return false;
        }
    }
    vendor = ContextString(kGLVendor);
    renderer = ContextString(kGLRenderer);
    version = ContextString(kGLVersion);
    if (context) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        if (gState.window && gState.windowDepthBits >= 0)
            SetContextAttributes(gState.windowDepthBits, gState.windowColourBits);
    }
    return !renderer.empty();
}

} // namespace platform
