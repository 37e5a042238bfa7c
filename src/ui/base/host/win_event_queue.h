// What the window toolkit asks of the platform's event queue, declared once: a modal loop waits for
// and dispatches events itself, windows post synthetic input and the end of a modal loop to it, and
// a window may drop the input still waiting or move the pointer.
//
// The default is the program's own queue (platform/loop/frame_loop.h and platform/input/
// posted_events.h): input messages (0x1c, 0x100, 0x101, 0x200 to 0x202, 0x204, 0x205, 0x20a) are
// refused there, since input reaches the game through the platform's own events; every other
// number travels with both words whole, so a posted word may name an object of this process.
// Tests install a scripted queue. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "ground/types.h"

class cIKWWinEventQueue {
public:
    enum class eWait {
        kNothing,    // nothing arrived within the wait
        kDispatched, // an event was taken and handed to the program's event handler
        kPosted,     // a posted message was taken: `message` holds it
    };
    struct tPosted {
        uint32 number = 0;
        uintptr_t word1 = 0;
        uintptr_t word2 = 0;
    };

    virtual ~cIKWWinEventQueue() = default;
    // Waits up to `timeoutMs` for one event and takes it; anything but a posted message goes to the
    // program's event handler, as the frame loop would hand it on.
    virtual eWait WaitAndDispatch(uint32 timeoutMs, tPosted& message) = 0;
    // Waits for one event as the game's frame loop waits between frames (until an event arrives, a
    // main-thread timer or the next frame is due) and takes it as WaitAndDispatch does; `frameDue`
    // tells whether a frame of the game fell due. An event dispatched is followed by the events
    // that were waiting behind it, up to a posted message and while `loopEnds()` is false (the
    // program's queue does so; a queue may take one event a pass). By default a pass waits up to
    // 1 ms, takes one event, and every pass is a frame.
    virtual eWait WaitForFrameAndDispatch(tPosted& message, bool& frameDue,
                                          [[maybe_unused]] const std::function<bool()>& loopEnds) {
        frameDue = true;
        return WaitAndDispatch(1, message);
    }
    // False, posting nothing, for the input numbers and when the queue refuses.
    virtual bool PostSystemMessage(uint32 number, uintptr_t word1, uintptr_t word2) = 0;
    // Drops the keyboard and mouse input waiting; false without a queue.
    virtual bool FlushInputMessageQueue() = 0;
    // Moves the pointer to (x, y) of the game's window; false without a window.
    virtual bool WarpCursor(int32 x, int32 y) = 0;
};

namespace nKWWinHost {

cIKWWinEventQueue& EventQueue();
// Installs `queue` (kept, not owned); null puts the program's own queue back.
void SetEventQueue(cIKWWinEventQueue* queue);

} // namespace nKWWinHost
