// A notifier of changes in a directory. This platform watches nothing: every operation succeeds,
// the notifier never starts and no notification is ever sent.
#pragma once

#include "ground/types.h"
#include "util/text/jn_string.h"

class cIKWMessageTarget;

class FileChangeNotification {
public:
    FileChangeNotification() = default;

    bool Init() { return true; }
    bool Shutdown() { return true; }
    bool Start() { return true; }
    bool Stop() { return true; }
    bool IsStarted() const { return false; }
    // The watched directory stays empty whatever is set.
    bool SetWatchedDirectory(const cIKWString& directory) { return true; }
    bool GetWatchedDirectory(cIKWString& out) const;
    bool SetChangeTypeFlags(uint32 flags) { return true; }
    bool SetOptionFlags(uint32 flags) { return true; }
    void SetNotificationTarget(cIKWMessageTarget* target) {}

private:
    cJNString mDirectory;
};
