// What the game's canvas (the one canvas of the game window) takes from the platform's input: the
// mouse, key, text, activation and paint calls that the platform run loop makes for each platform
// event. The 2D graphics system's canvas implements this face and installs itself when it exists;
// until then no canvas is installed and the run loop drops input events (a quit still quits).
//
// Coordinates are the window's; `modifiers` is the platform modifier mask (platform/input/input_events.h:
// 0x100 Command, 0x200 Shift, 0x400 Caps Lock, 0x800 Option, 0x1000 Control). The window handle is
// always null here. Main thread only.
#pragma once

#include "ground/types.h"

class cIKWCanvasPlatformInput {
public:
    virtual void OnLButtonDown(void* window, uint32 flags, int32 x, int32 y, uint32 modifiers) = 0;
    virtual void OnRButtonDown(void* window, uint32 flags, int32 x, int32 y, uint32 modifiers) = 0;
    virtual void OnLButtonUp(void* window, int32 x, int32 y, uint32 modifiers) = 0;
    virtual void OnRButtonUp(void* window, int32 x, int32 y, uint32 modifiers) = 0;
    virtual void OnMouseMove(void* window, int32 x, int32 y, uint32 modifiers) = 0;
    // The wheel word: high 16 bits the signed delta (120 per notch), low 16 bits the modifier mask.
    virtual void OnMouseWheel(void* window, int32 x, int32 y, uint32 wheel) = 0;
    virtual void OnKeyDown(void* window, uint32 virtualKey, uint32 flags, uint32 modifiers) = 0;
    virtual void OnKeyUp(void* window, uint32 virtualKey, uint32 flags, uint32 modifiers) = 0;
    // One UTF-16 unit; a character beyond U+FFFF arrives as its two surrogates, in order.
    virtual void OnUnicodeChar(void* window, uint32 character, uint32 flags, uint32 modifiers) = 0;
    // state 1 active, 0 inactive.
    virtual void OnActivate(void* window, uint32 state, void* other, uint32 flags) = 0;
    virtual void OnPaint(void* window, void* region) = 0;
    // The window keeps a size it was given from outside, `width` x `height`: the game's picture is
    // laid out for it.
    virtual void OnSize(void* /*window*/, int32 /*width*/, int32 /*height*/) {}
    // The canvas's last cursor position, written before each mouse call.
    virtual void SetLastCursorPosition(int32 x, int32 y) = 0;
    // True while the game's cursor is shown by the platform's cursor, false while the game draws it
    // into the frame itself.
    virtual bool IsHardwareCursorSet() const = 0;

protected:
    ~cIKWCanvasPlatformInput() = default;
};

namespace gfx2d {

// The installed canvas, null until one is installed. The installer keeps it alive until it
// installs another one or null.
inline cIKWCanvasPlatformInput*& CanvasPlatformInputSlot() {
    static cIKWCanvasPlatformInput* canvas = nullptr;
    return canvas;
}

inline cIKWCanvasPlatformInput* GetCanvasPlatformInput() {
    return CanvasPlatformInputSlot();
}

inline void SetCanvasPlatformInput(cIKWCanvasPlatformInput* canvas) {
    CanvasPlatformInputSlot() = canvas;
}

} // namespace gfx2d
