#include "os/city_save_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "os/clock.h"

namespace {

// Up to two seconds.
constexpr int kSaveWaits = 200;
constexpr uint32 kSaveWaitMs = 10;

} // namespace

cVX9CitySaveFolderLock::cVX9CitySaveFolderLock(const std::string& folder, eMode mode) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int operation = (mode == eMode::kSaving ? LOCK_SH : LOCK_EX) | LOCK_NB;
    // A load holds the folder only while it looks through it; a save waits that long, never for
    // good (a copy stopped in the middle of that): past the wait it goes on without the lock.
    int waits = mode == eMode::kSaving ? kSaveWaits : 0;
    for (;;) {
        if (::flock(fd, operation) == 0) {
            mFd = fd;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || waits-- <= 0)
            break;
        MacTools::Sleep(kSaveWaitMs); // the whole pause, whatever signals arrive meanwhile
    }
    ::close(fd);
}

cVX9CitySaveFolderLock::~cVX9CitySaveFolderLock() {
    if (mFd >= 0)
        ::close(mFd); // lets go of the lock
}
