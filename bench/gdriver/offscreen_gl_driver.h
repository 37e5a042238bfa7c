// The 3D driver on Mesa through SDL's offscreen video driver, in an 800-pixel-wide window mode, as
// the drawing benchmarks need it. Each run keeps its preferences in its own folder, removed when it
// ends, so that runs of different benchmarks never share a stored display choice.
#pragma once

#include <cstdlib>
#include <string>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/mac_display.h"
#include "os/preferences_store.h"
#include "platform/desktop/display.h"
#include "scratch_folder.h"

namespace benchgl {

// The driver, holding one reference for the caller, or null when there is no display. `error` says
// why the driver cannot be used (no display, or no window mode); it stays empty on success.
inline cIKWGDriver* StartOffscreenDriver(std::string& error) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string reason;
    if (!platform::StartDisplay(reason)) {
        error = "no offscreen display: " + reason;
        return nullptr;
    }
    platform::SetPreferencesFilePath(benchscratch::PathOf("platform.conf"));
    cIKWGDriver* driver = nKGLDX7::KWCOM_CreatecKGLDriverDX7();
    driver->AddRef();
    driver->Init();
    int32 mode = -1;
    for (uint32 i = 0; i < driver->CountVideoModes() && mode < 0; ++i) {
        sGDMode m;
        if (driver->GetVideoModeInfo(i, m) && m.width == 800 && m.fullScreen == 0)
            mode = int32(i);
    }
    if (mode < 0 || !driver->SetVideoMode(mode, nullptr, false, true))
        error = "no video mode: " + MacDisplay::LastError();
    return driver;
}

} // namespace benchgl
