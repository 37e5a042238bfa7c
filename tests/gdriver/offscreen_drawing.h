// The start every drawing test makes: SDL's offscreen video driver on Mesa's EGL (no display server),
// the test program's own platform preferences file in the test scratch folder (so that the
// player's stay untouched), and the driver layer's display and screen state reset; the GL driver
// opened in a windowed mode of a chosen size; the pixels drawn read back as a picture; and the
// stop that undoes the start.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/screen_backend.h"
#include "gdriver/png_file.h"
#include "gl_errors_checked.h"
#include "os/preferences_store.h"
#include "platform/desktop/display.h"

// The test program's own choice of SDL video driver (none: unset) while a drawing test runs, which
// StopOffscreenDrawing gives back: left at "offscreen", it reached every test after the first drawing
// one, and a test that needed it passed only when a drawing test had run before.
inline std::optional<std::optional<std::string>>& VideoDriverBeforeOffscreenDrawing() {
    static std::optional<std::optional<std::string>> saved;
    return saved;
}

// The driver's error reports while a drawing test draws fail it (gl_errors_checked.h).
inline GLErrorsChecked& OffscreenDrawingErrors() {
    static GLErrorsChecked checked;
    return checked;
}

inline ::testing::AssertionResult StartOffscreenDrawing(const char* preferencesFileName) {
    OffscreenDrawingErrors().Begin();
    if (!VideoDriverBeforeOffscreenDrawing()) {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        VideoDriverBeforeOffscreenDrawing() = driver ? std::optional<std::string>(driver) : std::nullopt;
    }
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

// Undoes StartOffscreenDrawing, after shutting down and releasing the driver when one is given.
inline void StopOffscreenDrawing(cIKWGDriver* driver = nullptr) {
    if (driver) {
        driver->Shutdown();
        driver->Release();
    }
    MacDisplay::Reset();
    platform::SetPreferencesFilePath("");
    platform::StopDisplay();
    OffscreenDrawingErrors().End();
    if (auto& saved = VideoDriverBeforeOffscreenDrawing()) {
        if (*saved)
            ::setenv("SDL_VIDEODRIVER", (*saved)->c_str(), 1);
        else
            ::unsetenv("SDL_VIDEODRIVER");
        saved.reset();
    }
}

// A new GL driver (one reference for the caller), started and set to the windowed mode of the given
// size. On failure `driver` may still hold the driver, for the caller's tear-down to release.
inline ::testing::AssertionResult OpenWindowedDriver(uint32 width, uint32 height, cIKWGDriver*& driver) {
    driver = nKGLDX7::KWCOM_CreatecKGLDriverDX7();
    driver->AddRef();
    driver->Init();
    int32 mode = -1;
    for (uint32 i = 0; i < driver->CountVideoModes() && mode < 0; ++i) {
        sGDMode m;
        if (driver->GetVideoModeInfo(i, m) && m.width == width && m.height == height && !m.fullScreen)
            mode = int32(i);
    }
    if (mode < 0)
        return ::testing::AssertionFailure() << "no windowed mode of " << width << " x " << height;
    if (!driver->SetVideoMode(mode, nullptr, false, true))
        return ::testing::AssertionFailure() << "setting the mode: " << MacDisplay::LastError();
    return ::testing::AssertionSuccess();
}

// The width x height pixels drawn whose lower-left corner is (left, bottom) in GL's window
// coordinates (up from the bottom of the window), as a picture with rows top first.
inline RGBAImage ReadDrawnPixels(int32 left, int32 bottom, uint32 width, uint32 height) {
    RGBAImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    std::vector<uint8> rows(image.pixels.size());
    GL().ReadPixels(left, bottom, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (uint32 y = 0; y < height; ++y)
        std::copy_n(rows.data() + size_t(height - 1 - y) * width * 4, width * 4,
                    image.pixels.data() + size_t(y) * width * 4);
    return image;
}
