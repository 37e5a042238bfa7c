// cKWWinRoutingState, the part of the window manager's state that windows read on every message
// they route: the set of live windows (asked before each message sent to a window), the main
// window, the window under the mouse and the cursor manager (read by each mouse move). The manager keeps
// these fields here and nowhere else, and every window it registers holds a pointer to them, so that a
// message on its way reads them without a call through the manager's interface. Only the manager writes them.
#pragma once

#include "ui/base/manager/window_set.h"

class cIKWCursorManager;
class cIKWWin;

struct cKWWinRoutingState {
    cKWWindowSet valid;
    // The root of the tree (the manager holds a reference to it).
    cIKWWin* main = nullptr;
    // The window the mouse is in (the manager holds a reference to it).
    cIKWWin* mouse = nullptr;
    cIKWCursorManager* cursors = nullptr;

    // The state of no manager: nothing lives, no main window, no cursors.
    static const cKWWinRoutingState* None() {
        static const cKWWinRoutingState none;
        return &none;
    }
};
