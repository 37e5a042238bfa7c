// cKWFadeTmpWin: what a faded window leaves behind when it is hidden. It takes over the hidden
// window's private buffer (its last picture), stands where the window stood, just behind it, and
// is drawn with an alpha that falls to zero over the window's fade-out period; the first plot after
// that destroys it. It takes no mouse input and is never invalidated but by itself.
#pragma once

#include "ui/base/win/kw_win.h"

class cKWFadeTmpWin : public cKWWin {
public:
    // Marks the window as a fade window (parameter kParamFadeWindow).
    cKWFadeTmpWin();
    cKWFadeTmpWin(cIKWWinMgr* manager, cIKWKeyboard* keyboard);
    ~cKWFadeTmpWin() override = default;

    // While the fade runs, paints and asks to be painted again; once it has ended, asks the window
    // manager to destroy it.
    bool Plot() override;
    // Takes over `window`'s picture and place; true.
    bool StealBuffer(cIKWWin* window);

private:
    void MarkAsFadeWindow();
};
