// What the city view asks of the application: the player's preferences that shape the view (the
// day/night mode, edge scrolling, texture quality), whether the game runs full screen, and the
// clock the view's frame and hidden-pause timers read. The application installs its answers; until
// then the view follows the clock, scrolls at its edges, runs windowed and reads the platform's
// monotonic clock. Main thread only.
#pragma once

#include "ground/types.h"

class cIKWString;

class cIVX9ViewHost {
public:
    virtual ~cIVX9ViewHost() = default;
    // 0 follows the clock, 1 holds noon, 2 holds midnight.
    virtual uint8 DayNightMode() const = 0;
    virtual bool EdgeScrolling() const = 0;
    virtual bool FullScreen() const = 0;
    // The quit command heard while the city view is up: the application ends the game as it does
    // from outside a city, until the view's own commands take the question over.
    virtual void Quit() = 0;
    // Whether a modal dialog may open now (no button held, no modal run, the city's interface not
    // locked), and whether the player lets the game open pop-up dialogs at all.
    virtual bool PopupModalDialogsSafe() const { return false; }
    virtual bool PopupModalDialogsEnabled() const { return false; }
    // The city ran out of money: the game says so in a modal dialog while it is paused, then goes
    // to the region.
    virtual void ShowBudgetFailure() {}
    // The amount as the game's money text; false leaves the view's plain form.
    virtual bool MakeMoneyString(int64 /*amount*/, cIKWString& /*out*/) const { return false; }
};

// Installs the application's answers (not owned); null removes them.
void VX9SetViewHost(cIVX9ViewHost* host);
cIVX9ViewHost* VX9GetViewHost();

// Microseconds of a clock that never goes back; tests replace it (null restores the platform's).
using tVX9ViewClock = uint64 (*)();
void VX9SetViewClock(tVX9ViewClock clock);
uint64 VX9ViewClockMicroseconds();
