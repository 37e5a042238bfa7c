// The driver on the recording GL and the fake display: a driver with a mode open in a window of
// 1024 x 768, its calls recorded from there on, and the lost-device messages it posts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/gl_surface.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/mac_opengl.h"
#include "gdriver/recording_gl.h"
#include "os/preferences_store.h"

// The index of the driver's mode of that size, in a window or full screen; -1 when none.
inline int32 FindMode(cIKWGDriver& driver, uint32 width, uint32 height, bool fullScreen) {
    const uint32 count = driver.CountVideoModes();
    for (uint32 i = 0; i < count; ++i) {
        sGDMode mode;
        if (driver.GetVideoModeInfo(i, mode) && mode.width == width && mode.height == height &&
            (mode.fullScreen != 0) == fullScreen)
            return int32(i);
    }
    return -1;
}

// The description of a frame surface or copy of width x height in a layout without alpha of 32 or 24
// bits (red in the top byte of the three), with the kind's capability bits.
inline sDDSurfaceDesc RGBSurfaceDesc(uint32 width, uint32 height, uint32 bits, uint32 caps) {
    sDDSurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
    desc.width = width;
    desc.height = height;
    desc.pixelFormat.flags = kDDPFRGB;
    desc.pixelFormat.bitCount = bits;
    desc.pixelFormat.redMask = 0xff0000;
    desc.pixelFormat.greenMask = 0xff00;
    desc.pixelFormat.blueMask = 0xff;
    desc.caps = caps;
    return desc;
}

class RecordedDriver : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        platform::SetPreferencesFilePath(std::string(tmp ? tmp : "/tmp") + "/gdriver_prefs_" +
                                         std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         ".conf");
        platform::ResetPreferencesStore();
        SetScreenBackend(&screen);
        MacDisplay::Reset();
        RecordingGL::Get().Install();
        driver = nKGLDX7::KWCOM_CreatecKGLDriverDX7();
        driver->AddRef();
        impl()->SetMessagePoster([this](uint32 type) { messages.push_back(type); });
        driver->Init();
        const int32 mode = FindMode(*driver, 1024, 768, false);
        ASSERT_GE(mode, 0);
        ASSERT_TRUE(driver->SetVideoMode(mode, nullptr, false, true));
        ASSERT_EQ(driver->GetError(), kGDErrorNone);
        gl().Clear();
    }
    void TearDown() override {
        if (driver) {
            driver->Shutdown();
            driver->Release();
        }
        CDirectDraw7::SetCooperativeLevelProbe(nullptr);
        MacDisplay::Reset();
        SetScreenBackend(nullptr);
        platform::SetPreferencesFilePath("");
    }
    RecordingGL& gl() { return RecordingGL::Get(); }
    nKGLDX7::cGDriver* impl() { return static_cast<nKGLDX7::cGDriver*>(driver); }

    FakeScreen screen;
    cIKWGDriver* driver = nullptr;
    std::vector<uint32> messages;
};
