// The game's one window and its OpenGL context: displays and their modes, the main window (in a
// window or full screen), an OpenGL 2.1 compatibility context on it, buffer swaps and the GL entry
// points. The 3D driver builds its display and device on these calls; nothing else makes windows.
//
// Without a display server the offscreen video driver (SDL_VIDEODRIVER=offscreen, Mesa's EGL) gives
// the same window and context without showing anything, which is what the drawing tests use.
// Every call runs on the main thread, after StartDisplay (platform/desktop/display.h).
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"

namespace platform {

struct DisplayMode {
    int32 width = 0;
    int32 height = 0;
    int32 bitsPerPixel = 0;
    int32 refreshRate = 0; // hertz; 0 when unknown
};

struct DisplayBounds {
    int32 x = 0;
    int32 y = 0;
    int32 width = 0;
    int32 height = 0;
};

// Displays the video driver knows (0 before StartDisplay or on failure).
int32 DisplayCount();
// The display's bounds on the desktop; false for a display that does not exist.
bool GetDisplayBounds(int32 display, DisplayBounds& bounds);
// The display's modes, in the video driver's order (largest first).
std::vector<DisplayMode> GetDisplayModes(int32 display);
// The display's current (desktop) mode; false when it cannot be read.
bool GetDesktopMode(int32 display, DisplayMode& mode);

// Creates the main window, hidden, centred on the display, `width` x `height` pixels, ready for an
// OpenGL context; full screen takes the display mode of that size (refresh rate `refreshRate`, 0 for
// any). Replaces an earlier main window. False with the reason in `error` when no window can be made.
bool CreateMainWindow(const std::string& title, int32 display, int32 width, int32 height, bool fullScreen,
                      int32 refreshRate, std::string& error);
// Destroys the main window (and the context on it); nothing without one.
void DestroyMainWindow();
bool HasMainWindow();
// Gives the main window another client size and centres it on its display again.
void SetMainWindowSize(int32 width, int32 height);
// The main window's client size in pixels; false without a window.
bool GetMainWindowSize(int32& width, int32& height);
// Told of each size SDL reports for a window (the frame loop calls it). The main window has a fixed
// size in a window, which the picture is drawn for and the mouse is placed by: a size given from
// outside (a window manager that does not keep to a fixed size, a program that resizes other
// windows) is asked back to the game's own. A window manager that gives the same outside size
// again after that keeps it, so that the two do not ask each other without end; that size is then
// the game's to follow (TakeMainWindowSizeToFollow). Full screen and other windows are left alone.
void NoteWindowSizeChanged(uint32 windowId, int32 width, int32 height);
// The size the main window `windowId` kept from outside since the last call, once: the input
// events hand it to the game as a resize, for it to lay its picture out for that size
// (SetMainWindowPictureSize). False when there is none.
bool TakeMainWindowSizeToFollow(uint32 windowId, int32& width, int32& height);
// The id SDL's events carry for the main window; 0 without one.
uint32 MainWindowEventId();
// The game now draws its picture `width` x `height` in the main window as the window stands (the
// window keeps its size): the picture is the game's own size from now on, which a size given from
// outside is asked back to, and the mouse is placed on it (GetMainWindowPicture).
void SetMainWindowPictureSize(int32 width, int32 height);
// Whether the game shows a picture taller than the main window from its top row down (it draws the
// picture aside and presents its top left part); else OpenGL lays the picture at the window's bottom
// left, and a window shorter than the picture shows its bottom rows. Off for a new window.
void SetMainWindowPictureTopShown(bool shown);
// The picture the game draws in window `windowId`: the picture has the game's own size and OpenGL
// lays it at the window's bottom left, so a main window kept at a size given from outside shows the
// whole picture below a strip, or, when the window is shorter, the picture's bottom rows (its top
// rows where the game shows them, SetMainWindowPictureTopShown). `top` is the window row of the
// picture's top row (negative when it is cut off); a point of the window lies `top` rows higher in
// the picture. In full screen the picture has the mode's size, which the window keeps unless a
// window manager sizes it to a desktop changed under it (another resolution, a monitor unplugged).
// False, with nothing set, for any window but the main window.
bool GetMainWindowPicture(uint32 windowId, int32& top, int32& width, int32& height);
// The window's position on the desktop (on X11 as the server has it: it asks the server) and its
// client size.
bool GetMainWindowRect(DisplayBounds& rect);
void ShowMainWindow();
bool IsMainWindowShown();
// Moves the main window to another display, centred there; a full-screen window leaves full screen,
// moves and takes full screen again on that display. False without a window, for a display that
// does not exist, or when full screen cannot be taken there (the window is then on the new display,
// in a window).
bool MoveMainWindowToDisplay(int32 display);
// Moves the mouse pointer to (x, y) of the picture in the main window; false without a window.
bool WarpMouseInMainWindow(int32 x, int32 y);
// The main window's title ("" without a window).
std::string MainWindowTitle();

// What the context got of what was asked.
struct GLContextInfo {
    int32 depthBits = 0;
    int32 stencilBits = 0;
    int32 auxBuffers = 0;
    bool doubleBuffered = false;
};

// Creates an OpenGL 2.1 compatibility context on the main window, double buffered, with a depth
// buffer of `depthBits` (24 and then 16 are tried when that is refused), and makes it current.
// Colour has 8 bits each of red, green and blue, or, on a screen with no such visual (16 bits a
// pixel), 5. A driver that refuses the request for a version is asked for a context of its own
// choice, which is taken when it is 2.1 or later with the compatibility profile. False with the
// reason in `error` (what the driver offers, where it made a context the game cannot use); a
// context made before is released first.
bool CreateGLContext(int32 depthBits, GLContextInfo& info, std::string& error);
// Releases the context; nothing without one.
void DestroyGLContext();
bool HasGLContext();
// Presents the back buffer of the main window.
void SwapGLBuffers();
// The address of a GL entry point of the current context, or null.
void* GLProcAddress(const char* name);
// The GL_VENDOR, GL_RENDERER and GL_VERSION texts: of the current context when there is one, else of a
// hidden one-pixel window's context made and released for the question. False when none can be made.
bool ProbeGLStrings(std::string& vendor, std::string& renderer, std::string& version);

} // namespace platform
