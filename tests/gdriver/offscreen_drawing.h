// The start every drawing test makes: SDL's offscreen video driver on Mesa's EGL (no display server),
// the test program's own platform preferences file in the test scratch folder (so that the
// player's stay untouched), and the driver layer's display and screen state reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/screen_backend.h"
#include "platform/desktop/display.h"
#include "platform/system/preferences_store.h"

inline ::testing::AssertionResult StartOffscreenDrawing(const char* preferencesFileName) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string reason;
    if (!platform::StartDisplay(reason))
        return ::testing::AssertionFailure() << "SDL's offscreen video driver (Mesa EGL): " << reason;
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    platform::SetPreferencesFilePath(std::string(tmp ? tmp : "/tmp") + "/" + preferencesFileName);
    platform::ResetPreferencesStore();
    SetScreenBackend(nullptr);
    MacDisplay::Reset();
    return ::testing::AssertionSuccess();
}
