// The display the game's window opens on in the application's tests: SDL's offscreen video driver
// (Mesa without a display server), started for the life of the object and stopped afterwards, with
// the test program's own choice of video driver given back. The game cannot start without a window.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gdriver/gl/mac_display.h"
#include "gl_errors_checked.h"
#include "platform/desktop/display.h"

class OffscreenDisplay {
public:
    OffscreenDisplay() {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        mVideoDriver = driver ? driver : "";
        mErrors.Begin();
        platform::StopDisplay();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string reason;
        EXPECT_TRUE(platform::StartDisplay(reason)) << "SDL's offscreen video driver (Mesa EGL): " << reason;
    }
    ~OffscreenDisplay() {
        MacDisplay::Reset();
        platform::StopDisplay();
        mErrors.End();
        if (mVideoDriver.empty())
            ::unsetenv("SDL_VIDEODRIVER");
        else
            ::setenv("SDL_VIDEODRIVER", mVideoDriver.c_str(), 1);
    }
    OffscreenDisplay(const OffscreenDisplay&) = delete;
    OffscreenDisplay& operator=(const OffscreenDisplay&) = delete;

private:
    std::string mVideoDriver;
    GLErrorsChecked mErrors;
};
