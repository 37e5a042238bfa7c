// A window procedure: an object a window hands its messages to.
#pragma once

#include "framework/object/kw_unknown.h"

class cIKWWin;
struct cKWMessage;

inline constexpr uint32 kIKWWinProcIID = 0x22e85d8e;

class cIKWWinProc : public cIKWUnknown {
public:
    // A value message for the window; a procedure that does not take these handles none.
    virtual bool DoWinProcMessage(cIKWWin*, cKWMessage&) { return false; }
    // True when the procedure handled the message.
    virtual bool DoWinMsg(cIKWWin* win, uint32 message, uint32 data1, uint32 data2, uint32 data3) = 0;

protected:
    ~cIKWWinProc() = default;
};
