// The main thread's frame loop: the heart of the running program.
#pragma once

#include <cstdint>
#include <functional>

#include "ground/types.h"

// The platform's event record; only code of the platform layer looks inside it.
union SDL_Event;

namespace platform {

// Runs until `quitRequested()` returns true. Each pass takes one platform event and dispatches it to
// the installed event handler, with every event that was waiting behind it, fires the main-thread
// timers that are due, then, once a frame is due, calls `idle()` unless the system is locked
// (os/system_lock.h). When no event is waiting, the pass waits for one, but only until
// the next frame or the next timer is due: an idle game sleeps there instead of polling, and an
// event that arrives is taken at once. A frame that falls due while the system is locked calls
// `lockedFrame()` instead, when one is given (the program in the background repaints what the
// display uncovered there). An exception that escapes a pass is caught and dropped. Runs on the
// main thread.
void RunFrameLoop(const std::function<bool()>& quitRequested, const std::function<void()>& idle,
                  const std::function<void()>& lockedFrame = {});

// The frame rate the loop paces idle() to: a frame starts at most this many times a second, and
// the next one is due a frame's length after the last fell due, so that frames that start a little
// late keep the rate; after a frame a whole frame late or more (idle() took that long) the next is
// due a frame's length after its start. 0 drops the pacing: every pass waits at most 1 ms for an
// event and calls idle(). The default is kDefaultFrameRate. Any thread.
inline constexpr uint32 kDefaultFrameRate = 30;
void SetFrameRate(uint32 framesPerSecond);
uint32 GetFrameRate();

// The frames the schedule has started: those of RunFrameLoop and of the paced nested loops, a frame
// handed to the locked-frame call included; and when the frame before the current one started, on
// MonotonicNanoseconds (0 until two have started). Whoever draws only when something changed tells
// from it a frame the program passed without drawing from one it spent working. Main thread.
struct FrameStarts {
    uint64 count = 0;
    uint64 previousStart = 0;
};
FrameStarts GetFrameStarts();

// Ends the loop's current wait early, so that it looks again at its events, timers and frame (for
// work handed to the main thread from elsewhere). Any thread; a wake from another thread while the
// loop is not waiting ends its next wait at once.
void WakeFrameLoop();

// What one pass of a nested event loop found.
enum class NestedLoopPass {
    kNothing,    // no event arrived within the wait
    kDispatched, // an event went to the installed handler
    kPosted,     // a message posted with MacTools::PostWindowsEvent(Wide) was taken, not dispatched
};

// One pass of an event loop nested in a handler (a modal dialog's): waits up to `timeoutMs` for one
// platform event, or until a wake (WakeFrameLoop), and takes it. A posted message is handed back
// through the three words; any other event goes to the installed handler exactly as RunFrameLoop
// dispatches it, so input, paint and quit keep flowing. Then the main-thread timers that are due
// fire. Main thread.
NestedLoopPass RunNestedLoopPass(uint32 timeoutMs, uint32& message, uintptr_t& word1, uintptr_t& word2);

// One pass of a nested event loop paced as RunFrameLoop paces itself: it takes one platform event
// as RunNestedLoopPass does, but when none is waiting it waits only until one arrives or the next
// main-thread timer or frame is due; then the due timers fire, and `frameDue` tells whether a frame
// fell due (the next one starts then). The frames are those of RunFrameLoop's own schedule, so that
// they keep one cadence into, through and out of a nested loop run from inside the frame loop; a
// frame that falls due there while the system is locked goes to that loop's `lockedFrame()`. At
// frame rate 0 a pass waits at most 1 ms and every pass is a frame.
// An event dispatched is followed, as in RunFrameLoop, by every event that was waiting behind it,
// up to a posted message (handed back by a pass of its own) and only while `loopEnds()` is false
// (an empty function: always false): what comes after the loop's end is left for whoever loops
// next. Main thread.
NestedLoopPass RunPacedNestedLoopPass(bool& frameDue, uint32& message, uintptr_t& word1, uintptr_t& word2,
                                      const std::function<bool()>& loopEnds = {});

// Installs the handler that receives each event the loop takes (an empty function: events are
// dropped). Before the handler runs, the modifiers and mouse buttons of the event are recorded for
// GetKeyState. Main thread.
void SetEventHandler(std::function<void(const SDL_Event&)> handler);

// The mouse buttons (SDL_BUTTON masks) that SDL still counts held but the player let go while the
// game's window was away (unmapped, hidden, another program holding the pointer): X sent no release,
// and SDL would go on counting them held until their next release. The loop sends the game their
// releases when the window comes back; SDL's count of them is not to be trusted until then.
uint32 MouseButtonsReleasedUnseen();

namespace detail {
// The buttons SDL counts held and those the display server says are held, as SDL_BUTTON masks.
struct MouseButtonsSeen {
    uint32 counted = 0;
    uint32 held = 0;
};
// Replaces the question put to SDL and the display server (for tests); an empty function restores it.
void SetMouseButtonsSource(std::function<MouseButtonsSeen()> source);
// Stands in for SDL's own wait (for tests, whose video drivers cannot wait): while `wait` is set the
// loop waits as it does inside SDL with a window, calling `beforeWaiting` (when set) just before it
// marks itself waiting, and `wait` (the event to fill, the time-out in ms; SDL_WaitEventTimeout's
// answer) in place of SDL's wait. Empty steps restore SDL's. Main thread.
struct SdlWaitSteps {
    std::function<void()> beforeWaiting;
    std::function<int(SDL_Event& event, int timeoutMs)> wait;
};
void SetSdlWaitSteps(SdlWaitSteps steps);
} // namespace detail

} // namespace platform
