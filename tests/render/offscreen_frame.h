// The other end of StartOffscreenDrawing for the renderer's and the terrain view's drawing tests:
// the frame read back as a picture with its top row first (GL reads the bottom row first), and the
// driver, the display and the test's preferences file let go again in the tear-down.
#pragma once

#include <algorithm>
#include <vector>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/png_file.h"
#include "platform/desktop/display.h"
#include "platform/system/preferences_store.h"

namespace rendertest {

// The lower left `width` x `height` pixels of the frame, rows top first.
inline RGBAImage ReadBackFrame(uint32 width, uint32 height) {
    RGBAImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    std::vector<uint8> rows(image.pixels.size());
    GL().ReadPixels(0, 0, int32(width), int32(height), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (uint32 y = 0; y < height; ++y)
        std::copy_n(rows.data() + size_t(height - 1 - y) * width * 4, size_t(width) * 4,
                    image.pixels.data() + size_t(y) * width * 4);
    return image;
}

// Shuts the driver down and releases it (when there is one), then resets the display state and
// stops the display that StartOffscreenDrawing started.
inline void StopOffscreenDrawing(cIKWGDriver* driver) {
    if (driver) {
        driver->Shutdown();
        driver->Release();
    }
    MacDisplay::Reset();
    platform::SetPreferencesFilePath("");
    platform::StopDisplay();
}

} // namespace rendertest
