// A GL that records: every entry point of the driver's GL table writes its name and arguments into
// a list the tests read, and the few getters answer from a small state. With FakeScreen (a display
// backend that makes no window and hands out these functions) the whole driver runs without a display.
#pragma once

#include <string>
#include <vector>

#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/screen_backend.h"

struct GLCall {
    std::string name;        // without the "gl" prefix
    std::vector<double> args; // numbers as given; pointers as 0
    std::vector<float> floats; // the values behind float pointers (matrices, colours)

    double Arg(size_t i) const { return i < args.size() ? args[i] : -1.0; }
};

class RecordingGL {
public:
    static RecordingGL& Get();
    // Installs the recording table as the driver's GL and starts a fresh recording: no calls, and
    // the strings, viewport and names of a new one.
    void Install();
    void Clear() { calls.clear(); }
    size_t Count(const std::string& name) const;
    // The calls with that name, in order.
    std::vector<GLCall> Named(const std::string& name) const;
    // Calls of `name` whose first argument is `first`.
    size_t CountWith(const std::string& name, double first) const;
    // The index of the first call named so at or after `from`; npos when none.
    size_t Find(const std::string& name, size_t from = 0) const;

    std::vector<GLCall> calls;
    // Every call since Install, whatever Clear dropped (only the calls made through the generic
    // recorder: the texture environment, enables, parameters and matrices among them).
    std::vector<GLCall> history;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint maxTextureSize = 0; // what GL_MAX_TEXTURE_SIZE answers
    GLuint nextName = 1;
    std::string vendor = "Recording";
    std::string renderer = "Recording GL";
    std::string version = "2.1 Recording 1.2.3";
    std::string extensions = "GL_ARB_window_pos GL_SGIS_texture_lod";
};

// The lookup FakeScreen hands out: "glEnable" and so on to the recording functions.
void* RecordingGLLookup(const char* name);

// A display of one screen with a few modes (and more screens when a test adds them); windows and
// contexts exist only as flags.
class FakeScreen final : public cIScreenBackend {
public:
    struct Display {
        platform::DisplayBounds bounds;
        std::vector<platform::DisplayMode> modes;
    };
    int32 DisplayCount() override { return 1 + int32(moreDisplays.size()); }
    bool GetDisplayBounds(int32 display, platform::DisplayBounds& bounds) override;
    std::vector<platform::DisplayMode> GetDisplayModes(int32 display) override;
    bool GetDesktopMode(int32 display, platform::DisplayMode& mode) override;
    bool CreateMainWindow(const std::string& title, int32 display, int32 width, int32 height, bool fullScreen,
                          int32 refreshRate, std::string& error) override;
    void DestroyMainWindow() override;
    bool HasMainWindow() override { return window; }
    void SetMainWindowSize(int32 w, int32 h) override;
    bool GetMainWindowRect(platform::DisplayBounds& rect) override;
    void ShowMainWindow() override { shown = window; }
    bool IsMainWindowShown() override { return shown; }
    bool MoveMainWindowToDisplay(int32 display) override {
        if (!window || refuseMoves || display < 0 || display >= DisplayCount())
            return false;
        windowDisplay = display;
        return true;
    }
    bool CreateGLContext(int32 depthBits, platform::GLContextInfo& info, std::string& error) override;
    void DestroyGLContext() override { context = false; }
    void SwapGLBuffers() override { ++swaps; }
    void* GLProcAddress(const char* name) override { return context ? RecordingGLLookup(name) : nullptr; }
    bool ProbeGLStrings(std::string& vendor, std::string& renderer, std::string& version) override;
    void SetMainWindowPictureSize(int32 w, int32 h) override {
        pictureWidth = w;
        pictureHeight = h;
    }

    std::vector<platform::DisplayMode> modes = {{1024, 768, 32, 60}, {800, 600, 32, 60}, {640, 480, 32, 60}};
    platform::DisplayMode desktop = {1024, 768, 32, 60}; // display 0's
    std::vector<Display> moreDisplays; // displays 1, 2 ...
    int32 windowDisplay = -1;          // the display the main window was made on
    bool window = false;
    bool shown = false;
    bool context = false;
    bool refuseWindows = false;
    bool refuseFullScreen = false; // windows only: the display will not switch its mode
    bool refuseMoves = false;
    int32 width = 0;
    int32 refreshRate = -1; // of the last window asked for
    int32 height = 0;
    std::string title;
    int32 swaps = 0;
    int32 pictureWidth = 0; // the picture size the platform was last told of (0: none)
    int32 pictureHeight = 0;
};
