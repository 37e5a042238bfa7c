// The placeholder window procedure: it accepts a window's two initialisation messages and handles
// nothing else. Every reference to it also holds one on the root director.
#pragma once

#include "framework/object/kw_win_proc.h"

// The window's initialisation messages.
inline constexpr uint32 kKWWinInitMessage = 0xa2bf8ad0;
inline constexpr uint32 kKWWinInitMessage2 = 0xa2bf8ad1;

class cKWDummyWinProc : public cIKWWinProc {
public:
    cKWDummyWinProc() = default;
    cKWDummyWinProc(const cKWDummyWinProc&) = delete;
    cKWDummyWinProc& operator=(const cKWDummyWinProc&) = delete;

    // Answers kIKWWinProcIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    // Destroys the procedure when its last reference goes.
    uint32 Release() override;
    bool DoWinMsg(cIKWWin* win, uint32 message, uintptr_t data1, uintptr_t data2, uintptr_t data3) override;

    virtual ~cKWDummyWinProc() = default;

private:
    uint32 mRefCount = 0;
};
