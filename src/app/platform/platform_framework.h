// The framework of the running game: cKWFramework with the platform run loop. Its Run opens the
// game's screen when one is set (a failure ends the run with exit code 1), takes platform events one
// at a time through the frame loop, hands each to the game's input handler, and calls the framework's
// idle entry and the screen once per pass (none while the system is locked) until the framework is
// asked to quit.
#pragma once

#include <functional>

#include "framework/core/kw_framework.h"

class cVX9PlatformScreen;

class cVX9PlatformFramework : public cKWFramework {
public:
    cVX9PlatformFramework();

    // Carries out a quit of the platform (window close, SIGTERM). The default asks the framework
    // to quit with code 0; the application replaces it with its own quit request.
    void SetQuitRequest(std::function<void()> requestQuit);

    // The screen Run opens, draws and closes (not owned); none by default.
    void SetScreen(cVX9PlatformScreen* screen) { mScreen = screen; }

    void Run() override;

private:
    std::function<void()> mRequestQuit;
    cVX9PlatformScreen* mScreen = nullptr;
};
