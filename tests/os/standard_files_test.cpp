// The signals a write can raise at start-up: a write past the file-size limit fails with EFBIG, as
// on a full disk, instead of ending the game; a signal someone set before the game is left as set.
#include "os/standard_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "os/descriptor_calls.h"

namespace {

// Runs `body` in a child process and gives its wait status; the body's answer is the exit code.
template <typename Body> int StatusOfChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(StandardFiles, AWritePastTheFileSizeLimitFailsAndTheGameGoesOn) {
    std::string path = testing::TempDir() + "/veldrane_file_size_limit_XXXXXX";
    const int fd = ::mkstemp(path.data());
    ASSERT_GE(fd, 0);
    constexpr rlim_t kLimit = 4096;
    const int status = StatusOfChild([&] {
        ::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit = {kLimit, kLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        platform::CatchFileSizeLimit();
        const std::vector<char> data(2 * kLimit, 'x');
        size_t written = 0;
        if (platform::WriteAll(fd, data.data(), data.size(), &written))
            return 11; // the limit did not hold
        if (errno != EFBIG)
            return 12;
        return written == kLimit ? 0 : 13;
    });
    ::close(fd);
    ::unlink(path.c_str());
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

void SetBeforeTheGame(int) {}

TEST(StandardFiles, ASignalIgnoredOrCaughtBeforeStaysSo) {
    struct Case {
        int signal;
        void (*catchIt)();
    };
    for (const Case c :
         {Case{SIGXFSZ, &platform::CatchFileSizeLimit}, Case{SIGPIPE, &platform::CatchBrokenPipes}})
        for (void (*before)(int) : {SIG_IGN, &SetBeforeTheGame}) {
            const int status = StatusOfChild([&] {
                ::signal(c.signal, before);
                c.catchIt();
                struct sigaction now {};
                ::sigaction(c.signal, nullptr, &now);
                return now.sa_handler == before ? 0 : 1;
            });
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << c.signal;
        }
}

} // namespace
