// The platform event handler of the running game: turns each platform input event into the calls
// of the game's canvas (gfx2d/canvas_platform_input.h), keeps the system lock counter in step with
// the program's focus, and turns a quit of the platform (window close, SIGTERM) into the game's quit
// request. A quit that comes in the background brings the program to the fore for the request, and
// sends it back when the request is cancelled while the focus is still elsewhere.
//
// Rules of the translation:
// - A click with the Command (GUI) key held is a right click; its release is a right release even
//   when the key was let go first.
// - Button presses, moves, wheel turns and paints are refused while the system is locked; a button
//   release is always delivered, so a drag or capture never stays stuck behind an alert. In the
//   background a paint still reaches the canvas: the frames that fall due there draw what it asks
//   (see IsInBackground), since without a compositing window manager the display keeps no copy of
//   a covered window and one dragged across it would leave trails until the focus came back.
// - Modifier keys reach the canvas as key presses and releases of virtual keys 0x10 (Shift), 0x11
//   (Control), 0x12 (Alt) and 0x14 (Caps Lock, on each change of its state), once per change;
//   auto-repeat gives no key messages.
// - Text arrives as UTF-16 units (a character beyond U+FFFF as its surrogate pair); Return, Enter,
//   Backspace, Tab and Escape give the characters 13, 13, 8, 9 and 27. With Command held no
//   characters are sent, so Command shortcuts type nothing.
// - The wheel word holds delta × 120 in its high 16 bits and the modifier mask's low 16 bits.
// Without an installed canvas every input event is dropped; the quit still quits.
#pragma once

#include <functional>

#include "ground/types.h"

namespace platform {
struct InputEvent;
}

class cVX9PlatformInput {
public:
    // `requestQuit` carries out a quit of the platform; true when the quit goes ahead, false when
    // it was cancelled (the player said no, or the city could not be saved).
    explicit cVX9PlatformInput(std::function<bool()> requestQuit);
    // Gives back the lock of the background, when the program went there and never came back.
    ~cVX9PlatformInput();
    cVX9PlatformInput(const cVX9PlatformInput&) = delete;
    cVX9PlatformInput& operator=(const cVX9PlatformInput&) = delete;

    // Handles one event; true when it was consumed (a paint or a quit).
    bool HandleEvent(const platform::InputEvent& event);

    uint32 LastModifiers() const { return mLastModifiers; }
    // True while the program is in the background (the focus went elsewhere), the system locked
    // for it: no idle work runs, but what the canvas was asked to repaint is drawn.
    bool IsInBackground() const { return !mActive; }

private:
    void ModifiersChanged(uint32 modifiers);
    void SendCharacters(const char* utf8, uint32 length);
    void SendCharacter(uint32 unit);
    // The program comes to the fore (unlocked, the canvas active) or goes to the background.
    void Activate();
    void Deactivate();

    std::function<bool()> mRequestQuit;
    bool mFakeRightButton = false;
    // A set of the platform's mouse buttons, numbered 0 to 255 as SDL numbers them.
    struct cButtons {
        uint64 words[4] = {};
        bool Has(uint32 button) const { return (words[button / 64] >> (button % 64) & 1) != 0; }
        void Add(uint32 button) { words[button / 64] |= uint64(1) << (button % 64); }
        void Remove(uint32 button) { words[button / 64] &= ~(uint64(1) << (button % 64)); }
        bool Any() const { return (words[0] | words[1] | words[2] | words[3]) != 0; }
    };
    // The mouse buttons that now hold the game's left and right buttons down: the middle and side
    // buttons press the left one, a Command-click the right one, and a game button pressed by two
    // goes down with the first and up with the last.
    cButtons mLeftHeldBy;
    cButtons mRightHeldBy;
    bool mSystemCursorVisible = false; // the platform pointer is shown (start-up hides it)
    bool mActive = true;  // unlocked as the program in the fore
    bool mFocused = true; // what the platform last said of the focus
    uint32 mLastModifiers = 0;
};
