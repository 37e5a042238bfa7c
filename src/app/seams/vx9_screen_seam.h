// The screens and small windows of the game window that later subsystems make: the region screen,
// the city screen with its 3D view, the cheat-code entry dialog and the time display mini window.
// Each subsystem installs its maker once it exists; until then every answer is "not available":
// no window is made, no dialog runs and the time display does not open. The game window then keeps
// the screen it has. The city screen is the exception: without a maker it is the application's own
// city view window, once the application has one.
#pragma once

#include "ground/types.h"

class cIKWWin;
class cIVX9View3DWin;

class cIVX9ScreenMaker {
public:
    virtual ~cIVX9ScreenMaker() = default;

    // A new, not yet added region screen with one reference for the caller; null when none.
    virtual cIKWWin* CreateRegionScreen() = 0;
    // A new city screen with one reference for the caller, and its view face (no reference of its
    // own); null, with `view` null, when none.
    virtual cIKWWin* CreateCityScreen(cIVX9View3DWin*& view) = 0;
    // A new cheat-code entry dialog with one reference for the caller; null when none.
    virtual cIKWWin* CreateCheatCodeEntryDialog() = 0;
    // Opens the time display mini window (modeless); false when it cannot.
    virtual bool ShowTimeDisplayMiniWindow() = 0;
};

// Installs the maker (not owned); null removes it. Main thread.
void VX9SetScreenMaker(cIVX9ScreenMaker* maker);
// The application's city view window, the city screen while no maker answers for it (not owned;
// null removes it). Main thread.
void VX9SetCityViewWindow(cIVX9View3DWin* view);

namespace nVX9Screens {

// The installed maker's answers, or "not available" without one.
cIKWWin* CreateRegionScreen();
cIKWWin* CreateCityScreen(cIVX9View3DWin*& view);
cIKWWin* CreateCheatCodeEntryDialog();
bool ShowTimeDisplayMiniWindow();

} // namespace nVX9Screens

// The installed maker, null without one.
cIVX9ScreenMaker* VX9GetScreenMaker();
