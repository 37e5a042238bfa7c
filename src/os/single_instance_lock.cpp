#include "os/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Tries of TryLock while the file it locked is being removed or replaced by the holder before it.
constexpr int kLockTries = 8;

// Whether `path` still names the file open on `fd`.
bool PathNamesFile(const std::string& path, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

cVX9SingleInstanceLock::~cVX9SingleInstanceLock() {
    Unlock();
}

bool cVX9SingleInstanceLock::TryLock(const std::string& path) {
    mHeldElsewhere = false;
    if (mFd >= 0)
        return true;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            mHeldElsewhere = errno == EWOULDBLOCK;
            ::close(fd);
            return false;
        }
        // The holder before this one removes the file as it lets go: a lock taken on the file it
        // removed guards nothing, since the next copy makes a new file at the path.
        if (PathNamesFile(path, fd)) {
            mFd = fd;
            mPath = path;
            return true;
        }
        ::close(fd);
    }
    mHeldElsewhere = true;
    return false;
}

void cVX9SingleInstanceLock::Unlock() {
    if (mFd < 0)
        return;
    // Removed while still locked, and only when it is still this lock's file.
    if (PathNamesFile(mPath, mFd))
        ::unlink(mPath.c_str());
    ::flock(mFd, LOCK_UN);
    ::close(mFd);
    mFd = -1;
    mPath.clear();
}
