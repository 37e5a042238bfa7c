// A test that draws through the 3D driver for real (Mesa's OpenGL through SDL's offscreen video
// driver) in the smallest window mode, which keeps the expected pictures small, and reads back what
// it drew.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"

namespace rendertest {

class OffscreenRendererTest : public ::testing::Test {
protected:
    // The driver's settings are written to `configuration` in the test's scratch folder.
    explicit OffscreenRendererTest(const char* configuration) : mConfiguration(configuration) {}

    void SetUp() override {
        ASSERT_TRUE(StartOffscreenDrawing(mConfiguration));
        driver = nKGLDX7::KWCOM_CreatecKGLDriverDX7();
        driver->AddRef();
        driver->Init();
        int32 chosen = -1;
        for (uint32 i = 0; i < driver->CountVideoModes(); ++i) {
            sGDMode mode;
            if (driver->GetVideoModeInfo(i, mode) && mode.fullScreen == 0 && mode.width >= 320 &&
                (chosen < 0 || mode.width < width)) {
                chosen = int32(i);
                width = mode.width;
                height = mode.height;
            }
        }
        ASSERT_GE(chosen, 0);
        mode = chosen;
        ASSERT_TRUE(driver->SetVideoMode(chosen, nullptr, false, true)) << MacDisplay::LastError();
    }
    void TearDown() override { StopOffscreenDrawing(driver); }

    // The whole drawn picture.
    RGBAImage ReadBack() const { return ReadDrawnPixels(0, 0, width, height); }

    // Writes both pictures to the scratch folder as <name>_got.png and <name>_want.png.
    static void Dump(const std::string& name, const RGBAImage& got, const RGBAImage& want) {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        const std::string base = std::string(tmp ? tmp : ".") + "/" + name;
        WritePNG(base + "_got.png", got);
        WritePNG(base + "_want.png", want);
    }

    cIKWGDriver* driver = nullptr;
    int32 mode = -1; // the driver's index of the mode set
    uint32 width = 0;
    uint32 height = 0;

private:
    const char* mConfiguration;
};

} // namespace rendertest
