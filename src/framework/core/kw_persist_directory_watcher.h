// A watcher of one folder that tells a message target (message 0x6AE76406) when something in the
// folder changes. The object model may offer one under kKWPersistDirectoryWatcherCLSID; the
// system itself registers none, so asking for it fails and callers simply do without.
#pragma once

#include "ground/kw_unknown.h"

class cIKWMessageTarget2;
class cIKWString;

inline constexpr uint32 kKWPersistDirectoryWatcherCLSID = 0xE953DA68;
inline constexpr uint32 kIKWPersistDirectoryWatcherIID = 0xE953DA64;
inline constexpr uint32 kKWPersistDirectoryChangedMessage = 0x6AE76406;

class cIKWPersistDirectoryWatcher : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool SetMessageTarget(cIKWMessageTarget2* target) = 0;
    // What the two numbers select is the watcher's own business; the file parser passes 24 and 1.
    virtual bool WatchDirectory(const cIKWString& directory, uint32 what, uint32 how) = 0;
    virtual bool Start() = 0;

protected:
    ~cIKWPersistDirectoryWatcher() = default;
};
