// The single-instance lock: an advisory lock (flock) on a lock file in the user folder, held for the
// life of the process. A second copy of the game finds the file locked and stops starting. The lock
// belongs to the open file, so it goes away with the process however it ends; the file goes when
// the lock is let go of, and one left behind by a copy that crashed is taken over by the next.
#pragma once

#include <string>

class cVX9SingleInstanceLock {
public:
    cVX9SingleInstanceLock() = default;
    ~cVX9SingleInstanceLock();
    cVX9SingleInstanceLock(const cVX9SingleInstanceLock&) = delete;
    cVX9SingleInstanceLock& operator=(const cVX9SingleInstanceLock&) = delete;

    // Takes the lock on `path` without waiting; true when this process holds it (also when it held
    // it already). False when another process holds it or the file cannot be opened.
    bool TryLock(const std::string& path);
    // Removes the lock file (when it is still the one locked) and lets the lock go.
    void Unlock();
    bool IsLocked() const { return mFd >= 0; }
    // After a TryLock that failed: true when another process holds the lock, false when the lock
    // file could not be opened (its folder is missing or cannot be written), which tells nothing
    // about other copies.
    bool IsHeldElsewhere() const { return mHeldElsewhere; }

private:
    int mFd = -1;
    std::string mPath;
    bool mHeldElsewhere = false;
};
