// A window procedure: an object a window hands its messages to. A generic framed window offers each
// of its messages first to DoWinProcMessage, then, unanswered, to DoWinMsg; both answer false (not
// handled) unless a procedure overrides them. Data words are pointer-wide: some carry addresses
// (the user area, the size limits below).
#pragma once

#include <cstdint>

#include "ground/kw_unknown.h"

class cIKWWin;
struct cKWMessage;

inline constexpr uint32 kIKWWinProcIID = 0x22e85d8e;

class cIKWWinProc : public cIKWUnknown {
public:
    // The messages a generic window sends its procedure besides its own window messages.
    enum : uint32 {
        kWinProcMsgPaintBackground = 0xa2bf8acd, // d1 the area rectangle; handled: no frame
        kWinProcMsgPaint = 0xa2bf8ace,           // d1 the area rectangle
        kWinProcMsgPostPaint = 0xa2bf8acf,       // d1 the area rectangle
        kWinProcMsgInit = 0xa2bf8ad0,            // not handled: Init fails
        kWinProcMsgShutdown = 0xa2bf8ad1,
        kWinProcMsgGetMinMaxInfo = 0xa2bf8ad2,   // d1 tMinMaxInfo*, d2 the proposed user area
        kWinProcMsgUserAreaChanged = 0xa2bf8ad3, // d1 the user area, d2 the window's area
        kWinProcMsgPointInWindow = 0xa2bf8ad4,   // d1 x << 16 | y (16 bits each), d2 bool*
        kWinProcMsgAttach = 0xa2bf8ad5,
        kWinProcMsgDetach = 0xa2bf8ad6,
        kWinProcMsgLayout = 0xa2bf8ad8,
    };
    // What kWinProcMsgGetMinMaxInfo asks: minimum user width and height, maximum width and height.
    struct tMinMaxInfo {
        int32 minWidth = 0;
        int32 minHeight = 0;
        int32 maxWidth = 0x7fffffff;
        int32 maxHeight = 0x7fffffff;
    };

    // A value message for the window; a procedure that does not take these handles none.
    virtual bool DoWinProcMessage(cIKWWin*, cKWMessage&) { return false; }
    // True when the procedure handled the message.
    virtual bool DoWinMsg(cIKWWin*, uint32, uintptr_t, uintptr_t, uintptr_t) { return false; }

protected:
    ~cIKWWinProc() = default;
};
