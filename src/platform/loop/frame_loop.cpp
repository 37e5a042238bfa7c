#include "platform/loop/frame_loop.h"

#include <SDL.h>

#include <utility>

#include "platform/desktop/alerts.h"
#include "platform/loop/clock.h"
#include "platform/input/key_state.h"
#include "platform/input/posted_events.h"
#include "platform/input/text_editing.h"
#include "platform/loop/main_thread_timers.h"
#include "platform/loop/system_lock.h"

namespace platform {
namespace {

std::function<void(const SDL_Event&)> gEventHandler;
bool gEventInputKnown = false;

// Starts SDL's event queue the first time the loop runs; no window is made here. False when SDL
// cannot give us events.
bool EnsureEventsStarted() {
    static bool failed = false;
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0)
        return true;
    if (failed)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        failed = true;
        MacDebug::MessageToConsole("The event queue could not be started: %s", SDL_GetError());
        return false;
    }
    return true;
}

// The modifiers and buttons as of this event: key events carry their modifiers, mouse events their
// buttons; what an event does not carry stays as the events before it left it.
InputState InputStateOfEvent(const SDL_Event& e, InputState s) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const uint16 mods = e.key.keysym.mod;
        s.shift = (mods & KMOD_SHIFT) != 0;
        s.control = (mods & KMOD_CTRL) != 0;
        s.alt = (mods & KMOD_ALT) != 0;
        s.capsLock = (mods & KMOD_CAPS) != 0;
        s.numLock = (mods & KMOD_NUM) != 0;
        break;
    }
    case SDL_MOUSEMOTION:
        s.leftButton = (e.motion.state & SDL_BUTTON_LMASK) != 0;
        s.rightButton = (e.motion.state & SDL_BUTTON_RMASK) != 0;
        s.middleButton = (e.motion.state & SDL_BUTTON_MMASK) != 0;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = e.button.state == SDL_PRESSED;
        if (e.button.button == SDL_BUTTON_LEFT)
            s.leftButton = down;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            s.rightButton = down;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            s.middleButton = down;
        break;
    }
    default:
        break;
    }
    return s;
}

void Dispatch(const SDL_Event& e) {
    if (!gEventInputKnown) {
        SetEventInputState(LiveInputState());
        gEventInputKnown = true;
    }
    SetEventInputState(InputStateOfEvent(e, EventInputState()));
    DeliverTextEditing(e);
    // A copy, so that a handler that installs another one keeps running on a live object.
    const auto handler = gEventHandler;
    if (handler)
        handler(e);
}

} // namespace

void SetEventHandler(std::function<void(const SDL_Event&)> handler) {
    gEventHandler = std::move(handler);
}

NestedLoopPass RunNestedLoopPass(uint32 timeoutMs, uint32& message, uintptr_t& word1, uintptr_t& word2) {
    NestedLoopPass pass = NestedLoopPass::kNothing;
    SDL_Event event;
    if (EnsureEventsStarted()) {
        if (SDL_WaitEventTimeout(&event, int(timeoutMs)) != 0) {
            if (TakePostedWindowsMessageWide(event, message, word1, word2)) {
                pass = NestedLoopPass::kPosted;
            } else {
                Dispatch(event);
                pass = NestedLoopPass::kDispatched;
            }
        }
    } else {
        MacTools::Sleep(timeoutMs);
    }
    FireDueMainThreadTimers();
    return pass;
}

void RunFrameLoop(const std::function<bool()>& quitRequested, const std::function<void()>& idle) {
    const bool haveEvents = EnsureEventsStarted();
    for (;;) {
        bool quit = false;
        try {
            quit = quitRequested();
            if (!quit) {
                SDL_Event event;
                if (haveEvents) {
                    if (SDL_WaitEventTimeout(&event, 1) != 0)
                        Dispatch(event);
                } else {
                    MacTools::Sleep(1); // keep the pace of a loop that waits for events
                }
                FireDueMainThreadTimers();
                // While the system is locked (a modal alert, the program in the background) events
                // are still taken, but no idle work runs.
                if (idle && !MacGlobals::IsSystemLocked())
                    idle();
            }
        } catch (...) {
            // One failing pass must not end the program: drop it and go on with the next.
        }
        if (quit)
            break;
    }
}

} // namespace platform
