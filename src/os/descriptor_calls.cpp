#include "os/descriptor_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace platform {
namespace {

int64_t MonotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

int64_t ReadOnce(int fd, void* data, size_t n) {
    ssize_t got;
    do
        got = ::read(fd, data, n);
    while (got < 0 && errno == EINTR);
    return got;
}

int64_t ReadOnceAt(int fd, void* data, size_t n, int64_t position) {
    ssize_t got;
    do
        got = ::pread(fd, data, n, static_cast<off_t>(position));
    while (got < 0 && errno == EINTR);
    return got;
}

int64_t SeekDescriptor(int fd, int64_t position) {
    return ::lseek(fd, static_cast<off_t>(position), SEEK_SET);
}

int64_t DescriptorPosition(int fd) {
    return ::lseek(fd, 0, SEEK_CUR);
}

bool TruncateDescriptor(int fd, int64_t length) {
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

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

bool WriteAllWaiting(int fd, const void* data, size_t n, int waitMs, size_t* written) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    bool ok = true;
    const int64_t deadline = MonotonicMs() + (waitMs > 0 ? waitMs : 0);
    while (done < n) {
        size_t went = 0;
        ok = WriteAll(fd, bytes + done, n - done, &went);
        done += went;
        if (ok || errno != EAGAIN)
            break;
        // The descriptor is full: wait for room, within what is left of the time. (A descriptor that
        // answers EAGAIN while poll finds room is tried again only until the time is up.)
        const int64_t left = deadline - MonotonicMs();
        if (left <= 0)
            break;
        pollfd wait{fd, POLLOUT, 0};
        if (::poll(&wait, 1, static_cast<int>(left)) == 0) {
            errno = EAGAIN;
            break;
        }
        ok = true;
    }
    if (written != nullptr)
        *written = done;
    return ok && done == n;
}

bool MakeDescriptorBlocking(int fd) {
    const int current = ::fcntl(fd, F_GETFL);
    return current >= 0 && ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) == 0;
}

void StartWritingRange(int fd, int64_t from, int64_t length) {
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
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
