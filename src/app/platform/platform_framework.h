// The framework of the running game: cKWFramework with the platform run loop. Its Run takes platform
// events one at a time through the frame loop, hands each to the game's input handler, and calls the
// framework's idle entry once per pass (none while the system is locked), whose tick draws the frame
// through the graphic system, until the framework is asked to quit.
#pragma once

#include <functional>

#include "framework/core/kw_framework.h"

class cVX9PlatformFramework : public cKWFramework {
public:
    cVX9PlatformFramework();

    // Carries out a quit of the platform (window close, SIGTERM); true when the quit goes ahead,
    // false when it was cancelled. The default asks the framework to quit with code 0; the
    // application replaces it with its own quit request.
    void SetQuitRequest(std::function<bool()> requestQuit);

    void Run() override;

private:
    std::function<bool()> mRequestQuit;
};
