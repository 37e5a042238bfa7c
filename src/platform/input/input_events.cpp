#include "platform/input/input_events.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "os/key_state.h"
#include "platform/desktop/gl_window.h"
#include "platform/input/posted_events.h"
#include "platform/input/virtual_keys.h"
#include "platform/loop/frame_loop.h"

namespace platform {
namespace {

int32 ButtonNumber(uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 3;
    default:
        return sdlButton; // the side buttons keep SDL's numbers 4 and 5
    }
}

bool IsModifierScanCode(SDL_Scancode scan) {
    return (scan >= SDL_SCANCODE_LCTRL && scan <= SDL_SCANCODE_RGUI) || scan == SDL_SCANCODE_CAPSLOCK;
}

// Fills the window facts of the event's window: whether the point lies inside it, full screen,
// focus. Without such a window the defaults stand.
void AddWindowFacts(uint32 windowId, InputEvent& out) {
    SDL_Window* window = windowId != 0 ? SDL_GetWindowFromID(windowId) : nullptr;
    if (!window)
        return;
    const uint32 flags = SDL_GetWindowFlags(window);
    out.fullScreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    out.windowFocused = (flags & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS)) != 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    out.inDisplay = out.x >= 0 && out.y >= 0 && out.x < w && out.y < h;
}

// A mouse point of the main window moved onto the picture drawn there (they differ while the window
// is kept at a size it was given from outside): inside the display only where the picture shows.
void PlaceOnPicture(uint32 windowId, InputEvent& out) {
    int32 top = 0, width = 0, height = 0;
    if (!GetMainWindowPicture(windowId, top, width, height))
        return;
    out.y -= top;
    out.inDisplay = out.inDisplay && out.x < width && out.y >= 0 && out.y < height;
}

uint32 CurrentModifiers() {
    return ModifierMaskFromSdl(SDL_GetModState());
}

std::function<void(const InputEvent&)> gInputHandler;

// The held keys as of the last key event the loop handed on. SDL counts a key as it takes the key's
// event from the system, ahead of the program, so the keys it says are held now may be those of
// events still in its queue: a Shift-click whose Shift release came in with it would lose its
// Shift. Mouse events carry no keys of their own; handed on in order, they take these instead.
constexpr uint32 kHeldKeyBits = kModifierCommand | kModifierShift | kModifierOption | kModifierControl;
bool gKeysOfLastKeyEventKnown = false;
uint32 gKeysOfLastKeyEvent = 0;

void KeepInOrder(InputEvent& in) {
    switch (in.kind) {
    case InputKind::kKeyDown:
    case InputKind::kKeyRepeat:
    case InputKind::kKeyUp:
        gKeysOfLastKeyEvent = in.modifiers & kHeldKeyBits;
        gKeysOfLastKeyEventKnown = true;
        break;
    case InputKind::kMouseDown:
    case InputKind::kMouseUp:
    case InputKind::kMouseMoved:
    case InputKind::kMouseWheel:
        // The lock keys stay as SDL has them now: they change without key events too.
        if (gKeysOfLastKeyEventKnown)
            in.modifiers = (in.modifiers & ~kHeldKeyBits) | gKeysOfLastKeyEvent;
        break;
    case InputKind::kActivated:
    case InputKind::kDeactivated:
        // Keys may go up while another program has the keyboard, with no event of ours: after a
        // change of focus SDL's own count, which it sets right as the focus comes back, holds.
        gKeysOfLastKeyEventKnown = false;
        break;
    default:
        break;
    }
}

} // namespace

uint32 ModifierMaskFromSdl(uint32 mods) {
    uint32 mask = 0;
    if (mods & KMOD_GUI)
        mask |= kModifierCommand;
    if (mods & KMOD_SHIFT)
        mask |= kModifierShift;
    if (mods & KMOD_CAPS)
        mask |= kModifierCapsLock;
    if (mods & KMOD_ALT)
        mask |= kModifierOption;
    if (mods & KMOD_CTRL)
        mask |= kModifierControl;
    if (mods & KMOD_NUM)
        mask |= kModifierNumLock;
    return mask;
}

uint32 HeldModifiers() {
    return CurrentModifiers();
}

uint32 EventModifiers() {
    const InputState s = EventInputState();
    uint32 mask = 0;
    if (s.command)
        mask |= kModifierCommand;
    if (s.shift)
        mask |= kModifierShift;
    if (s.capsLock)
        mask |= kModifierCapsLock;
    if (s.alt)
        mask |= kModifierOption;
    if (s.control)
        mask |= kModifierControl;
    if (s.numLock)
        mask |= kModifierNumLock;
    return mask;
}

InputEvent TranslateEvent(const SDL_Event& e) {
    InputEvent out;
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID)
            break;
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputKind::kMouseDown : InputKind::kMouseUp;
        out.button = ButtonNumber(e.button.button);
        out.x = e.button.x;
        out.y = e.button.y;
        out.modifiers = CurrentModifiers();
        AddWindowFacts(e.button.windowID, out);
        PlaceOnPicture(e.button.windowID, out);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            break;
        out.kind = InputKind::kMouseMoved;
        out.x = e.motion.x;
        out.y = e.motion.y;
        out.modifiers = CurrentModifiers();
        AddWindowFacts(e.motion.windowID, out);
        PlaceOnPicture(e.motion.windowID, out);
        break;
    case SDL_MOUSEWHEEL:
        if (e.wheel.y == 0)
            break; // a sideways turn: the game has no horizontal wheel
        out.kind = InputKind::kMouseWheel;
        out.wheelNotches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) // the smallest turn has no opposite: the most
            out.wheelNotches = e.wheel.y == INT32_MIN ? INT32_MAX : -e.wheel.y;
        out.x = e.wheel.mouseX;
        out.y = e.wheel.mouseY;
        out.modifiers = CurrentModifiers();
        AddWindowFacts(e.wheel.windowID, out);
        PlaceOnPicture(e.wheel.windowID, out);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.kind = e.type == SDL_KEYUP ? InputKind::kKeyUp
                   : e.key.repeat != 0 ? InputKind::kKeyRepeat
                                       : InputKind::kKeyDown;
        out.scanCode = static_cast<uint32>(e.key.keysym.scancode);
        out.virtualKey = MacScanCodeToPCVirtual(out.scanCode);
        out.modifiers = ModifierMaskFromSdl(e.key.keysym.mod);
        out.modifierKey = IsModifierScanCode(e.key.keysym.scancode);
        AddWindowFacts(e.key.windowID, out);
        break;
    case SDL_TEXTINPUT:
        out.kind = InputKind::kText;
        out.text.assign(e.text.text, ::strnlen(e.text.text, sizeof e.text.text));
        out.modifiers = CurrentModifiers();
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.kind = InputKind::kActivated;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.kind = InputKind::kDeactivated;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            out.kind = InputKind::kExposed;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (TakeMainWindowSizeToFollow(e.window.windowID, out.x, out.y))
                out.kind = InputKind::kResized;
            break;
        default:
            break;
        }
        break;
    case SDL_QUIT:
        out.kind = InputKind::kQuit;
        break;
    default:
        if (TakePostedWindowsMessage(e, out.message, out.wParam, out.lParam))
            out.kind = InputKind::kWindowsMessage;
        break;
    }
    return out;
}

void SetInputEventHandler(std::function<void(const InputEvent&)> handler) {
    gInputHandler = std::move(handler);
    gKeysOfLastKeyEventKnown = false;
    if (!gInputHandler) {
        SetEventHandler(nullptr);
        return;
    }
    SetEventHandler([](const SDL_Event& e) {
        InputEvent in = TranslateEvent(e);
        KeepInOrder(in);
        const auto handler = gInputHandler;
        if (handler)
            handler(in);
    });
    // A size the main window kept from outside while no handler took the events (a window manager
    // that sizes the window as it appears, during the start-up's own waits) is handed on now: the
    // window manager does not give it again, and the picture would keep the game's size until the
    // next resize. Only while the window still has it.
    int32 width = 0, height = 0, nowWidth = 0, nowHeight = 0;
    if (TakeMainWindowSizeToFollow(MainWindowEventId(), width, height) && GetMainWindowSize(nowWidth, nowHeight) &&
        nowWidth == width && nowHeight == height) {
        InputEvent resized;
        resized.kind = InputKind::kResized;
        resized.x = width;
        resized.y = height;
        const auto handler = gInputHandler;
        handler(resized);
    }
}

} // namespace platform
