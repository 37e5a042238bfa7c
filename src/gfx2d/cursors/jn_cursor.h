// A mouse pointer: a 32-bit picture with a click point, shown in the first of three ways that
// works: as a colour cursor of the platform, as one of the platform's own cursors (a system cursor,
// for the standard cursors), or drawn into the frame by the graphic system from its picture.
//
// Pictures come from Windows cursor and icon files (gfx2d/cursors/cursor_file.h), from a file's
// bytes held in memory (a cursor record), or are handed over as a buffer. Main thread only.
#pragma once

#include <string>

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "platform/desktop/cursors.h"

class cIKWBuffer;
class cIKWString;

inline constexpr uint32 kIKWCursorIID = 0x834c471e;

class cIKWCursor : public cIKWUnknown {
public:
    enum StandardCursor : uint32 {
        kArrow = 1,
        kCross = 2,
        kIBeam = 3,
        kNo = 5,
        kWatch = 15,
        kArrow16 = 16,
        kHand = 17,
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // With true, makes this the cursor on screen; false does nothing.
    virtual bool SetCursor(bool show) = 0;
    virtual bool ShowCursor(bool show) = 0;
    virtual bool GetCursorHotSpot(int32& x, int32& y) = 0;
    virtual bool SetCursorHotSpot(int32 x, int32 y) = 0;
    // True when the cursor has a picture afterwards.
    virtual bool LoadCursorA(const cIKWString& path) = 0;
    // A system cursor: its number plus 1, 0 for none.
    virtual bool SetCursorHandle(uint32 handle) = 0;
    virtual bool SetCursorBuffer(cIKWBuffer* buffer) = 0;
    // True when the picture is a colour cursor of the platform.
    virtual bool SystemHasCursorSupport() = 0;
    // No reference added.
    virtual cIKWBuffer* GetCursorBuffer() = 0;
    virtual bool IsLoaded() = 0;

protected:
    ~cIKWCursor() = default;
};

class cJNCursor : public cIKWCursor {
public:
    cJNCursor() = default;
    explicit cJNCursor(const cIKWString& path);
    virtual ~cJNCursor();
    cJNCursor(const cJNCursor&) = delete;
    cJNCursor& operator=(const cJNCursor&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool SetCursor(bool show) override;
    bool ShowCursor(bool show) override;
    bool GetCursorHotSpot(int32& x, int32& y) override;
    bool SetCursorHotSpot(int32 x, int32 y) override;
    bool LoadCursorA(const cIKWString& path) override;
    bool SetCursorHandle(uint32 handle) override;
    bool SetCursorBuffer(cIKWBuffer* buffer) override;
    bool SystemHasCursorSupport() override { return mPlatformCursor != nullptr; }
    cIKWBuffer* GetCursorBuffer() override { return mpBuffer; }
    bool IsLoaded() override { return mpBuffer != nullptr || mThemeHandle != 0; }

    // Reads the bytes of a cursor or icon file held in memory; true when the cursor has a picture.
    bool LoadFromMemory(const uint8* data, size_t size);
    // Why the last load failed ("" after a success).
    const std::string& LoadError() const { return mLoadError; }
    const std::string& Name() const { return mName; }
    uint32 GetThemeHandle() const { return mThemeHandle; }

    // The system cursor a theme cursor number shows: 0 arrow, 4 I-beam, 5 cross, 7 watch, 10 hand,
    // 18 not allowed; false for other numbers.
    static bool ThemeToSystemCursor(uint32 theme, platform::SystemCursor& out);

protected:
    uint32 mThemeHandle = 0;

private:
    void ReleasePicture();

    uint32 mRefCount = 0;
    std::string mName;
    std::string mLoadError;
    cIKWBuffer* mpBuffer = nullptr;
    int16 mClickX = 0, mClickY = 0;
    platform::CursorHandle mPlatformCursor = nullptr;
};

// A cursor that shows one of the platform's own cursors; it reads no files.
class cJNSystemCursorW95 : public cJNCursor {
public:
    // The theme cursor of a standard cursor (none for the numbers without one).
    explicit cJNSystemCursorW95(uint32 standardCursor);
    ~cJNSystemCursorW95() override;
    bool LoadCursorA(const cIKWString&) override { return false; }
    bool SetCursorHandle(uint32 handle) override {
        mThemeHandle = handle;
        return true;
    }
    // The theme number of a standard cursor plus 1, or 0.
    static uint32 ThemeHandleOf(uint32 standardCursor);
};

cIKWUnknown* KWCOM_CreatecJNCursor();
