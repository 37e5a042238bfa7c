// The cursors of the program by 32-bit id, the cursor on screen, and the stack of cursors that
// scoped busy cursors (cJNAutoCursor) replaced. The window manager makes the manager and starts it;
// once started it is the manager the scoped busy cursors reach, until it shuts down. Main thread
// only.
#pragma once

#include <deque>
#include <map>

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWCursor;
class cIKWString;

inline constexpr uint32 kIKWCursorManagerIID = 0xa34c498a;
// The class a code plug-in may register to stand in for the built-in manager; the window manager
// asks the object model for it before it makes a cJNCursorManager.
inline constexpr uint32 kKWCursorManagerPlugInCLSID = 0x4352fef3;

class cIKWCursorManager : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Replaces the cursor of the id (null removes it).
    virtual bool AddCursor(cIKWCursor* cursor, uint32 id) = 0;
    virtual bool RemoveCursor(uint32 id) = 0;
    // No reference added; null when none.
    virtual cIKWCursor* GetCursor(uint32 id) = 0;
    virtual cIKWCursor* GetCursor() = 0;
    virtual bool SetCursor(uint32 id) = 0;
    virtual bool SetCursor(cIKWCursor* cursor) = 0;
    // Shows the cursor of the id and remembers the one it replaced; false for an unknown id.
    virtual bool PushAutoCursor(uint32 id) = 0;
    // Shows the cursor the last push replaced; false when nothing was pushed.
    virtual bool PopAutoCursor() = 0;
    // Loads a cursor file and keeps the cursor under the id, loaded or not.
    virtual bool AddCursor(const cIKWString& path, uint32 id) = 0;
    virtual bool ShowCursor() = 0;
    virtual bool HideCursor() = 0;

protected:
    ~cIKWCursorManager() = default;
};

class cJNCursorManager : public cIKWCursorManager {
public:
    cJNCursorManager() = default;
    virtual ~cJNCursorManager();
    cJNCursorManager(const cJNCursorManager&) = delete;
    cJNCursorManager& operator=(const cJNCursorManager&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // Makes the system cursors 1, 3, 15, 16 and 17 under their numbers and shows the arrow.
    bool Init() override;
    bool Shutdown() override;
    bool AddCursor(cIKWCursor* cursor, uint32 id) override;
    bool RemoveCursor(uint32 id) override;
    cIKWCursor* GetCursor(uint32 id) override;
    cIKWCursor* GetCursor() override { return mpCurrent; }
    bool SetCursor(uint32 id) override;
    bool SetCursor(cIKWCursor* cursor) override;
    bool PushAutoCursor(uint32 id) override;
    bool PopAutoCursor() override;
    bool AddCursor(const cIKWString& path, uint32 id) override;
    bool ShowCursor() override;
    bool HideCursor() override;

    uint32 AutoCursorDepth() const { return uint32(mAutoCursors.size()); }

private:
    bool mInitialised = false;
    uint32 mRefCount = 0;
    std::map<uint32, cIKWCursor*> mCursors; // one reference each
    std::deque<cIKWCursor*> mAutoCursors;   // one reference each
    cIKWCursor* mpCurrent = nullptr;        // one reference
};

// The started cursor manager, or null.
cIKWCursorManager* GetActiveCursorManager();

// A scope guard: shows a cursor (the watch, for the program's long operations) for its life and
// gives the one before back when it ends.
class cJNAutoCursor {
public:
    explicit cJNAutoCursor(uint32 id = 15);
    ~cJNAutoCursor();
    cJNAutoCursor(const cJNAutoCursor&) = delete;
    cJNAutoCursor& operator=(const cJNAutoCursor&) = delete;
    bool Pushed() const { return mPushed; }

private:
    bool mPushed = false;
};
