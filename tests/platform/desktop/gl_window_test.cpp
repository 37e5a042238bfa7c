// The main window and its OpenGL context on SDL's offscreen video driver (Mesa's EGL, no display
// server): a depth buffer the driver refuses falls back to 24 bits, then 16; a new window replaces
// the old one and its context; calls without a window or with sizes that make none fail; a size
// the window is given from outside is undone, once, and in a window kept at such a size the mouse
// is placed on the picture drawn at its bottom left, until the game follows the size.
#include "platform/desktop/gl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "at_scope_end.h"
#include "platform/desktop/display.h"
#include "platform/desktop/gl_debug_output.h"
#include "platform/desktop/main_sdl_window.h"
#include "platform/input/input_events.h"
#include "platform/loop/events_waiting.h"
#include "platform/loop/frame_loop.h"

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

// A main window of 320 x 240, shown, with the events of its showing handed on; null when none.
SDL_Window* ShownMainWindow() {
    std::string error;
    if (!platform::CreateMainWindow("Veldrane 4", 0, 320, 240, false, 0, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    platform::ShowMainWindow();
    RunEventsWaiting();
    return MainSdlWindow();
}

std::pair<int32, int32> MainWindowSize() {
    int32 width = 0, height = 0;
    platform::GetMainWindowSize(width, height);
    return {width, height};
}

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

TEST_F(GLWindowTest, CallsWithoutAWindowOrWithBadSizesFailAndChangeNothing) {
    std::string error;
    platform::GLContextInfo info;
    EXPECT_FALSE(platform::CreateGLContext(24, info, error));
    EXPECT_EQ(error, "there is no window to draw into");
    EXPECT_FALSE(platform::MoveMainWindowToDisplay(0));
    EXPECT_FALSE(platform::WarpMouseInMainWindow(1, 1));
    platform::DisplayBounds rect;
    EXPECT_FALSE(platform::GetMainWindowRect(rect));
    EXPECT_EQ(platform::MainWindowTitle(), "");
    EXPECT_FALSE(platform::CreateMainWindow("Veldrane 4", 0, 0, 240, false, 0, error));
    EXPECT_EQ(error, "the window would be empty");

    ASSERT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, 320, 240, false, 0, error)) << error;
    platform::SetMainWindowSize(-5, 100);
    platform::SetMainWindowSize(400, 300);
    int32 width = 0;
    int32 height = 0;
    ASSERT_TRUE(platform::GetMainWindowSize(width, height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    EXPECT_FALSE(platform::MoveMainWindowToDisplay(platform::DisplayCount())) << "no such display";
    EXPECT_FALSE(platform::MoveMainWindowToDisplay(-1));
    EXPECT_TRUE(platform::MoveMainWindowToDisplay(0));
    EXPECT_TRUE(platform::GetMainWindowSize(width, height));
    EXPECT_EQ(width, 400) << "a move keeps the size";
}

// A new main window replaces the old one with its context; the next context is made on the new one.
TEST_F(GLWindowTest, ANewMainWindowReplacesTheOldOneAndItsContext) {
    std::string error;
    platform::GLContextInfo info;
    ASSERT_TRUE(platform::CreateMainWindow("first", 0, 320, 240, false, 0, error)) << error;
    ASSERT_TRUE(platform::CreateGLContext(24, info, error)) << error;
    ASSERT_TRUE(platform::CreateMainWindow("second", 0, 200, 100, false, 0, error)) << error;
    EXPECT_FALSE(platform::HasGLContext());
    EXPECT_EQ(platform::GLProcAddress("glGetString"), nullptr) << "no context, no entry points";
    EXPECT_EQ(platform::MainWindowTitle(), "second");
    ASSERT_TRUE(platform::CreateGLContext(24, info, error)) << error;
    EXPECT_NE(platform::GLProcAddress("glGetString"), nullptr);
    std::string vendor, renderer, version;
    EXPECT_TRUE(platform::ProbeGLStrings(vendor, renderer, version));
    EXPECT_FALSE(version.empty());
    platform::DestroyMainWindow();
    EXPECT_FALSE(platform::HasGLContext());
    EXPECT_FALSE(platform::HasMainWindow());
}

// With VELDRANE_GL_DEBUG the context is a debug one: an error the driver reports for a call is
// counted each time and printed once with its source and type, and an error glGetError still holds
// at the frame's end is reported after the swap. Without it nothing is installed: the same wrong
// call is neither printed nor counted.
TEST_F(GLWindowTest, TheDebugOutputReportsTheDriversErrorsOnlyWhenAskedFor) {
    const char* asked = std::getenv("VELDRANE_GL_DEBUG");
    const std::string before = asked ? asked : "";
    const AtScopeEnd giveBack([&] {
        if (before.empty())
            ::unsetenv("VELDRANE_GL_DEBUG");
        else
            ::setenv("VELDRANE_GL_DEBUG", before.c_str(), 1);
    });
    using Enable = void (*)(unsigned);
    using GetError = unsigned (*)();
    // Each message is printed once a process. The driver's names the capability, so that a run of the
    // test repeated in the same process meets a new one with one no earlier run used; the frame's
    // is the same text every time, printed by the first run only.
    static unsigned runs = 0;
    const bool firstRun = runs == 0;
    const unsigned kNoSuchCapability = 0x7FFF - runs++;
    for (const char* value : {"1", "0"}) {
        SCOPED_TRACE(value);
        ::setenv("VELDRANE_GL_DEBUG", value, 1);
        const bool on = value[0] == '1';
        std::string error;
        platform::GLContextInfo info;
        ASSERT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, 64, 64, false, 0, error)) << error;
        ASSERT_TRUE(platform::CreateGLContext(24, info, error)) << error;
        ASSERT_EQ(platform::GLDebugOutputActive(), on);
        auto enable = reinterpret_cast<Enable>(platform::GLProcAddress("glEnable"));
        auto getError = reinterpret_cast<GetError>(platform::GLProcAddress("glGetError"));
        ASSERT_TRUE(enable && getError);
        const int32 start = platform::GLDebugErrorCount();
        ::testing::internal::CaptureStderr();
        enable(kNoSuchCapability);
        enable(kNoSuchCapability);
        platform::SwapGLBuffers();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (on) {
            EXPECT_EQ(platform::GLDebugErrorCount() - start, 3) << "two calls and the error left after the frame";
            const size_t first = printed.find("gl-debug api error ");
            ASSERT_NE(first, std::string::npos) << printed;
            EXPECT_EQ(printed.find("gl-debug api error ", first + 1), std::string::npos) << "printed once: " << printed;
            if (firstRun)
                EXPECT_NE(printed.find("glGetError after a frame: 0x0500"), std::string::npos) << printed;
            else
                EXPECT_EQ(printed.find("glGetError after a frame"), std::string::npos) << "printed once: " << printed;
            EXPECT_EQ(getError(), 0u) << "the frame's check took the error";
        } else {
            EXPECT_EQ(platform::GLDebugErrorCount(), start);
            EXPECT_EQ(printed.find("gl-debug"), std::string::npos) << printed;
            EXPECT_EQ(getError(), 0x0500u) << "nobody took the error";
        }
        platform::DestroyMainWindow();
    }
}

// The window has a fixed size, which the game draws for and maps the mouse by. A window manager that
// does not keep to it (or a program that resizes other windows) gets the game's size asked back;
// one that insists on its size keeps it, without the two asking each other for ever. A size the
// game gives itself stays.
TEST_F(GLWindowTest, ASizeGivenFromOutsideIsAskedBackOnce) {
    SDL_Window* window = ShownMainWindow();
    ASSERT_NE(window, nullptr);

    SDL_SetWindowSize(window, 400, 300);
    RunEventsWaiting();
    EXPECT_EQ(MainWindowSize(), std::make_pair(320, 240)) << "the outside size is undone";

    SDL_SetWindowSize(window, 400, 300);
    RunEventsWaiting();
    SDL_SetWindowSize(window, 400, 300);
    RunEventsWaiting();
    EXPECT_EQ(MainWindowSize(), std::make_pair(400, 300)) << "a size insisted on is left";

    SDL_SetWindowSize(window, 500, 360);
    RunEventsWaiting();
    EXPECT_EQ(MainWindowSize(), std::make_pair(320, 240)) << "another outside size is undone again";

    platform::SetMainWindowSize(640, 480);
    RunEventsWaiting();
    EXPECT_EQ(MainWindowSize(), std::make_pair(640, 480)) << "the game's own size stays";
}

// A window kept at a size it was given shows the game's picture at its bottom left, as OpenGL lays
// it, or, shorter than the picture, from its top row down where the game shows it so: the mouse is
// placed on that picture, so that a click lands on what the player sees there, and a point where no
// picture shows (the strip above it, the side past it) is outside the display.
TEST_F(GLWindowTest, TheMouseInAWindowKeptAtAnOutsideSizeLandsOnThePicture) {
    struct Case {
        int32 windowWidth, windowHeight; // the size the window manager insists on
        bool topShown;                   // the game shows a taller picture from its top down
        int32 x, y;                      // a click in the window
        int32 pictureY;
        bool inDisplay;
    };
    const Case cases[] = {
        {400, 300, false, 10, 70, 10, true},   // 60 rows of strip above the 320 x 240 picture
        {400, 300, false, 10, 30, -30, false}, // in the strip
        {400, 300, false, 350, 100, 40, false}, // right of the picture
        {200, 150, false, 10, 10, 100, true},  // the picture's top 90 rows are cut off
        {200, 150, false, 199, 149, 239, true},
        {200, 150, true, 10, 10, 10, true},    // its bottom 90 rows are cut off
        {200, 150, true, 199, 149, 149, true},
        {400, 300, true, 10, 70, 10, true},    // a taller window shows it as GL lays it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight) + " at " +
                     std::to_string(c.x) + "," + std::to_string(c.y) + (c.topShown ? ", top shown" : ""));
        SDL_Window* window = ShownMainWindow();
        ASSERT_NE(window, nullptr);
        platform::SetMainWindowPictureTopShown(c.topShown);
        for (int time = 0; time < 3; ++time) { // asked back once, then kept
            SDL_SetWindowSize(window, c.windowWidth, c.windowHeight);
            RunEventsWaiting();
        }
        ASSERT_EQ(MainWindowSize(), std::make_pair(c.windowWidth, c.windowHeight));

        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = c.x;
        e.button.y = c.y;
        platform::InputEvent in = platform::TranslateEvent(e);
        EXPECT_EQ(in.x, c.x);
        EXPECT_EQ(in.y, c.pictureY);
        EXPECT_EQ(in.inDisplay, c.inDisplay);

        e = SDL_Event{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window);
        e.motion.x = c.x;
        e.motion.y = c.y;
        in = platform::TranslateEvent(e);
        EXPECT_EQ(in.y, c.pictureY) << "a move";

        // At its own size again the window's points are the picture's.
        platform::SetMainWindowSize(320, 240);
        RunEventsWaiting();
        in = platform::TranslateEvent(e);
        EXPECT_EQ(in.y, c.y) << "at the game's own size";
    }
}

// The size insisted on is handed to the game once, as a resize event; once the game draws its
// picture at that size the mouse is placed on the window as it is, and a size given from outside
// after that is asked back to the new one.
TEST_F(GLWindowTest, ASizeInsistedOnIsHandedToTheGameOnceAndThePictureFollowsIt) {
    std::string error;
    ASSERT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, 320, 240, false, 0, error)) << error;
    platform::ShowMainWindow();
    SDL_Window* window = MainSdlWindow();
    ASSERT_NE(window, nullptr);
    RunEventsWaiting();
    std::vector<std::pair<int32, int32>> resizes;
    platform::SetInputEventHandler([&resizes](const platform::InputEvent& e) {
        if (e.kind == platform::InputKind::kResized)
            resizes.emplace_back(e.x, e.y);
    });
    const AtScopeEnd undoInputEventHandler([] { platform::SetInputEventHandler(nullptr); });
    for (int time = 0; time < 3; ++time) {
        SDL_SetWindowSize(window, 400, 300);
        RunEventsWaiting();
    }
    EXPECT_EQ(resizes, (std::vector<std::pair<int32, int32>>{{400, 300}})) << "asked back first, then handed on";

    platform::SetMainWindowPictureSize(400, 300);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = 10;
    e.motion.y = 290;
    platform::InputEvent in = platform::TranslateEvent(e);
    EXPECT_EQ(std::make_pair(in.y, in.inDisplay), std::make_pair(290, true)) << "the window is the picture";

    SDL_SetWindowSize(window, 500, 360);
    RunEventsWaiting();
    EXPECT_EQ(MainWindowSize(), std::make_pair(400, 300)) << "asked back to the size followed";
    EXPECT_EQ(resizes.size(), 1u);
}

namespace {

// A size insisted on while no handler takes the events (the window manager sizes the window as it
// appears, during the start-up's own waits, before the game's loop takes input) reaches the handler
// once it is installed; it was never handed on, and the picture kept the game's size until the next
// resize. A size the window no longer has is not handed on.
TEST_F(GLWindowTest, ASizeInsistedOnBeforeAnyHandlerReachesTheHandlerInstalledLater) {
    for (const bool stillThere : {true, false}) {
        SCOPED_TRACE(stillThere ? "kept" : "gone since");
        SDL_Window* window = ShownMainWindow();
        ASSERT_NE(window, nullptr);
        for (int time = 0; time < 3; ++time) {
            SDL_SetWindowSize(window, 400, 300);
            RunEventsWaiting();
        }
        ASSERT_EQ(MainWindowSize(), std::make_pair(400, 300));
        if (!stillThere)
            SDL_SetWindowSize(window, 320, 240); // not yet seen by the loop
        std::vector<std::pair<int32, int32>> resizes;
        platform::SetInputEventHandler([&resizes](const platform::InputEvent& e) {
            if (e.kind == platform::InputKind::kResized)
                resizes.emplace_back(e.x, e.y);
        });
        using Sizes = std::vector<std::pair<int32, int32>>;
        const Sizes expected = stillThere ? Sizes{{400, 300}} : Sizes{};
        EXPECT_EQ(resizes, expected);
        RunEventsWaiting();
        EXPECT_EQ(resizes.size(), stillThere ? 1u : 0u) << "handed on once";
        platform::SetInputEventHandler(nullptr);
    }
}

} // namespace
