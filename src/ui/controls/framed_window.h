// cKWWinGen, the generic framed window that almost every dialog, panel and tool window is made of:
// a frame (background bitmap or fill, 3D outline), a title bar with up to three system buttons, a
// narrow side bar, colour bars and dividers, and a user area inside gutters, title bar and side bar
// where the window's controls live. It moves when its title bar (or, without one, its frame) is
// dragged and sizes when its border is dragged, with sizing cursors.
//
// The game does not subclass it: a win proc (cIKWWinProc) is attached, and the window hands it its
// messages, layout questions and paint hooks, eleven kinds of win-proc message in all. Each goes
// first to DoWinProcMessage, then, unanswered, to DoWinMsg; either answering true handles it.
#pragma once

#include <map>

#include "framework/object/kw_win_proc.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win.h"

class cKWWinGenTitleBar;

// The framed window's whole interface: the face the toolkit base uses, then the operations scripts
// and dialogs set it up with.
class cIKWWinGenControl : public cIKWWinGen {
public:
    virtual bool GetWinGenFlag(uint32 flag) const = 0;
    virtual bool SetWinGenFlag(uint32 flag, bool on) = 0;
    virtual bool SetWinProc(cIKWWinProc* proc) = 0;
    virtual bool SetUserData(uint32 value) = 0;
    virtual uint32 GetUserData() const = 0;
    // Blit type 0 tiled, 1 plain, 2 edge; another type is refused.
    virtual bool SetBackgroundBitmap(uint32 type, cIKWBuffer* bitmap) = 0;
    virtual bool GetBackgroundBitmap(uint32& type, cIKWBuffer*& bitmap) const = 0;
    virtual bool SetGutters(uint8 x, uint8 y) = 0;
    virtual bool GetGutters(int32& x, int32& y) const = 0;
    virtual bool AddColorBar(uint32 id, int32 sizeMode, int32 outlineFlags, const cJNRect& area) = 0;
    virtual bool AddDividerH(uint32 id, int32 y) = 0;

protected:
    ~cIKWWinGenControl() = default;
};

class cKWWinGen : public cKWWin, public cIKWWinGenControl {
public:
    enum : uint32 {
        kWinGenFlagMoveable = 0x1,
        kWinGenFlagSizeable = 0x2,
        kWinGenFlagDefaultKeys = 0x4,
        kWinGenFlagCloseVisible = 0x10,
        kWinGenFlagGoBackVisible = 0x20,
        kWinGenFlagMinMaxVisible = 0x40,
        kWinGenFlagCloseDisabled = 0x100,
        kWinGenFlagGoBackDisabled = 0x200,
        kWinGenFlagMinMaxDisabled = 0x400,
        kWinGenFlagNoTitleBar = 0x1000,
        kWinGenFlagNoFill = 0x2000,
        kWinGenFlagNoOutline = 0x4000,
        kWinGenFlagNoPaint = 0x8000,
        kWinGenFlagSideBar = 0x10000,
    };
    enum BGBltType : int32 { kBltTiled = 0, kBltPlain = 1, kBltEdge = 2 };
    static constexpr uint32 kTitleBarID = 0x42b7c351;
    static constexpr uint32 kSideBarID = 0x42b7c352;
    static constexpr uint32 kCloseBtnID = 0x42b7c353;
    static constexpr uint32 kEndBtnID = 0x42b7c356;
    // The frame's child ids by the names its users know them by.
    static constexpr uint32 kWinGenTitleBarID = kTitleBarID;
    static constexpr uint32 kWinGenSideBarID = kSideBarID;
    static constexpr uint32 kWinGenCloseBtnID = kCloseBtnID;
    static constexpr uint32 kWinGenMinMaxBtnID = 0x42b7c354;
    static constexpr uint32 kWinGenGoBackBtnID = 0x42b7c355;
    static constexpr uint32 kWinGenEndBtnID = kEndBtnID;
    // The record kWinProcMsgGetMinMaxInfo carries, and the frame test's size modes: 0 none, 1 move,
    // 2 left, 3 right, 4 top, 5 bottom, 6 top-left, 7 top-right, 8 bottom-left, 9 bottom-right.
    using kWinGenMinMaxInfo = cIKWWinProc::tMinMaxInfo;
    using kWinGenSizeMode = int32;
    static constexpr uint32 kButtonClicked = 0x287259f6;

    cKWWinGen();
    ~cKWWinGen() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool GetWinGenFlag(uint32 flag) const override { return (mGenFlags & flag) != 0; }
    bool SetWinGenFlag(uint32 flag, bool on) override;
    bool SetWinProc(cIKWWinProc* proc) override;
    cIKWWinProc* GetWinProc() const { return mpWinProc; }
    uint32 GetCLSID() const { return nKWControlIDs::kGenClass; }
    // Asks the win proc for an interface; false without one.
    bool GetWinProcAs(uint32 iid, void** out) const {
        return mpWinProc != nullptr && mpWinProc->QueryInterface(iid, out);
    }
    bool SetUserTarget(cIKWWinProc* proc) { return SetWinProc(proc); }
    bool GetUserArea(cJNRect& area) const {
        area = mUserArea;
        return true;
    }
    bool SetUserArea(const cJNRect& area) {
        mUserArea = area;
        return true;
    }
    bool SetBackgroundBitmap(BGBltType type, cIKWBuffer* bitmap);
    bool SetBackgroundBitmap(cIKWBuffer* bitmap) { return SetBackgroundBitmap(mBltType, bitmap); }
    bool GetBackgroundBitmap(BGBltType& type, cIKWBuffer*& bitmap) const;
    // The bitmap with a reference added (null without one); a null out pointer is ignored.
    bool GetBackgroundBitmap(cIKWBuffer** out) const;
    bool SetBackgroundBlitType(BGBltType type) { return SetBackgroundBitmap(type, mpBackground); }
    bool GetBackgroundBlitType(BGBltType& type) const {
        type = mBltType;
        return true;
    }
    bool SetBackgroundBitmap(uint32 type, cIKWBuffer* bitmap) override {
        return type <= kBltEdge && SetBackgroundBitmap(BGBltType(type), bitmap);
    }
    bool GetBackgroundBitmap(uint32& type, cIKWBuffer*& bitmap) const override {
        BGBltType t = kBltEdge;
        const bool got = GetBackgroundBitmap(t, bitmap);
        type = uint32(t);
        return got;
    }
    bool SetUserData(uint32 value) override {
        mUserData = value;
        return true;
    }
    uint32 GetUserData() const override { return mUserData; }
    bool SetUserData(uint32 key, uint32 value);
    bool GetUserData(uint32 key, uint32& value) const;
    bool SetUserData(uint32 key, cIKWUnknown* object);
    bool GetUserData(uint32 key, uint32 iid, void** out);
    bool RemoveUserData(uint32 key);
    bool SetGutters(uint8 x, uint8 y) override;
    bool GetGutters(int32& x, int32& y) const override {
        x = mGutterX;
        y = mGutterY;
        return true;
    }
    // The four-side forms: only left and top are kept (as x and y), and x, y, x, y come back.
    bool SetGutters(int8 left, int8 top, int8 right, int8 bottom);
    bool GetGutters(int32& left, int32& top, int32& right, int32& bottom) const {
        left = right = mGutterX;
        top = bottom = mGutterY;
        return true;
    }
    // False when a child with the id exists or the bar cannot be made or added.
    bool AddColorBar(uint32 id, int32 sizeMode, int32 outlineFlags, const cJNRect& area) override;
    bool AddDividerH(uint32 id, int32 y) override;
    bool RemoveColorBar(uint32 id);
    cKWWinGenTitleBar* TitleBar() const { return mpTitleBar; }
    int32 GetMinWidth() const { return mMinWidth; }
    int32 GetMinHeight() const { return mMinHeight; }
    // The size mode under a point of the window (0 none, 1 move, 2..9 the edges and corners).
    kWinGenSizeMode calc_size_mode(int32 x, int32 y);

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cKWMessage& message) override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool SetCaption(const cIKWString& caption) override;
    bool IsPointInWindowScreenCoordinates(int32 x, int32 y) override;
    bool IsPointInWindowWindowCoordinates(int32 x, int32 y) override;
    bool SetCursor(cIKWCursor* cursor, bool now) override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    // Tab goes round the controls of a framed window.
    bool IsTabRing() override { return true; }
    bool KWOnKeyUp(uint32 key, uint32 flags) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    // A drag ends when the capture goes elsewhere (the game losing the focus, another window taking
    // it): the release that would have ended it goes to someone else.
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool KWOnCommand(uint32 id, uintptr_t argument) override;

private:
    bool send_proc(uint32 type, uintptr_t d1, uintptr_t d2, uintptr_t d3 = 0);
    cJNRect calc_user_area(int32 w, int32 h);
    cJNRect calc_win_area(const cJNRect& user);
    // Asks the window procedure for its size limits and brings the user area within them; false
    // (the area unchanged) when the procedure does not answer.
    bool fit_user_area(cJNRect& user);
    void place_controls();
    void on_layout();
    bool create_title_bar();
    void destroy_title_bar();
    void create_side_bar();
    void kill_self(uint32 code);
    void set_hover_cursor(int32 mode);

    uint32 mGenFlags = kWinGenFlagMoveable | kWinGenFlagDefaultKeys | kWinGenFlagCloseVisible;
    int32 mDragMode = 0;
    int32 mHoverMode = 0;
    int32 mMinWidth = 0;
    int32 mMinHeight = 0;
    cKWWinGenTitleBar* mpTitleBar = nullptr;
    BGBltType mBltType = kBltEdge;
    cIKWBuffer* mpBackground = nullptr;
    cJNRect mUserArea;
    cIKWWinProc* mpWinProc = nullptr;
    uint32 mUserData = 0;
    uint8 mGutterX = 4;
    uint8 mGutterY = 4;
    cIKWCursor* mpGenCursor = nullptr;
    std::map<uint32, cIKWUnknown*> mKeyedUserData;
    bool mRegistered = false;
};
