#include "os/file_probes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool NothingAtPath(const char* path) {
    struct stat st {};
    return ::lstat(path, &st) != 0 && errno == ENOENT;
}

bool SomethingOtherThanAFileAtPath(const char* path) {
    struct stat st {};
    return ::lstat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

bool MayWriteInFolder(const char* folder) {
    return ::access(folder, W_OK | X_OK) == 0;
}

int OpenForReadingError(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace platform
