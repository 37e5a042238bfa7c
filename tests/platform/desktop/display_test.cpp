// Starting the display (a video driver that cannot start is reported with SDL's reason; a hang-up
// asks the game to quit as SIGTERM does, unless the game was started to ignore it), and the event
// queue as long main-thread work sees it: a quit waiting there (a window close, SIGINT or SIGTERM) is
// seen and left for the frame loop; flushing drops everything else but keeps the quit.
#include "platform/desktop/display.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "os/test_env.h"
#include "platform/desktop/gl_window.h"

namespace {

class DisplayEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    static void PushKey() {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_A;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
    }
};

TEST_F(DisplayEvents, ATerminationSignalIsAQuitThatStaysQueued) {
    struct sigaction current {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
    ASSERT_NE(current.sa_handler, SIG_DFL) << "the event queue catches SIGTERM";

    PushKey();
    EXPECT_FALSE(platform::QuitRequestPending());
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(platform::QuitRequestPending());
    EXPECT_TRUE(platform::QuitRequestPending()) << "looking leaves the quit queued";
    EXPECT_TRUE(SDL_HasEvent(SDL_KEYDOWN)) << "and the other events";

    EXPECT_TRUE(platform::FlushPendingEvents());
    EXPECT_FALSE(SDL_HasEvent(SDL_KEYDOWN));
    EXPECT_TRUE(SDL_HasEvent(SDL_QUIT));

    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    PushKey();
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&user), 1);
    EXPECT_TRUE(platform::FlushInputEvents());
    EXPECT_FALSE(SDL_HasEvent(SDL_KEYDOWN)) << "input is dropped";
    EXPECT_TRUE(SDL_HasEvent(SDL_USEREVENT)) << "posted messages are not";
    EXPECT_FALSE(platform::FlushPendingEvents()) << "no quit waiting";
}

TEST(Display, AVideoDriverThatCannotStartIsReportedWithTheReason) {
    const bool wasRunning = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    platform::StopDisplay();
    {
        ScopedEnvironment env;
        env.Set("SDL_VIDEODRIVER", "no-such-driver");
        std::string reason;
        EXPECT_FALSE(platform::StartDisplay(reason));
        EXPECT_NE(reason.find("no-such-driver"), std::string::npos) << reason;
        EXPECT_EQ(platform::DisplayDriverName(), "");
        EXPECT_EQ(platform::DisplayCount(), 0);
        platform::DisplayBounds bounds;
        EXPECT_FALSE(platform::GetDisplayBounds(0, bounds));
        EXPECT_TRUE(platform::GetDisplayModes(0).empty());
    }
    std::string reason;
    ASSERT_TRUE(platform::StartDisplay(reason)) << reason;
    EXPECT_TRUE(platform::StartDisplay(reason)) << "a second start finds it running";
    EXPECT_EQ(platform::DisplayDriverName(), "dummy");
    if (!wasRunning)
        platform::StopDisplay();
}

// Runs a start of the display in a child process with SIGHUP set to `atStart`, sends the child a
// hang-up and reports how the child ended: its exit code, 10 + the signal that ended it, or -1.
// The child exits 0 when a quit is waiting, 1 when none is, 2 when the display did not start.
int HangUpInChild(void (*atStart)(int)) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        platform::StopDisplay();
        ::signal(SIGHUP, atStart);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string reason;
        if (!platform::StartDisplay(reason))
            ::_exit(2);
        ::raise(SIGHUP);
        ::_exit(platform::QuitRequestPending() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    if (WIFSIGNALED(status))
        return 10 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DisplayStart, AHangUpIsAQuitRequestUnlessItWasIgnoredAtStart) {
    EXPECT_EQ(HangUpInChild(SIG_DFL), 0)
        << "a hang-up is a quit request, as SIGTERM is (10 + " << SIGHUP << ": it ended the process at once)";
    EXPECT_EQ(HangUpInChild(SIG_IGN), 1) << "a hang-up ignored at start (nohup) is still ignored";
}

} // namespace
