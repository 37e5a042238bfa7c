// The lock a save holds on its city's folder while its new file lies there, so that another copy of
// the game (started with -AllowMultipleInstances) that loads a city from the same folder can tell
// the new file of a save under way from one that a save cut off (the game killed) left behind: the
// system lets go of a killed copy's lock. A folder that cannot be locked (a file system without
// locks) gives no lock, and the load then clears only leftovers an hour old or more.
#pragma once

#include <string>

class cVX9CitySaveFolderLock {
public:
    enum class eMode {
        kSaving,   // shared with other saves, waited for (up to two seconds) while a load clears the folder
        kClearing, // exclusive, not waited for: held only while no save is under way in the folder
    };
    cVX9CitySaveFolderLock(const std::string& folder, eMode mode);
    ~cVX9CitySaveFolderLock();
    cVX9CitySaveFolderLock(const cVX9CitySaveFolderLock&) = delete;
    cVX9CitySaveFolderLock& operator=(const cVX9CitySaveFolderLock&) = delete;

    bool Held() const { return mFd >= 0; }

private:
    int mFd = -1;
};
