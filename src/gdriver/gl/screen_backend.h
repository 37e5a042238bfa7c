// What the driver's display needs of the platform: the displays and their modes, the main window,
// its OpenGL context, buffer swaps and GL entry points. The platform layer (platform/desktop/
// gl_window.h) answers by default; the driver's unit tests install a backend that makes no window and
// hands out recording GL functions, so the whole driver runs without a display.
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"
#include "platform/desktop/gl_window.h"

class cIScreenBackend {
public:
    virtual ~cIScreenBackend() = default;

    virtual int32 DisplayCount() = 0;
    virtual bool GetDisplayBounds(int32 display, platform::DisplayBounds& bounds) = 0;
    virtual std::vector<platform::DisplayMode> GetDisplayModes(int32 display) = 0;
    virtual bool GetDesktopMode(int32 display, platform::DisplayMode& mode) = 0;

    virtual bool CreateMainWindow(const std::string& title, int32 display, int32 width, int32 height,
                                  bool fullScreen, int32 refreshRate, std::string& error) = 0;
    virtual void DestroyMainWindow() = 0;
    virtual bool HasMainWindow() = 0;
    virtual void SetMainWindowSize(int32 width, int32 height) = 0;
    virtual bool GetMainWindowRect(platform::DisplayBounds& rect) = 0;
    // The main window's client size alone (its place may cost a question to the display server).
    virtual bool GetMainWindowSize(int32& width, int32& height) {
        platform::DisplayBounds rect;
        if (!GetMainWindowRect(rect))
            return false;
        width = rect.width;
        height = rect.height;
        return true;
    }
    virtual void ShowMainWindow() = 0;
    virtual bool IsMainWindowShown() = 0;
    // Moves the main window to another display, centred there (full screen on it when it is full
    // screen). False without a window, for an unknown display, or when the platform cannot.
    virtual bool MoveMainWindowToDisplay(int32 /*display*/) { return false; }
    // The main window keeps the size it has, and the picture drawn in it is now `width` x `height`.
    virtual void SetMainWindowPictureSize(int32 /*width*/, int32 /*height*/) {}
    // A picture taller than the main window is shown from its top row down (or, false, GL's way).
    virtual void SetMainWindowPictureTopShown(bool /*shown*/) {}

    virtual bool CreateGLContext(int32 depthBits, platform::GLContextInfo& info, std::string& error) = 0;
    virtual void DestroyGLContext() = 0;
    virtual void SwapGLBuffers() = 0;
    virtual void* GLProcAddress(const char* name) = 0;
    // The vendor, renderer and version texts of the GL that the game's window gets: from the current
    // context when there is one, else from a short-lived hidden one. False when no context can be made.
    virtual bool ProbeGLStrings(std::string& vendor, std::string& renderer, std::string& version) = 0;
};

// The backend in use.
cIScreenBackend& ScreenBackend();
// Installs a backend (not owned; it must outlive its use); null goes back to the platform's.
void SetScreenBackend(cIScreenBackend* backend);
