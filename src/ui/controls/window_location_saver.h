// cQPWinLocationSaver remembers where the player left movable windows, keyed by window id, across
// sessions: Init loads up to 200 positions from the window-position table of the application's
// preferences, windows store their position when they close or move and ask for it when they open,
// and Shutdown writes the table back (ascending ids, the rest zero) before the application saves its
// preferences. Restoring can keep a window reachable: a position that would leave less than 8
// pixels of it inside its parent gives (8, 8) instead.
//
// Positions past the 200 the table holds are not kept at Shutdown: the highest ids are dropped, and
// DroppedAtShutdown tells how many. Without the application (or its preferences) Init loads nothing
// and Shutdown writes nothing.
#pragma once

#include <map>

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWWin;

inline constexpr uint32 kQPWinLocationSaverCLSID = 0xaa601692;
inline constexpr uint32 kIQPWinLocationSaverIID = 0xaa6016b1;

class cIQPWinLocationSaver : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool SaveWindowLocation(cIKWWin* window) = 0;
    virtual bool SaveWindowLocation(uint32 id, int32 x, int32 y) = 0;
    virtual bool GetWindowRestoreLocation(cIKWWin* window, int32& x, int32& y, bool keepVisible) = 0;
    virtual bool GetWindowRestoreLocation(uint32 id, int32& x, int32& y, bool keepVisible) = 0;
    virtual bool RestoreWindowLocation(cIKWWin* window, bool keepVisible) = 0;
    virtual bool RestoreWindowLocation(uint32 id, bool keepVisible) = 0;

protected:
    ~cIQPWinLocationSaver() = default;
};

class cQPWinLocationSaver : public cIQPWinLocationSaver {
public:
    // Entries in the preferences table.
    static constexpr size_t kTableEntries = 200;
    // Room kept inside the parent by a keep-visible restore.
    static constexpr int32 kVisibleMargin = 8;

    struct WindowLocationData {
        int32 x = 0;
        int32 y = 0;
    };

    cQPWinLocationSaver() = default;
    virtual ~cQPWinLocationSaver();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool SaveWindowLocation(cIKWWin* window) override;
    bool SaveWindowLocation(uint32 id, int32 x, int32 y) override;
    bool GetWindowRestoreLocation(cIKWWin* window, int32& x, int32& y, bool keepVisible) override;
    bool GetWindowRestoreLocation(uint32 id, int32& x, int32& y, bool keepVisible) override;
    bool RestoreWindowLocation(cIKWWin* window, bool keepVisible) override;
    bool RestoreWindowLocation(uint32 id, bool keepVisible) override;

    size_t Count() const { return mLocations.size(); }
    // How many positions the last Shutdown could not keep.
    size_t DroppedAtShutdown() const { return mDropped; }

private:
    uint32 mRefCount = 0;
    bool mInitialised = false;
    cIKWWin* mpMainWindow = nullptr;
    std::map<uint32, WindowLocationData> mLocations;
    size_t mDropped = 0;
};
