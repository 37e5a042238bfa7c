// Platform input as the game's shell sees it: each SDL event the frame loop takes becomes one
// InputEvent with the game's own numbering (mouse buttons, modifier mask, PC virtual keys), so the
// shell's handler needs nothing of SDL.
#pragma once

#include <functional>
#include <string>

#include "ground/types.h"

union SDL_Event;

namespace platform {

// Bits of the platform modifier mask.
inline constexpr uint32 kModifierCommand = 0x100; // the GUI (Super) key
inline constexpr uint32 kModifierShift = 0x200;
inline constexpr uint32 kModifierCapsLock = 0x400;
inline constexpr uint32 kModifierOption = 0x800; // Alt
inline constexpr uint32 kModifierControl = 0x1000;
inline constexpr uint32 kModifierNumLock = 0x10000;

enum class InputKind {
    kNone,           // an event the game does not take
    kMouseDown,      // button, position, modifiers
    kMouseUp,        // button, position, modifiers
    kMouseMoved,     // position, modifiers
    kMouseWheel,     // wheelNotches (positive away from the player), position, modifiers
    kKeyDown,        // scanCode, virtualKey, modifiers, modifierKey
    kKeyRepeat,      // the same, for the keyboard's auto-repeat
    kKeyUp,          // the same
    kText,           // text (UTF-8), modifiers
    kActivated,      // the program's window gained the input focus
    kDeactivated,    // it lost it
    kExposed,        // part of the window must be painted again
    kResized,        // the window keeps a size given from outside, x by y pixels, for the game to follow
    kQuit,           // the player closed the program (window close, SIGINT, SIGTERM)
    kWindowsMessage, // a message posted with MacTools::PostWindowsEvent
};

struct InputEvent {
    InputKind kind = InputKind::kNone;
    // Mouse: 1 primary, 2 secondary, 3 middle, 4 and 5 the side buttons.
    int32 button = 0;
    // Pointer position in the window's coordinates.
    int32 x = 0;
    int32 y = 0;
    // The position lies inside the window (always true without a window to test against).
    bool inDisplay = true;
    // The window is full screen; it has the keyboard or mouse focus (true without a window).
    bool fullScreen = false;
    bool windowFocused = true;
    uint32 modifiers = 0;
    int32 wheelNotches = 0;
    uint32 scanCode = 0;
    uint32 virtualKey = 0;
    // The key is one of Shift, Control, Alt, GUI or Caps Lock: its change shows in `modifiers`.
    bool modifierKey = false;
    std::string text;
    uint32 message = 0;
    uint32 wParam = 0;
    uint32 lParam = 0;
};

// The platform modifier mask of SDL's modifier bits.
uint32 ModifierMaskFromSdl(uint32 sdlModifiers);
// The modifier mask of the keys held now, as SDL counts them: that count runs ahead of the events
// the game has taken.
uint32 HeldModifiers();
// The modifier mask as of the input event being dispatched (a key event's own, else that of the
// key event before it), for the code that handles the event. Main thread.
uint32 EventModifiers();
// The input event of an SDL event (kind kNone for the events the game does not take).
InputEvent TranslateEvent(const SDL_Event& event);
// Installs a handler that receives every event the frame loop takes, translated; nullptr drops them.
// A mouse event handed on after a key event has the Command, Shift, Option and Control keys of that
// key event (the keys held when it happened), not those SDL counts by the time the loop takes it.
// Main thread.
void SetInputEventHandler(std::function<void(const InputEvent&)> handler);

} // namespace platform
