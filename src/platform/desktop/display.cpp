#include "platform/desktop/display.h"

#include <SDL.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/cursors.h"
#include "platform/desktop/desktop_clipboard.h"
#include "platform/desktop/display_loss.h"
#include "platform/desktop/driver_allocations.h"

namespace platform {
namespace {

// A hang-up (the terminal the game was started from closing) goes on as SIGTERM, which SDL turns
// into a quit at the next pump: the game saves its city and ends. Left at its default, a hang-up
// ended the process at once, in the middle of a save too, and the city was lost.
void HangUpAsTermination(int) {
    const int saved = errno;
    ::kill(::getpid(), SIGTERM);
    errno = saved;
}

// Only a hang-up left at its default is taken (one ignored at start, by nohup, stays ignored), and
// only while SIGTERM has a handler, as SDL installs one for it when its events start.
void CatchHangUp() {
    struct sigaction hangUp {};
    struct sigaction termination {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_DFL ||
        ::sigaction(SIGTERM, nullptr, &termination) != 0 || termination.sa_handler == SIG_DFL ||
        termination.sa_handler == SIG_IGN)
        return;
    hangUp.sa_handler = &HangUpAsTermination;
    sigemptyset(&hangUp.sa_mask);
    hangUp.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &hangUp, nullptr);
}

void ReleaseHangUp() {
    struct sigaction hangUp {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == &HangUpAsTermination)
        ::signal(SIGHUP, SIG_DFL);
}

// Why no display opened, naming the display the environment gives, if any: a DISPLAY that names a
// server that is not there is told apart from none at all.
std::string NoDisplayReason() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string named;
    if (x11 != nullptr && *x11 != '\0')
        named = std::string("the X display \"") + x11 + "\" (DISPLAY)";
    if (wayland != nullptr && *wayland != '\0')
        named += (named.empty() ? "" : " and ") + std::string("the Wayland display \"") + wayland +
                 "\" (WAYLAND_DISPLAY)";
    if (named.empty())
        return "no X11 or Wayland display was found: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return named + " could not be opened: is its server running, and may this user reach it?";
}

} // namespace

bool StartDisplay(std::string& reason) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    const DriverAllocations driverCaches;
    // A click-to-focus window manager gives the window the focus on the press and then replays the
    // press; SDL would drop a press that close behind the focus, and with it the player's first
    // click back in the game. (The variable SDL_MOUSE_FOCUS_CLICKTHROUGH still overrides this.)
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A composition longer than the short editing event holds (ten CJK characters) comes whole, in
    // the extended event, rather than cut off where the player is still typing.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* error = SDL_GetError();
        reason = error && *error ? error : "the video subsystem did not start";
        return false;
    }
    // Without a display server SDL falls back to a driver that shows nothing; that is a display only
    // when it was asked for by name (SDL_VIDEODRIVER, as the tests do).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool showsNothing = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                                         std::strcmp(driver, "evdev") == 0);
    if (showsNothing && (!asked || !*asked)) {
        reason = NoDisplayReason();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    CatchHangUp();
    WatchForDisplayLoss();
    return true;
}

void StopDisplay() {
    ReleaseSystemCursors();
    ForgetOwnDesktopClipboard();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        StopWatchingForDisplayLoss();
        ReleaseHangUp();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

std::string DisplayDriverName() {
    const char* name = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

bool FlushPendingEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    // Pumping also turns a termination signal that arrived since the last pump into a quit event.
    SDL_PumpEvents();
    // A drop's name and a long composition's text are the program's to give back: flushed with
    // their events, they would be lost.
    SDL_Event drops[16];
    for (int n; (n = SDL_PeepEvents(drops, 16, SDL_GETEVENT, SDL_DROPFILE, SDL_DROPTEXT)) > 0;) {
        for (int i = 0; i < n; ++i)
            SDL_free(drops[i].drop.file);
    }
    for (int n;
         (n = SDL_PeepEvents(drops, 16, SDL_GETEVENT, SDL_TEXTEDITING_EXT, SDL_TEXTEDITING_EXT)) > 0;) {
        for (int i = 0; i < n; ++i)
            SDL_free(drops[i].editExt.text);
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_QUIT - 1);
    SDL_FlushEvents(SDL_QUIT + 1, SDL_LASTEVENT);
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

bool QuitRequestPending() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    // Pumping turns a window close or a termination signal into its quit event.
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

bool FlushInputEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    SDL_PumpEvents();
    // A release dropped here would leave its key held in the game (every later click would carry
    // it) and its button's capture on, until the player happened to press them again. A release
    // whose own press is dropped goes with it: the game never saw that key or button go down. The
    // presses of Shift, Control, Alt and the GUI keys stay, with their releases: they do nothing
    // of their own, but the game counts the keys held from them, and a Control pressed meanwhile and
    // still held would be missing from every click after it until the next key. The queue is walked
    // in order.
    struct Dropped {
        std::bitset<SDL_NUM_SCANCODES> keys;
        std::bitset<256> buttons;
    } dropped;
    SDL_FilterEvents(
        [](void* context, SDL_Event* e) -> int {
            auto& pressed = *static_cast<Dropped*>(context);
            switch (e->type) {
            case SDL_KEYDOWN:
                if (e->key.repeat == 0 && e->key.keysym.scancode >= SDL_SCANCODE_LCTRL &&
                    e->key.keysym.scancode <= SDL_SCANCODE_RGUI)
                    return 1;
                // An auto-repeat is of a key that went down before: its release still counts.
                if (e->key.repeat == 0 && e->key.keysym.scancode < SDL_NUM_SCANCODES)
                    pressed.keys.set(e->key.keysym.scancode);
                return 0;
            case SDL_KEYUP:
                if (e->key.keysym.scancode < SDL_NUM_SCANCODES && pressed.keys.test(e->key.keysym.scancode)) {
                    pressed.keys.reset(e->key.keysym.scancode);
                    return 0;
                }
                return 1;
            case SDL_MOUSEBUTTONDOWN:
                pressed.buttons.set(e->button.button);
                return 0;
            case SDL_MOUSEBUTTONUP:
                if (pressed.buttons.test(e->button.button)) {
                    pressed.buttons.reset(e->button.button);
                    return 0;
                }
                return 1;
            case SDL_TEXTINPUT:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEWHEEL:
                return 0;
            default:
                return 1;
            }
        },
        &dropped);
    return true;
}

void SetSystemCursorVisible(bool visible) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace platform
