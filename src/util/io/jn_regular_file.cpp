#include "util/io/jn_regular_file.h"

#include <cerrno>

#include "os/descriptor_calls.h"
#include "os/file_status.h"

int JNOpenWithoutWaiting(const char* path, uint32 flags, uint32 mode, bool* regular) {
    const int fd = platform::OpenFileRetrying(path, flags | platform::kOpenNoWait, mode);
    if (fd < 0)
        return -1;
    platform::cFileStatus status;
    int error = 0;
    if (!platform::StatusOfDescriptor(fd, status))
        error = errno;
    else if (status.kind == platform::cFileStatus::kPipe)
        error = ESPIPE;
    else if (!status.IsRegular()) {
        if (!platform::MakeDescriptorBlocking(fd))
            error = errno;
    }
    if (error != 0) {
        platform::CloseDescriptor(fd);
        errno = error;
        return -1;
    }
    if (regular != nullptr)
        *regular = status.IsRegular();
    return fd;
}

std::FILE* JNOpenRegularFileToRead(const char* path) {
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    bool regular = false;
    const int fd = JNOpenWithoutWaiting(path, platform::kOpenRead, 0, &regular);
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
        if (!platform::MakeDescriptorBlocking(fd))
            error = errno;
    }
    if (error == 0) {
        if (std::FILE* file = ::fdopen(fd, "rb"))
            return file;
        error = errno;
    }
    platform::CloseDescriptor(fd);
    errno = error;
    return nullptr;
}
