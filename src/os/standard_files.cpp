#include "os/standard_files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Handlers that do nothing, not SIG_IGN: an ignored signal would stay ignored in the programs
// started from here, whose own pipes and files rely on it.
void BrokenPipe(int) {}
void FileSizeLimitReached(int) {}

// Puts `handler` on `signal` when the signal is left at its default.
void CatchWhenDefault(int signal, void (*handler)(int)) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction caught {};
    caught.sa_handler = handler;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    ::sigaction(signal, &caught, nullptr);
}

} // namespace

bool OpenClosedStandardFiles() {
    bool ok = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one: the lower ones are open by now.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0)
                ::close(opened);
            ok = false;
        }
    }
    return ok;
}

void CatchBrokenPipes() {
    CatchWhenDefault(SIGPIPE, &BrokenPipe);
}

void CatchFileSizeLimit() {
    CatchWhenDefault(SIGXFSZ, &FileSizeLimitReached);
}

} // namespace platform
