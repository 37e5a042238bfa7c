// The game delay: a window with nothing to show, run modally so that the game goes on (frames are
// drawn, services tick, messages are delivered) until it ends its own run, after a number of
// painted frames or of milliseconds. It is how scripts and cheats let the game run for a while.
//
// The count starts at the window's Init (when the modal run adds it to the main window), which
// counts as the first step: a delay of 0 or 1 ends as soon as it starts, and a frame delay of n
// ends on the (n - 1)-th paint. While counting frames the window asks for a frame at each paint,
// since the screen draws nothing while nobody asks. Besides the paints, the window hears once from
// every idle pass of the modal loop (one a frame): a time delay ends there once its time has passed,
// also when nothing is painted, and while the game's drawing is paused (no frame can be painted)
// each pass counts as a frame, so that a script that paused the drawing and then waits for frames
// does not hang the game.
// Time is the toolkit's clock, summed over the passes, so that no count overflows the arithmetic.
#pragma once

#include "ground/types.h"
#include "ui/base/win/kw_win.h"

class cVX9WinGameDelay : public cKWWin {
public:
    // The message a delay window posts itself once per idle pass of the modal loop; data 1 is the
    // window's serial, so that a message left over from an earlier delay is not taken for its own.
    static constexpr uint32 kPassMessage = 0x4ab3d7e1;

    cVX9WinGameDelay(bool countsFrames, uint32 count);
    ~cVX9WinGameDelay() override;

    bool Init() override;
    bool KWPaint() override;
    bool DoMessage(cKWMessage& message) override;

    bool CountsFrames() const { return mCountsFrames; }
    uint32 Remaining() const { return mRemaining; }
    bool HasEnded() const { return mEnded; }

private:
    // Counts one frame; ends the run at 0.
    void CountFrame();
    // Adds the time since the last look; ends the run once the delay has passed.
    void CheckTime();
    void EndRun();
    void PostPass();

    bool mCountsFrames;
    uint32 mDelay;
    uint32 mRemaining;
    bool mEnded = false;
    uint32 mSerial;
    uint32 mLastMs = 0;
    uint64 mElapsedMs = 0;
};

// Runs the game for `count` painted frames (inTime false) or milliseconds (inTime true) in a modal
// run of a delay window, and returns when the window ends it (or the run fails: no window manager,
// the window destroyed, the game quitting). The game's VX9GameDelay once the application installs
// it. Main thread.
void VX9RunGameDelay(uint32 count, bool inTime);
