#include "util/io/jn_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int JNOpenWithoutWaiting(const char* path, int flags, mode_t mode, bool* regular) {
    int fd;
    do {
        fd = ::open(path, flags | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat status {};
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISFIFO(status.st_mode))
        error = ESPIPE;
    else if (!S_ISREG(status.st_mode)) {
        const int current = ::fcntl(fd, F_GETFL);
        if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    if (regular != nullptr)
        *regular = S_ISREG(status.st_mode);
    return fd;
}

std::FILE* JNOpenRegularFileToRead(const char* path) {
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    bool regular = false;
    const int fd = JNOpenWithoutWaiting(path, O_RDONLY | O_CLOEXEC, 0, &regular);
    if (fd < 0) {
        if (errno == ESPIPE)
            errno = EINVAL;
        return nullptr;
    }
    int error = 0;
    if (!regular) {
        error = EINVAL;
    } else {
        // A regular file opened without waiting still carries the flag; reads from here on block.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error == 0) {
        if (std::FILE* file = ::fdopen(fd, "rb"))
            return file;
        error = errno;
    }
    ::close(fd);
    errno = error;
    return nullptr;
}
