// Arbitrary runs of the pointer and window events the desktop sends, through the game's event
// handler: button presses and releases of any SDL button number (0 to 255, a touch's or a mouse's),
// motions and wheel turns at any point (far outside the window too), inside or outside the
// display, full screen or not, with any modifiers; focus gained and lost, paints, sizes of any
// value, quits taken or cancelled, keys and text, and the system locked and unlocked from outside
// (an alert). Each event is 12 bytes: [what][8 bytes: two int32 values][button][modifiers][flags].
// Whatever the order, the canvas never sees a game button pressed twice without its release in
// between, nor a press, a move or a wheel turn while the system is locked, nor a character beyond
// one UTF-16 unit, nor a character while Command is held; and once the handler is gone the
// system's lock is as it was before.
#include <SDL.h>
#include <stddef.h>
#include <stdint.h>

#include <cstring>

#include "app/platform/platform_input.h"
#include "common/fuzz_byte_reader.h"
#include "gfx2d/canvas_platform_input.h"
#include "os/system_lock.h"
#include "platform/input/input_events.h"

namespace {

struct CheckingCanvas : cIKWCanvasPlatformInput {
    bool leftDown = false;
    bool rightDown = false;
    uint32 modifiers = 0; // those of the last key or modifier change handed on

    static void RefusedWhileLocked() {
        if (MacGlobals::IsSystemLocked())
            __builtin_trap();
    }
    static void Press(bool& down) {
        if (down)
            __builtin_trap(); // a second press of a game button before its release
        down = true;
        RefusedWhileLocked();
    }
    void OnLButtonDown(void*, uint32, int32, int32, uint32) override { Press(leftDown); }
    void OnRButtonDown(void*, uint32, int32, int32, uint32) override { Press(rightDown); }
    void OnLButtonUp(void*, int32, int32, uint32) override { leftDown = false; }
    void OnRButtonUp(void*, int32, int32, uint32) override { rightDown = false; }
    void OnMouseMove(void*, int32, int32, uint32) override { RefusedWhileLocked(); }
    void OnMouseWheel(void*, int32, int32, uint32) override { RefusedWhileLocked(); }
    void OnKeyDown(void*, uint32, uint32, uint32 m) override { modifiers = m; }
    void OnKeyUp(void*, uint32, uint32, uint32 m) override { modifiers = m; }
    void OnUnicodeChar(void*, uint32 c, uint32, uint32 m) override {
        if (c > 0xFFFF || (m & platform::kModifierCommand) != 0)
            __builtin_trap();
    }
    void OnActivate(void*, uint32, void*, uint32) override {}
    void OnPaint(void*, void*) override {}
    void OnSize(void*, int32, int32) override {}
    void SetLastCursorPosition(int32, int32) override {}
    bool IsHardwareCursorSet() const override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    const bool lockedBefore = MacGlobals::IsSystemLocked();
    CheckingCanvas canvas;
    gfx2d::SetCanvasPlatformInput(&canvas);
    int outsideLocks = 0; // the locks taken here, as an alert takes one
    bool quitGoesAhead = true;
    {
        cVX9PlatformInput input([&] { return quitGoesAhead; });
        fuzzbytes::Reader in{data, size};
        while (in.size > 0) {
            const uint8 what = in.Get<uint8>();
            const int32 a = in.Get<int32>();
            const int32 b = in.Get<int32>();
            const uint8 button = in.Get<uint8>();
            const uint8 modifiers = in.Get<uint8>();
            const uint8 flags = in.Get<uint8>();
            // Modifiers as SDL has them (KMOD_SHIFT, KMOD_CTRL, KMOD_ALT, KMOD_GUI, KMOD_CAPS from
            // the bits) and as the platform masks them.
            const Uint16 sdlModifiers =
                Uint16(((modifiers & 1) ? KMOD_LSHIFT : 0) | ((modifiers & 2) ? KMOD_LCTRL : 0) |
                       ((modifiers & 4) ? KMOD_LALT : 0) | ((modifiers & 8) ? KMOD_LGUI : 0) |
                       ((modifiers & 16) ? KMOD_CAPS : 0));
            SDL_Event e{};
            platform::InputEvent direct;
            bool sdl = true;
            switch (what % 12) {
            case 0: // a button of the mouse or of a touch, through SDL's event
                e.type = (flags & 1) ? SDL_MOUSEBUTTONUP : SDL_MOUSEBUTTONDOWN;
                e.button.button = button;
                e.button.state = (flags & 1) ? SDL_RELEASED : SDL_PRESSED;
                e.button.which = (flags & 2) ? SDL_TOUCH_MOUSEID : 0;
                e.button.x = a;
                e.button.y = b;
                break;
            case 1:
                e.type = SDL_MOUSEMOTION;
                e.motion.which = (flags & 2) ? SDL_TOUCH_MOUSEID : 0;
                e.motion.x = a;
                e.motion.y = b;
                break;
            case 2:
                e.type = SDL_MOUSEWHEEL;
                e.wheel.y = a;
                e.wheel.mouseX = b;
                e.wheel.direction = (flags & 1) ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
                break;
            case 3: // the window's facts as a window would give them
            case 4:
            case 5:
                sdl = false;
                direct.kind = what % 12 == 3   ? ((flags & 1) ? platform::InputKind::kMouseUp
                                                              : platform::InputKind::kMouseDown)
                              : what % 12 == 4 ? platform::InputKind::kMouseMoved
                                               : platform::InputKind::kMouseWheel;
                direct.button = button;
                direct.x = a;
                direct.y = b;
                direct.wheelNotches = a;
                direct.inDisplay = (flags & 2) != 0;
                direct.fullScreen = (flags & 4) != 0;
                direct.windowFocused = (flags & 8) != 0;
                direct.modifiers = platform::ModifierMaskFromSdl(sdlModifiers);
                break;
            case 6:
                e.type = SDL_WINDOWEVENT;
                e.window.event = (flags & 1) ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
                break;
            case 7:
                sdl = false;
                direct.kind = (flags & 1) ? platform::InputKind::kResized : platform::InputKind::kExposed;
                direct.x = a;
                direct.y = b;
                break;
            case 8:
                quitGoesAhead = (flags & 1) != 0;
                e.type = SDL_QUIT;
                break;
            case 9:
                e.type = (flags & 1) ? SDL_KEYUP : SDL_KEYDOWN;
                e.key.keysym.scancode = static_cast<SDL_Scancode>(uint32(a) % 600);
                e.key.keysym.mod = sdlModifiers;
                e.key.repeat = (flags & 2) ? 1 : 0;
                break;
            case 10:
                e.type = SDL_TEXTINPUT;
                std::memcpy(e.text.text, &a, 4);
                std::memcpy(e.text.text + 4, &b, 4);
                break;
            default: // an alert comes up or goes away
                if ((flags & 1) == 0) {
                    MacGlobals::LockSystem();
                    ++outsideLocks;
                } else if (outsideLocks > 0) {
                    MacGlobals::UnlockSystem();
                    --outsideLocks;
                }
                continue;
            }
            input.HandleEvent(sdl ? platform::TranslateEvent(e) : direct);
        }
        for (; outsideLocks > 0; --outsideLocks)
            MacGlobals::UnlockSystem();
    }
    gfx2d::SetCanvasPlatformInput(nullptr);
    if (MacGlobals::IsSystemLocked() != lockedBefore)
        __builtin_trap(); // the background's lock outlived the handler, or one too many was given back
    return 0;
}
