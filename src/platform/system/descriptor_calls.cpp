#include "platform/system/descriptor_calls.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

bool WriteAll(int fd, const void* data, size_t n, size_t* written) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < n) {
        const ssize_t w = ::write(fd, bytes + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (w == 0) {
            errno = EIO;
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (written != nullptr)
        *written = done;
    return ok;
}

bool SyncDescriptor(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool CloseDescriptor(int fd) {
    // A close that counts as done leaves errno as it was: callers that fold it into an earlier
    // failure report that failure's reason, not the interruption.
    const int before = errno;
    if (::close(fd) == 0)
        return true;
    if (errno != EINTR)
        return false;
    errno = before;
    return true;
}

} // namespace platform
