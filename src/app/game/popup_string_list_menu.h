// The pop-up list menu: a one-column grid of strings dropped down at a point of the screen and run
// modally, the way the game offers a short choice under the pointer. The grid holds the capture (a
// drop-down grid), so its selection follows the pointer; a left-button release on a row picks that
// row, a release outside the menu or the Escape key dismisses it. The menu is cut at the main
// window's bottom edge (with a scroll bar) and moved left to stay inside its right edge.
#pragma once

#include "ui/controls/grid/grid.h"

class cVX9WinGridPopupStringListMenu : public cKWWinGrid {
public:
    // The grid style of the menu.
    static constexpr uint32 kMenuGridFlags = 0x19bff;
    // The result of a dismissed menu.
    static constexpr int32 kNothingChosen = -1;

    cVX9WinGridPopupStringListMenu() : cKWWinGrid(kMenuGridFlags) {}

    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;

private:
    bool OverScrollBar(int32 x, int32 y);
    // The row of the string under (x, y), window coordinates; -1 off the strings.
    int32 RowAt(int32 x, int32 y);
    // Ends the modal run once: a second end would outlive the run in the event queue.
    void EndRun(int32 result);

    bool mEnded = false;
};
