#include "platform/system/exit_on_termination.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gCaught = 0;
void Catch(int signal) {
    gCaught = signal;
}

// Runs `body` in a child process and gives its wait status.
template <typename Body> int InChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(99);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(ExitOnTermination, ATerminationRequestEndsTheProcessWithTheCodeGiven) {
    for (const int signal : {SIGTERM, SIGINT}) {
        const int status = InChild([signal] {
            ::signal(signal, &Catch);
            platform::ScopedExitOnTermination exitOnTermination(3);
            ::raise(signal);
        });
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << ", status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 3) << "signal " << signal;
    }
}

TEST(ExitOnTermination, TheHandlersInForceBeforeComeBackAfter) {
    const int status = InChild([] {
        ::signal(SIGTERM, &Catch);
        ::signal(SIGINT, SIG_IGN);
        { platform::ScopedExitOnTermination exitOnTermination(3); }
        ::raise(SIGINT);
        ::raise(SIGTERM);
        ::_exit(gCaught == SIGTERM ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A box shown from a process of its own (as SDL shows them) goes with the program, where it stayed
// on the screen; so does every other process the program started, however long their list. The
// test process takes the orphans in, to see how they ended.
TEST(ExitOnTermination, TheProcessesTheProgramStartedGoWithIt) {
    constexpr int kBoxes = 40; // their numbers fill several pieces of the list as it is read
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int status = InChild([&pipeEnds] {
        platform::ScopedExitOnTermination exitOnTermination(4);
        for (int i = 0; i < kBoxes; ++i) {
            const pid_t box = ::fork();
            if (box == 0) {
                ::signal(SIGTERM, SIG_IGN); // a box that lets a termination request wait
                for (;;)
                    ::pause();
            }
            [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &box, sizeof box);
        }
        ::raise(SIGTERM);
    });
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ::close(pipeEnds[1]);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 4);
    int ended = 0;
    pid_t box = 0;
    while (::read(pipeEnds[0], &box, sizeof box) == ssize_t(sizeof box)) {
        int boxStatus = 0;
        ASSERT_EQ(::waitpid(box, &boxStatus, 0), box);
        EXPECT_TRUE(WIFSIGNALED(boxStatus) && WTERMSIG(boxStatus) == SIGKILL) << boxStatus;
        ++ended;
    }
    ::close(pipeEnds[0]);
    EXPECT_EQ(ended, kBoxes);
}

} // namespace
