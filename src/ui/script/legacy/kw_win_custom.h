// cKWWinCustom (class id 0x478d1e6f): the plain script window, made when a window tag names no class
// that can be made. It paints its area in its fill colour and hands every message to its parent,
// mouse messages with their coordinates turned into the parent's.
#pragma once

#include "ui/base/win/kw_win.h"

inline constexpr uint32 kIKWWinCustomIID = 0x678d1e84;

class cIKWWinCustom : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;

protected:
    ~cIKWWinCustom() = default;
};

class cKWWinCustom : public cKWWin, public cIKWWinCustom {
public:
    cKWWinCustom() = default;

    // kIKWWinCustomIID, then the window's ids.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    // Mouse messages (kinds 7 to 14) move into the parent's coordinates; then every message goes to
    // the parent. False without a parent.
    bool DoMessage(cKWMessage& message) override;
    bool KWPaint() override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;
};

cIKWUnknown* KWCOM_CreatecKWWinCustom();
