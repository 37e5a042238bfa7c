#include "app/platform/platform_input.h"

#include <utility>

#include "gfx2d/canvas_platform_input.h"
#include "os/system_lock.h"
#include "platform/desktop/display.h"
#include "platform/input/input_events.h"
#include "util/text/jn_encoding.h"

namespace {

using platform::InputEvent;
using platform::InputKind;

// The change of one modifier bit as a key press or release of its virtual key.
void PostPseudoKeyEvent(uint32 oldModifiers, uint32 newModifiers, uint32 mask, cIKWCanvasPlatformInput* canvas,
                        uint32 virtualKey) {
    const bool was = (oldModifiers & mask) != 0;
    const bool is = (newModifiers & mask) != 0;
    if (was == is || !canvas)
        return;
    if (is)
        canvas->OnKeyDown(nullptr, virtualKey, 0, newModifiers);
    else
        canvas->OnKeyUp(nullptr, virtualKey, 0, newModifiers);
}

// The control character a key types, for the keys that type one (0 for the others).
uint32 ControlCharacterOfKey(uint32 virtualKey) {
    switch (virtualKey) {
    case 0x0d:
        return 13;
    case 0x08:
        return 8;
    case 0x09:
        return 9;
    case 0x1b:
        return 27;
    default:
        return 0;
    }
}

uint32 WheelWord(int32 notches, uint32 modifiers) {
    int64 delta = int64{notches} * 120;
    if (delta > 32767)
        delta = 32767;
    if (delta < -32768)
        delta = -32768;
    return (static_cast<uint32>(static_cast<uint16>(static_cast<int16>(delta))) << 16) | (modifiers & 0xFFFF);
}

// A mouse button's place among those that hold a game button down. SDL numbers buttons 0 to 255,
// each with a place of its own; a number outside that (none comes from SDL) takes the last.
uint32 ButtonIndex(int32 button) {
    return button >= 0 && button < 256 ? uint32(button) : 255;
}

} // namespace

cVX9PlatformInput::cVX9PlatformInput(std::function<bool()> requestQuit) : mRequestQuit(std::move(requestQuit)) {}

cVX9PlatformInput::~cVX9PlatformInput() {
    // A game that quits in the background (a quit of its own, not the platform's) would otherwise
    // leave the system locked for good: a modal loop run after it would never idle.
    if (!mActive)
        MacGlobals::UnlockSystem();
}

void cVX9PlatformInput::ModifiersChanged(uint32 modifiers) {
    cIKWCanvasPlatformInput* canvas = gfx2d::GetCanvasPlatformInput();
    PostPseudoKeyEvent(mLastModifiers, modifiers, platform::kModifierShift, canvas, 0x10);
    PostPseudoKeyEvent(mLastModifiers, modifiers, platform::kModifierControl, canvas, 0x11);
    PostPseudoKeyEvent(mLastModifiers, modifiers, platform::kModifierOption, canvas, 0x12);
    PostPseudoKeyEvent(mLastModifiers, modifiers, platform::kModifierCapsLock, canvas, 0x14);
    mLastModifiers = modifiers;
}

void cVX9PlatformInput::SendCharacter(uint32 unit) {
    if (mLastModifiers & platform::kModifierCommand)
        return;
    if (cIKWCanvasPlatformInput* canvas = gfx2d::GetCanvasPlatformInput())
        canvas->OnUnicodeChar(nullptr, unit == 3 ? 13 : unit, 0, mLastModifiers);
}

void cVX9PlatformInput::SendCharacters(const char* utf8, uint32 length) {
    uint32 at = 0;
    while (at < length) {
        uint32 value = 0;
        const uint32 n = UTF8DecodeSequence(utf8 + at, length - at, &value);
        if (n == 0) {
            ++at; // a malformed byte types nothing
            continue;
        }
        at += n;
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            continue;
        if (value >= 0x10000) {
            const uint32 v = value - 0x10000;
            SendCharacter(0xD800 + (v >> 10));
            SendCharacter(0xDC00 + (v & 0x3FF));
        } else {
            SendCharacter(value);
        }
    }
}

void cVX9PlatformInput::Activate() {
    if (!mActive) {
        mActive = true;
        MacGlobals::UnlockSystem();
    }
    if (auto* canvas = gfx2d::GetCanvasPlatformInput())
        canvas->OnActivate(nullptr, 1, nullptr, 0);
}

void cVX9PlatformInput::Deactivate() {
    if (auto* canvas = gfx2d::GetCanvasPlatformInput())
        canvas->OnActivate(nullptr, 0, nullptr, 0);
    if (mActive) {
        mActive = false;
        MacGlobals::LockSystem();
    }
}

bool cVX9PlatformInput::HandleEvent(const InputEvent& e) {
    const bool locked = MacGlobals::IsSystemLocked();
    switch (e.kind) {
    case InputKind::kQuit: {
        // The quit finishes in the frame loop's idle work, which stops while the program is in the
        // background: the program comes to the fore for it, as when the focus comes back, so the
        // canvas is drawn active too. A quit the player then cancels, with the focus still
        // elsewhere, sends the program back.
        if (!mActive)
            Activate();
        const bool goesAhead = !mRequestQuit || mRequestQuit();
        if (!goesAhead && !mFocused && mActive)
            Deactivate();
        return true;
    }
    case InputKind::kActivated:
        // The releases missed while away have been handed on by now (the frame loop sends them
        // first): the buttons still noted as holding the game's buttons are held, and stay so (a
        // drag goes on across the change of focus, and another button pressed in it is still
        // ignored).
        mFocused = true;
        Activate();
        return false;
    case InputKind::kDeactivated:
        mFocused = false;
        Deactivate();
        return false;
    default:
        break;
    }

    cIKWCanvasPlatformInput* canvas = gfx2d::GetCanvasPlatformInput();
    if (!canvas)
        return false;

    switch (e.kind) {
    case InputKind::kMouseDown: {
        if (locked)
            return false;
        int32 button = e.button;
        if (button == 1 && (e.modifiers & platform::kModifierCommand)) {
            button = 2;
            mFakeRightButton = true;
        }
        if (!e.inDisplay)
            return false;
        canvas->SetLastCursorPosition(e.x, e.y);
        cButtons& holders = button == 2 ? mRightHeldBy : mLeftHeldBy;
        const bool alreadyDown = holders.Any();
        holders.Add(ButtonIndex(e.button));
        if (alreadyDown)
            return false; // another mouse button holds it down already
        if (button == 2)
            canvas->OnRButtonDown(nullptr, 0, e.x, e.y, e.modifiers);
        else
            canvas->OnLButtonDown(nullptr, 0, e.x, e.y, e.modifiers);
        return false;
    }
    case InputKind::kMouseUp: {
        int32 button = e.button;
        if (button == 1 && mFakeRightButton) {
            button = 2;
            mFakeRightButton = false;
        }
        // The game button this mouse button pressed; a press that was not handed on (outside the
        // display, while locked) comes up as it would have gone down.
        const uint32 index = ButtonIndex(e.button);
        if (mRightHeldBy.Has(index))
            button = 2;
        else if (mLeftHeldBy.Has(index))
            button = 1;
        cButtons& holders = button == 2 ? mRightHeldBy : mLeftHeldBy;
        holders.Remove(index);
        canvas->SetLastCursorPosition(e.x, e.y);
        if (holders.Any())
            return false; // another mouse button still holds it down
        if (button == 2)
            canvas->OnRButtonUp(nullptr, e.x, e.y, e.modifiers);
        else
            canvas->OnLButtonUp(nullptr, e.x, e.y, e.modifiers);
        return false;
    }
    case InputKind::kMouseMoved: {
        if (locked)
            return false;
        const bool hardwareCursor = canvas->IsHardwareCursorSet();
        if (e.fullScreen) {
            if (hardwareCursor && !mSystemCursorVisible) {
                platform::SetSystemCursorVisible(true);
                mSystemCursorVisible = true;
            } else if (!hardwareCursor && mSystemCursorVisible) {
                platform::SetSystemCursorVisible(false);
                mSystemCursorVisible = false;
            }
        } else {
            if (!e.windowFocused)
                return false;
            // Over the game the platform's pointer shows exactly while the game's cursor is one of
            // the platform's; the game draws any other itself. Start-up leaves it hidden, and the
            // pointer need not leave the window for a change of cursor to show: the moves come only
            // while it is over the window.
            if (e.inDisplay && hardwareCursor != mSystemCursorVisible) {
                platform::SetSystemCursorVisible(hardwareCursor);
                mSystemCursorVisible = hardwareCursor;
            } else if (!e.inDisplay && !mSystemCursorVisible) {
                platform::SetSystemCursorVisible(true);
                mSystemCursorVisible = true;
            }
        }
        canvas->SetLastCursorPosition(e.x, e.y);
        canvas->OnMouseMove(nullptr, e.x, e.y, e.modifiers);
        return false;
    }
    case InputKind::kMouseWheel:
        if (locked)
            return false;
        canvas->OnMouseWheel(nullptr, e.x, e.y, WheelWord(e.wheelNotches, e.modifiers));
        return false;
    case InputKind::kKeyDown:
    case InputKind::kKeyRepeat:
    case InputKind::kKeyUp:
        if (e.modifiers != mLastModifiers)
            ModifiersChanged(e.modifiers);
        if (e.modifierKey)
            return false; // its press or release went out as the modifier change above
        if (e.kind == InputKind::kKeyDown)
            canvas->OnKeyDown(nullptr, e.virtualKey, 0, e.modifiers);
        else if (e.kind == InputKind::kKeyUp)
            canvas->OnKeyUp(nullptr, e.virtualKey, 0, e.modifiers);
        if (e.kind != InputKind::kKeyUp) {
            if (const uint32 c = ControlCharacterOfKey(e.virtualKey))
                SendCharacter(c);
        }
        return false;
    case InputKind::kText:
        SendCharacters(e.text.data(), static_cast<uint32>(e.text.size()));
        return false;
    case InputKind::kExposed:
        // In the background the paint goes through, for the frames there to draw; under any
        // other lock (an alert is up) it waits.
        if (locked && mActive)
            return false;
        canvas->OnPaint(nullptr, nullptr);
        return true;
    case InputKind::kResized:
        // Under any lock too: the window has the size already, and the picture must fit it.
        canvas->OnSize(nullptr, e.x, e.y);
        return true;
    default:
        return false;
    }
}
