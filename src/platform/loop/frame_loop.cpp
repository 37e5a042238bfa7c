#include "platform/loop/frame_loop.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <utility>

#include "os/alerts.h"
#include "os/clock.h"
#include "os/frame_log.h"
#include "os/key_state.h"
#include "os/main_thread_timers.h"
#include "os/system_lock.h"
#include "platform/desktop/desktop_hooks.h"
#include "platform/desktop/gl_window.h"
#include "platform/input/posted_events.h"
#include "platform/input/text_editing.h"
#include "platform/input/virtual_keys.h"

namespace platform {
namespace {

constexpr uint64 kFrameNsPerSecond = 1000000000u;
constexpr uint64 kFrameNsPerMs = 1000000u;
// Without pacing a pass waits this long for an event, as the loop always did.
constexpr uint64 kUnpacedWaitNs = kFrameNsPerMs;

std::function<void(const SDL_Event&)> gEventHandler;
bool gEventInputKnown = false;
std::atomic<uint32> gFrameRate{kDefaultFrameRate};
// The window whose events the loop last saw: SDL can sleep until input only while one exists.
uint32 gWindowId = 0;
// An event counter that WakeFrameLoop bumps; the loop sleeps on it when SDL cannot wait itself.
std::atomic<int> gWakeFd{-1};
// True while the loop waits inside SDL, which wakes for a pushed event.
std::atomic<bool> gWaitingInSdl{false};
// Set by every wake, taken by the loop once it has marked itself waiting in SDL: a wake that found
// the loop not waiting yet pushed no event, and the loop must not then sleep to the time-out.
std::atomic<bool> gWakePending{false};
// Tests' stand-in for SDL's wait (see detail::SetSdlWaitSteps).
detail::SdlWaitSteps gSdlWaitSteps;

// The user event type that only ends a wait, registered with SDL on first use.
uint32 WakeEventType() {
    static const uint32 type =
        SDL_WasInit(SDL_INIT_EVENTS) != 0 ? SDL_RegisterEvents(1) : static_cast<uint32>(-1);
    return type;
}

int WakeFd() {
    int fd = gWakeFd.load();
    if (fd < 0) {
        fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        int expected = -1;
        if (fd >= 0 && !gWakeFd.compare_exchange_strong(expected, fd)) {
            ::close(fd);
            fd = expected;
        }
    }
    return fd;
}

// When the next frame starts. The frame loop and the nested loops run from its handlers keep this
// one schedule, so that frames keep their cadence into and out of a modal loop; 0 until a loop has
// run: the first frame is due at once.
uint64 gNextFrame = 0;

// The locked-frame call of the frame loop that is running, for the nested loops run from inside it;
// null outside the loop.
const std::function<void()>* gLockedFrame = nullptr;

// A frame that falls due while the system is locked goes to the frame loop's locked-frame call.
void RunLockedFrame() {
    if (gLockedFrame != nullptr && *gLockedFrame)
        (*gLockedFrame)();
}

// The frames started so far and when the last two started (see GetFrameStarts).
FrameStarts gFrameStarts;
uint64 gFrameStart = 0;

// True when a frame is due now (at frame rate 0, always). The next one is then due a frame after
// this one fell due, not after the pass that found it: a pass comes a little late (waits end on
// whole milliseconds, a pass finishes what it was doing), and counting from it would lengthen
// every frame by that much. A frame that came a whole frame late or more (a stall) counts from
// now, so that a stall brings one frame and not a burst of them.
bool StartFrameIfDue(uint32 rate) {
    const uint64 now = MonotonicNanoseconds();
    if (rate != 0 && now < gNextFrame)
        return false;
    const uint64 period = rate == 0 ? 0 : kFrameNsPerSecond / rate;
    const bool onTime = now - gNextFrame < period;
    gNextFrame = (onTime ? gNextFrame : now) + period;
    ++gFrameStarts.count;
    gFrameStarts.previousStart = gFrameStart;
    gFrameStart = now;
    NoteFrameStart(now);
    return true;
}

// A schedule more than a frame ahead of the clock was kept on another clock (the clock source was
// replaced) or at a lower frame rate: followed, it would hold the loop back for as long as the two
// differ, minutes even. The next frame then comes a frame from now.
void HoldScheduleWithinAFrame(uint32 rate) {
    if (rate == 0)
        return;
    const uint64 now = MonotonicNanoseconds();
    const uint64 period = kFrameNsPerSecond / rate;
    if (gNextFrame > now && gNextFrame - now > period)
        gNextFrame = now + period;
}

// The nanoseconds to wait: until the next frame or the next timer, whichever comes first.
uint64 WaitNs(uint64 nextFrame) {
    uint64 until = nextFrame;
    uint64 timer = 0;
    if (NextMainThreadTimerDue(timer) && timer < until)
        until = timer;
    const uint64 now = MonotonicNanoseconds();
    return until > now ? until - now : 0;
}

// SDL sleeps until input or a pushed event only while a window exists (and only on a driver that
// can wait); otherwise its wait polls every millisecond, so the loop then sleeps on its own wake
// counter instead.
bool SdlCanWait() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    // The offscreen and dummy drivers have no wait of their own: SDL would poll every millisecond.
    // They bring no input either, so the loop's own wait loses nothing.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0))
        return false;
    if (gWindowId != 0 && SDL_GetWindowFromID(gWindowId))
        return true;
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window)
        window = SDL_GetMouseFocus();
    gWindowId = window ? SDL_GetWindowID(window) : 0;
    return window != nullptr;
}

// Waits inside SDL up to `timeoutMs` for an event, ending at once for a wake that came since the
// last wait; true with the event taken.
bool WaitInSdl(SDL_Event& event, int timeoutMs) {
    if (gSdlWaitSteps.beforeWaiting)
        gSdlWaitSteps.beforeWaiting();
    // Marked waiting before the wake is looked for: a wake either finds the mark and pushes an
    // event that ends the wait, or comes before it and is found here (both sequentially
    // consistent, so that one of the two sees the other).
    gWaitingInSdl.store(true);
    if (gWakePending.exchange(false)) {
        gWaitingInSdl.store(false);
        return SDL_PollEvent(&event) != 0;
    }
    const int got =
        gSdlWaitSteps.wait ? gSdlWaitSteps.wait(event, timeoutMs) : SDL_WaitEventTimeout(&event, timeoutMs);
    gWaitingInSdl.store(false);
    return got != 0;
}

// Waits up to `ns` for an event (none waiting when called); true with the event taken.
bool WaitForEvent(SDL_Event& event, bool haveEvents, uint64 ns) {
    if (ns == 0)
        return false;
    // Whole milliseconds, rounded up: a wait that ends early only makes another pass that waits.
    const uint64 ms = (ns + kFrameNsPerMs - 1) / kFrameNsPerMs;
    if (auto observer = detail::CurrentSleepObserver())
        observer(static_cast<uint32>(std::min<uint64>(ms, 0xFFFFFFFFu)));
    if (haveEvents && (gSdlWaitSteps.wait || SdlCanWait()))
        return WaitInSdl(event, static_cast<int>(std::min<uint64>(ms, 0x7FFFFFFF)));
    const int wake = WakeFd();
    if (wake >= 0) {
        pollfd p{wake, POLLIN, 0};
        const timespec timeout{static_cast<time_t>(ns / kFrameNsPerSecond),
                               static_cast<long>(ns % kFrameNsPerSecond)};
        // A signal ends the wait too: the next pass looks at once at what it brought.
        if (::ppoll(&p, 1, &timeout, nullptr) > 0) {
            uint64 count = 0;
            [[maybe_unused]] const ssize_t drained = ::read(wake, &count, sizeof(count));
        }
    } else {
        MacTools::Sleep(static_cast<uint32>(std::min<uint64>(ms, 1))); // no counter: a short nap
    }
    return haveEvents && SDL_PollEvent(&event) != 0;
}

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
        s.command = (mods & KMOD_GUI) != 0;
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

// A window event tells which window the loop can wait on; a window that is gone no longer counts.
// A size change goes to the main window's keeper of its size.
void NoteWindow(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT)
        return;
    gWindowId = e.window.windowID;
    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        NoteWindowSizeChanged(e.window.windowID, e.window.data1, e.window.data2);
}

// The buttons let go while the window was away (see ReleaseButtonsLetGoUnseen below).
std::function<detail::MouseButtonsSeen()> gMouseButtonsSource;
// Buttons SDL counts held that the player let go unseen (SDL_BUTTON masks).
uint32 gButtonsReleasedUnseen = 0;
// Buttons whose press went to the handler and whose release has not yet.
uint32 gButtonsHandedOn = 0;

uint32 ButtonMask(uint8 button) {
    return button >= 1 && button <= 32 ? 1u << (button - 1) : 0;
}

// A drop on the window comes with a name, and a long composition with its text, that SDL hands over
// to the program: each goes back once the event has been dispatched, even when a handler leaves by
// an exception.
struct DroppedNameReturn {
    const SDL_Event& event;
    ~DroppedNameReturn() {
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
            SDL_free(event.drop.file);
        else if (event.type == SDL_TEXTEDITING_EXT)
            SDL_free(event.editExt.text);
    }
};

void DispatchOne(const SDL_Event& e) {
    const DroppedNameReturn dropped{e};
    NoteWindow(e);
    if (e.type == WakeEventType())
        return; // only there to end a wait
    if (!gEventInputKnown) {
        SetEventInputState(LiveInputState());
        gEventInputKnown = true;
    }
    SetEventInputState(InputStateOfEvent(e, EventInputState()));
    if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.which != SDL_TOUCH_MOUSEID) {
        if (e.type == SDL_MOUSEBUTTONDOWN)
            gButtonsHandedOn |= ButtonMask(e.button.button);
        else
            gButtonsHandedOn &= ~ButtonMask(e.button.button);
    }
    DeliverTextEditing(e);
    // The player chose another keyboard layout: the keys take their virtual keys from it from now
    // on, as typed text does.
    if (e.type == SDL_KEYMAPCHANGED)
        ResetVirtualKeyTable();
    // A copy, so that a handler that installs another one keeps running on a live object.
    const auto handler = gEventHandler;
    if (handler)
        handler(e);
}

// ---- Buttons let go while the window was away ----
// X sends no release to a window that is unmapped (minimised, or on a workspace switched away from
// in the middle of a drag): SDL then counts the button held, puts it in every motion's state, and
// ignores its next press as no change. When the window comes back the loop asks the display server
// what is held, sends the game the releases it missed, and keeps those buttons out of SDL's count
// until SDL sees them go up again.

detail::MouseButtonsSeen AskMouseButtons() {
    if (gMouseButtonsSource)
        return gMouseButtonsSource();
    detail::MouseButtonsSeen seen;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return seen; // no display to ask: nothing counted, nothing to mend
    // The server first: its answer comes after every event it sent before, which the pump then
    // hands to SDL, so a release on its way is counted and not taken for one missed.
    seen.held = SDL_GetGlobalMouseState(nullptr, nullptr);
    SDL_PumpEvents();
    seen.counted = SDL_GetMouseState(nullptr, nullptr);
    return seen;
}

// The window is back in front of the player: mapped, shown, restored, the pointer or the focus
// regained.
bool WindowComesBack(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT)
        return false;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        return true;
    default:
        return false;
    }
}

SDL_Event ButtonEvent(uint32 type, uint8 button, uint32 windowId, int32 x, int32 y) {
    SDL_Event b{};
    b.type = type;
    b.button.timestamp = SDL_GetTicks();
    b.button.windowID = windowId;
    b.button.button = button;
    b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = x;
    b.button.y = y;
    return b;
}

void DispatchButton(uint32 type, uint8 button, uint32 windowId, int32 x, int32 y) {
    DispatchOne(ButtonEvent(type, button, windowId, x, y));
}

void ReleaseButtonsLetGoUnseen(uint32 windowId) {
    const detail::MouseButtonsSeen seen = AskMouseButtons();
    const uint32 lost = seen.counted & ~seen.held & ~gButtonsReleasedUnseen;
    if (lost == 0)
        return;
    gButtonsReleasedUnseen |= lost;
    int x = 0;
    int y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_GetMouseState(&x, &y);
    for (uint8 button = 1; button <= 32; ++button)
        if ((lost & gButtonsHandedOn & ButtonMask(button)) != 0)
            DispatchButton(SDL_MOUSEBUTTONUP, button, windowId, x, y);
}

void Dispatch(const SDL_Event& e) {
    if (WindowComesBack(e))
        ReleaseButtonsLetGoUnseen(e.window.windowID);
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (gButtonsReleasedUnseen != 0 && e.motion.which != SDL_TOUCH_MOUSEID) {
            // A button held again that SDL counted held all along: SDL swallowed its press.
            const uint32 pressed = gButtonsReleasedUnseen & AskMouseButtons().held;
            gButtonsReleasedUnseen &= ~pressed;
            for (uint8 button = 1; button <= 32; ++button)
                if ((pressed & ButtonMask(button)) != 0)
                    DispatchButton(SDL_MOUSEBUTTONDOWN, button, e.motion.windowID, e.motion.x, e.motion.y);
            SDL_Event motion = e;
            motion.motion.state &= ~gButtonsReleasedUnseen;
            DispatchOne(motion);
            return;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID)
            break;
        const uint32 mask = ButtonMask(e.button.button);
        // The release of a press SDL swallowed: the game gets the whole click.
        if (e.type == SDL_MOUSEBUTTONUP && (gButtonsReleasedUnseen & mask) != 0)
            DispatchButton(SDL_MOUSEBUTTONDOWN, e.button.button, e.button.windowID, e.button.x, e.button.y);
        gButtonsReleasedUnseen &= ~mask;
        break;
    }
    default:
        break;
    }
    DispatchOne(e);
}

// Runs `work`, and when the frame log is on tells `note` how long it took.
template <typename Work> void TimedForFrameLog(Work&& work, void (*note)(uint64)) {
    if (!FrameLogOn()) {
        work();
        return;
    }
    const uint64 start = MonotonicNanoseconds();
    work();
    note(MonotonicNanoseconds() - start);
}

// Dispatch and the due timers, timed for the frame log when it is on.
void DispatchLogged(const SDL_Event& e) {
    TimedForFrameLog([&] { Dispatch(e); }, &NoteFrameEvent);
}

void FireDueTimersLogged() {
    TimedForFrameLog(&FireDueMainThreadTimers, &NoteFrameTimers);
}

// How many events wait in SDL's queue now (what the display sent that SDL has not read yet aside).
int EventsWaiting() {
    return std::max(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

// True when the next event waiting is a posted message (a nested pass hands one back instead of
// dispatching it).
bool PostedMessageNext() {
    SDL_Event next;
    uint32 message = 0;
    uintptr_t word1 = 0, word2 = 0;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           TakePostedWindowsMessageWide(next, message, word1, word2);
}

// Dispatches the event a pass took, then the events that were queued behind it, until `stop()` is
// true (or, with `toPosted`, until a posted message is next: a nested pass hands that back on a pass
// of its own). A frame that took a frame's length or more is due again at once, and SDL keeps every
// motion of the mouse: taken one a frame, the input piled up, the pointer lagged further behind
// and, once the queue was full, SDL dropped new clicks and releases. Only the events queued before
// the first was dispatched are taken, so that handlers that push events of their own, or a flood,
// still leave room for the frame. SDL ends a run of polls at a marker it queues behind what it last
// read from the display (its poll then finds nothing); one poll more takes that marker here, or the
// next pass would find it first and take no event.
void DispatchWithEventsWaiting(const SDL_Event& first, const std::function<bool()>& stop, bool toPosted) {
    const int waiting = EventsWaiting();
    DispatchLogged(first);
    SDL_Event event;
    for (int polls = waiting + 1;
         polls > 0 && !(stop && stop()) && !(toPosted && PostedMessageNext()) && SDL_PollEvent(&event) != 0;
         --polls)
        DispatchLogged(event);
}

} // namespace

uint32 MouseButtonsReleasedUnseen() {
    return gButtonsReleasedUnseen;
}

void detail::SetSdlWaitSteps(SdlWaitSteps steps) {
    gSdlWaitSteps = std::move(steps);
}

void detail::SetMouseButtonsSource(std::function<MouseButtonsSeen()> source) {
    gMouseButtonsSource = std::move(source);
}

void SetEventHandler(std::function<void(const SDL_Event&)> handler) {
    gEventHandler = std::move(handler);
}

void SetFrameRate(uint32 framesPerSecond) {
    gFrameRate.store(framesPerSecond);
}

uint32 GetFrameRate() {
    return gFrameRate.load();
}

FrameStarts GetFrameStarts() {
    return gFrameStarts;
}

void WakeFrameLoop() {
    // The loop's own thread is not waiting: a wake from it (an event posted or a timer added in a
    // handler) must not cut the next wait short. The paced loops look at their events and timers
    // before they wait; a modal loop's unpaced pass takes the event at once and sees the timer
    // when its caller's time-out ends.
    if (!IsMainThread())
        gWakePending.store(true);
    const int wake = gWakeFd.load();
    if (wake >= 0) {
        const uint64 one = 1;
        // A full counter already wakes the loop: a failed write loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof(one));
    }
    // SDL's own wait wakes for an event pushed from another thread.
    if (gWaitingInSdl.load()) {
        const uint32 type = WakeEventType();
        if (type != static_cast<uint32>(-1)) {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        }
    }
}

NestedLoopPass RunNestedLoopPass(uint32 timeoutMs, uint32& message, uintptr_t& word1, uintptr_t& word2) {
    NestedLoopPass pass = NestedLoopPass::kNothing;
    SDL_Event event;
    if (EnsureEventsStarted()) {
        if (WaitInSdl(event, static_cast<int>(std::min<uint32>(timeoutMs, 0x7FFFFFFF)))) {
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

NestedLoopPass RunPacedNestedLoopPass(bool& frameDue, uint32& message, uintptr_t& word1, uintptr_t& word2,
                                      const std::function<bool()>& loopEnds) {
    OpenFrameLogFromEnvironment();
    const bool haveEvents = EnsureEventsStarted();
    WakeEventType(); // a modal loop may run before the frame loop ever has
    const uint32 rate = gFrameRate.load();
    NestedLoopPass pass = NestedLoopPass::kNothing;
    SDL_Event event;
    bool got = haveEvents && SDL_PollEvent(&event) != 0;
    HoldScheduleWithinAFrame(rate);
    if (!got)
        got = WaitForEvent(event, haveEvents, rate == 0 ? kUnpacedWaitNs : WaitNs(gNextFrame));
    if (got) {
        if (TakePostedWindowsMessageWide(event, message, word1, word2)) {
            pass = NestedLoopPass::kPosted;
        } else {
            DispatchWithEventsWaiting(event, loopEnds, true);
            pass = NestedLoopPass::kDispatched;
        }
    }
    FireDueTimersLogged();
    frameDue = StartFrameIfDue(rate);
    if (frameDue && MacGlobals::IsSystemLocked())
        RunLockedFrame();
    return pass;
}

void RunFrameLoop(const std::function<bool()>& quitRequested, const std::function<void()>& idle,
                  const std::function<void()>& lockedFrame) {
    OpenFrameLogFromEnvironment();
    const bool haveEvents = EnsureEventsStarted();
    WakeEventType(); // registered before any other thread may want to push one
    gNextFrame = MonotonicNanoseconds();
    const std::function<void()>* const outerLockedFrame = std::exchange(gLockedFrame, &lockedFrame);
    for (;;) {
        bool quit = false;
        try {
            quit = quitRequested();
            if (!quit) {
                const uint32 rate = gFrameRate.load();
                SDL_Event event;
                bool got = haveEvents && SDL_PollEvent(&event) != 0;
                HoldScheduleWithinAFrame(rate);
                if (!got)
                    got = WaitForEvent(event, haveEvents, rate == 0 ? kUnpacedWaitNs : WaitNs(gNextFrame));
                if (got)
                    DispatchWithEventsWaiting(event, quitRequested, false);
                FireDueTimersLogged();
                if (StartFrameIfDue(rate)) {
                    // While the system is locked (a modal alert, the program in the background)
                    // events are still taken, but no idle work runs; the frame goes to the
                    // locked-frame call, when there is one.
                    if (!MacGlobals::IsSystemLocked()) {
                        if (idle) {
                            const uint64 start = FrameLogOn() ? MonotonicNanoseconds() : 0;
                            idle();
                            if (start != 0 && FrameLogOn())
                                NoteFrameIdle(start, MonotonicNanoseconds());
                        }
                    } else {
                        RunLockedFrame();
                    }
                }
            }
        } catch (...) {
            // One failing pass must not end the program: drop it and go on with the next.
        }
        if (quit)
            break;
    }
    gLockedFrame = outerLockedFrame;
}

} // namespace platform

namespace platform {
namespace {

// Every program that runs the frame loop wakes it for the timers added from other threads and has
// the desktop's hooks (the alert box, the live keyboard and mouse) from its start.
[[maybe_unused]] const bool gLoopHooksInstalled = [] {
    SetMainThreadTimerWake(&WakeFrameLoop);
    InstallDesktopHooks();
    return true;
}();

} // namespace
} // namespace platform
