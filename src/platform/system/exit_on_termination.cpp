#include "platform/system/exit_on_termination.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {

volatile std::sig_atomic_t gExitCode = 0;
// "/proc/self/task/<thread>/children" of the thread that set the handlers up.
char gChildrenList[64];

// Ends the processes this thread started. SDL shows its boxes from a process of its own, which
// would stay on the screen when the program went without it.
void EndChildren() {
    const int fd = ::open(gChildrenList, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Read in pieces: a number cut at a piece's end goes on in the next, and only a whole number
    // (one that a separator or the end of the list closes) is taken for a process.
    char text[128];
    pid_t child = 0;
    ssize_t n = 0;
    for (;;) {
        n = ::read(fd, text, sizeof text);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (text[i] >= '0' && text[i] <= '9') {
                child = child * 10 + (text[i] - '0');
            } else {
                if (child > 0)
                    ::kill(child, SIGKILL);
                child = 0;
            }
        }
    }
    ::close(fd);
    if (n == 0 && child > 0) // the list read to its end: its last number is whole
        ::kill(child, SIGKILL);
}

void ExitNow(int) {
    // Only calls that are safe in a signal handler.
    EndChildren();
    static const char kLine[] = "Veldrane 4 was asked to quit; it ends now.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    ::_exit(gExitCode);
}

} // namespace

ScopedExitOnTermination::ScopedExitOnTermination(int code) {
    gExitCode = code;
    std::snprintf(gChildrenList, sizeof gChildrenList, "/proc/self/task/%ld/children",
                  static_cast<long>(::syscall(SYS_gettid)));
    struct sigaction exitNow {};
    exitNow.sa_handler = &ExitNow;
    sigemptyset(&exitNow.sa_mask);
    ::sigaction(SIGTERM, &exitNow, &mTermination);
    ::sigaction(SIGINT, &exitNow, &mInterrupt);
}

ScopedExitOnTermination::~ScopedExitOnTermination() {
    ::sigaction(SIGTERM, &mTermination, nullptr);
    ::sigaction(SIGINT, &mInterrupt, nullptr);
}

} // namespace platform
