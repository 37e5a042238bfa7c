// The display's start: a hang-up (the terminal the game was started from closing) asks the game to
// quit as SIGTERM does, so that the city is saved before it ends; one the game was started to ignore
// (nohup) stays ignored.
#include "platform/desktop/display.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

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
