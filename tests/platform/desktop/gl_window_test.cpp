// The main window and its OpenGL context on SDL's offscreen video driver (Mesa's EGL, no display
// server): a depth buffer the driver refuses falls back to 24 bits, then 16.
#include "platform/desktop/gl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/desktop/display.h"

namespace {

class GLWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        mVideoDriver = driver ? driver : "";
        platform::StopDisplay();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string reason;
        ASSERT_TRUE(platform::StartDisplay(reason)) << "SDL's offscreen video driver (Mesa EGL): " << reason;
    }
    void TearDown() override {
        platform::DestroyMainWindow();
        platform::StopDisplay();
        if (mVideoDriver.empty())
            ::unsetenv("SDL_VIDEODRIVER");
        else
            ::setenv("SDL_VIDEODRIVER", mVideoDriver.c_str(), 1);
    }

private:
    std::string mVideoDriver;
};

} // namespace

// A depth buffer the driver has none of (48 bits) costs the window made for it; the next depth
// tried, 24 bits, gets a window of its own again and the context has it, not the last try's 16.
TEST_F(GLWindowTest, ARefusedDepthBufferFallsBackTo24BitsFirst) {
    std::string error;
    ASSERT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, 320, 240, false, 0, error)) << error;
    for (int32 asked : {48, 32, 24}) {
        platform::GLContextInfo info;
        ASSERT_TRUE(platform::CreateGLContext(asked, info, error)) << asked << ": " << error;
        EXPECT_TRUE(platform::HasMainWindow());
        EXPECT_GE(info.depthBits, 24) << "asked for " << asked;
    }
    EXPECT_EQ(platform::MainWindowTitle(), "Veldrane 4");
}
