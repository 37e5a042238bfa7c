// What the game's screens ask of the top-level game window that holds them: the window is their
// parent, and a screen reaches it through its parent's QueryInterface. The screens below the
// application cannot name the window's class, so this face is all they know of it.
#pragma once

#include "ground/kw_unknown.h"

inline constexpr uint32 kIVX9GameWindowIID = 0x3a60e1c5;

class cIVX9GameWindow : public cIKWUnknown {
public:
    // False when there is no current screen.
    virtual bool DestroyCurrentScreen() = 0;
    // Each makes its screen the current one; false, with nothing done, while a screen exists.
    virtual bool CreateSplashScreen() = 0;
    virtual bool CreateRegionScreen() = 0;
    // Puts the region screen in place of the current screen. While no region screen can be made the
    // current screen stays as it is and the answer is false.
    virtual bool ShowRegionScreen() = 0;

protected:
    ~cIVX9GameWindow() = default;
};
