#include "os/open_file.h"

#include <fcntl.h>

#include <cerrno>

namespace platform {
namespace {

int SystemFlags(uint32_t flags) {
    int out = O_CLOEXEC;
    out |= (flags & kOpenReadWrite) ? O_RDWR : (flags & kOpenWrite) ? O_WRONLY : O_RDONLY;
    if (flags & kOpenCreate)
        out |= O_CREAT;
    if (flags & kOpenExclusive)
        out |= O_EXCL;
    if (flags & kOpenTruncate)
        out |= O_TRUNC;
    if (flags & kOpenAppend)
        out |= O_APPEND;
    if (flags & kOpenNoFollow)
        out |= O_NOFOLLOW;
    if (flags & kOpenNoWait)
        out |= O_NONBLOCK;
    if (flags & kOpenFolder)
        out |= O_DIRECTORY;
    if (flags & kOpenPathOnly)
        out |= O_PATH;
    return out;
}

} // namespace

int OpenFile(const char* path, uint32_t flags, uint32_t mode) {
    return ::open(path, SystemFlags(flags), static_cast<mode_t>(mode));
}

int OpenFileRetrying(const char* path, uint32_t flags, uint32_t mode) {
    int fd;
    do {
        fd = OpenFile(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace platform
