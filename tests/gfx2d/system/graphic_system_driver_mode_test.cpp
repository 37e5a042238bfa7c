// The graphic system over the real 3D driver, on the recording GL and the fake display: what it
// says of the screen (window or full screen, the canvas area) is the mode the driver opened, also
// when the display refused the one asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/recording_gl.h"
#include "gfx2d/system/graphic_services_fixture.h"
#include "os/preferences_store.h"

namespace {

using namespace gfx2dtest;

class GraphicSystemOnTheDriver : public GraphicServicesTest {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        platform::SetPreferencesFilePath(std::string(tmp ? tmp : "/tmp") + "/gfx2d_driver_mode_prefs_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                         ".conf");
        platform::ResetPreferencesStore();
        SetScreenBackend(&screen);
        MacDisplay::Reset();
        RecordingGL::Get().Install();
        cKWGraphicSystem::ResetPreInitSettings();
        AddGraphicServices();
        driver = nKGLDX7::KWCOM_CreatecKGLDriverDX7();
        driver->AddRef();
    }
    void TearDown() override {
        ShutdownGraphicServices();
        cKWGraphicSystem::ResetPreInitSettings();
        driver->Shutdown();
        driver->Release();
        MacDisplay::Reset();
        SetScreenBackend(nullptr);
        platform::SetPreferencesFilePath("");
    }

    // Starts the graphic system on the driver at that size, full screen or in a window, then the
    // canvas, which opens the mode.
    void Start(uint32 width, uint32 height, bool windowed) {
        gs->SetGDriver(driver);
        gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{width, height, 32, {}});
        gs->PreInitSetWindowedMode(windowed);
        ASSERT_TRUE(gs->Init());
        ASSERT_TRUE(canvas->Init());
    }
    sGDMode Current() {
        sGDMode mode;
        EXPECT_TRUE(driver->GetVideoModeInfo(mode));
        return mode;
    }

    FakeScreen screen;
    cIKWGDriver* driver = nullptr;
};

} // namespace

// The display will not switch to 800 x 600: the driver runs in a window of that size, and so does
// everything that asks the graphic system, also after the driver is taken out and put back (the
// canvas then opens the window straight away).
TEST_F(GraphicSystemOnTheDriver, AFullScreenTheDisplayRefusesIsAWindowToEveryoneWhoAsks) {
    screen.refuseFullScreen = true;
    Start(800, 600, false);
    ASSERT_EQ(Current().fullScreen, 0) << "the driver fell back to a window";
    EXPECT_FALSE(gs->IsFullScreenMode());
    EXPECT_TRUE(screen.window);
    EXPECT_EQ(screen.width, 800);
    EXPECT_EQ(gs->CanvasRect(), cJNRect(0, 0, 800, 600));

    gs->SetGDriver(nullptr);
    gs->SetGDriver(driver);
    EXPECT_TRUE(canvas->IsInitialized());
    EXPECT_EQ(Current().fullScreen, 0);
    EXPECT_EQ(Current().width, 800u);
    EXPECT_FALSE(gs->IsFullScreenMode());
}

// A display that switches keeps the full screen asked for, also through a restore of the canvas.
TEST_F(GraphicSystemOnTheDriver, AFullScreenTheDisplayTakesStaysFullScreen) {
    Start(800, 600, false);
    ASSERT_NE(Current().fullScreen, 0);
    EXPECT_TRUE(gs->IsFullScreenMode());
    gs->SetGDriver(nullptr);
    gs->SetGDriver(driver);
    EXPECT_NE(Current().fullScreen, 0);
    EXPECT_TRUE(gs->IsFullScreenMode());
}

// A switch to a mode of the driver opens that mode; a full screen the display refuses there is a
// window of its size too.
TEST_F(GraphicSystemOnTheDriver, ASwitchOpensTheNamedModeOrTheWindowOfItsSize) {
    Start(800, 600, true);
    const auto index = [this](uint32 width, uint32 height, bool fullScreen) {
        for (uint32 i = 0; i < driver->CountVideoModes(); ++i) {
            sGDMode mode;
            if (driver->GetVideoModeInfo(i, mode) && mode.width == width && mode.height == height &&
                (mode.fullScreen != 0) == fullScreen)
                return i;
        }
        ADD_FAILURE() << "no mode of " << width << " x " << height;
        return 0u;
    };
    ASSERT_TRUE(gs->SwitchToMode(0, index(800, 600, true)));
    EXPECT_EQ(Current().index, int32(index(800, 600, true)));
    EXPECT_TRUE(gs->IsFullScreenMode());
    EXPECT_EQ(gs->CanvasRect(), cJNRect(0, 0, 800, 600));

    screen.refuseFullScreen = true;
    ASSERT_TRUE(gs->SwitchToMode(0, index(1024, 768, true)));
    EXPECT_EQ(Current().index, int32(index(1024, 768, false)));
    EXPECT_FALSE(gs->IsFullScreenMode());
    EXPECT_EQ(gs->CanvasRect(), cJNRect(0, 0, 1024, 768));
    EXPECT_EQ(screen.width, 1024);
}
