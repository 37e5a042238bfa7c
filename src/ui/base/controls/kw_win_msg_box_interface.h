// The message box of the standard controls as the window manager uses it: made by class id, built
// from a text, a caption and a style, then run modally as a window.
#pragma once

#include "framework/object/kw_unknown.h"

class cIKWString;
class cIKWWin;

inline constexpr uint32 kIKWWinMsgBoxIID = 0x0000057c;
inline constexpr uint32 kKWWinMsgBoxClassID = 0x00000593;

class cIKWWinMsgBox : public cIKWUnknown {
public:
    virtual bool CreateDlg(const cIKWString& text, const cIKWString& caption, uint32 style) = 0;
    // The box's window (no reference added).
    virtual cIKWWin* AsIKWWin() = 0;

protected:
    ~cIKWWinMsgBox() = default;
};
