// The message box of the standard controls as the window manager uses it: made by class id, built
// from a text, a caption and a style, then run modally as a window.
#pragma once

#include "ground/kw_unknown.h"

class cIKWString;
class cIKWWin;

inline constexpr uint32 kIKWWinMsgBoxIID = 0x0000057c;
inline constexpr uint32 kKWWinMsgBoxClassID = 0x00000593;

// Two of the box's button sets (the style's low 16 bits) and the results of their buttons, for
// callers that ask through the window manager's KWMsgBox.
inline constexpr uint32 kKWMsgBoxStyleOK = 0, kKWMsgBoxStyleYesNo = 3;
inline constexpr uint32 kKWMsgBoxNo = 0x53018149, kKWMsgBoxOK = 0x5301814a, kKWMsgBoxYes = 0x5301814c;

class cIKWWinMsgBox : public cIKWUnknown {
public:
    virtual bool CreateDlg(const cIKWString& text, const cIKWString& caption, uint32 style) = 0;
    // The box's window (no reference added).
    virtual cIKWWin* AsIKWWin() = 0;

protected:
    ~cIKWWinMsgBox() = default;
};
