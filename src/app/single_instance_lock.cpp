#include "app/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

cVX9SingleInstanceLock::~cVX9SingleInstanceLock() {
    Unlock();
}

bool cVX9SingleInstanceLock::TryLock(const std::string& path) {
    mHeldElsewhere = false;
    if (mFd >= 0)
        return true;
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
    mFd = fd;
    return true;
}

void cVX9SingleInstanceLock::Unlock() {
    if (mFd < 0)
        return;
    ::flock(mFd, LOCK_UN);
    ::close(mFd);
    mFd = -1;
}
