// A tool of the city view as the view's window drives it: the window keeps tools on a stack (the
// top is the current tool) and in a list of persistent controls beside it, and offers them its keys,
// characters and mouse events. Every handler answers true when the control took the event. Mouse
// coordinates are window pixels of the city view; modifiers are the toolkit's key and button flags
// (1 Shift, 2 Control, 4 Option; 16, 32, 64 the left, right and middle button held).
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWCursor;
class cIKWWin;

inline constexpr uint32 kIVX9ViewInputControlIID = 0xC6BB8345;

class cIVX9ViewInputControl : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual uint32 GetID() const = 0;
    virtual void SetID(uint32 id) = 0;
    // No reference added; null when the control has none.
    virtual cIKWCursor* GetCursor() const = 0;
    virtual void SetCursor(cIKWCursor* cursor) = 0;
    virtual void SetCursor(uint32 cursorId) = 0;
    // The city view's window; not referenced by the control.
    virtual void SetWindow(cIKWWin* window) = 0;
    // True while the control moves the view itself: the view then does not scroll at its edges.
    virtual bool IsSelfScrollingView() const = 0;
    virtual bool ShouldStack() const = 0;

    virtual bool OnCharacter(char c) = 0;
    virtual bool OnKeyDown(uint32 key, uint32 modifiers) = 0;
    virtual bool OnKeyUp(uint32 key, uint32 modifiers) = 0;
    virtual bool OnMouseDownL(int32 x, int32 y, uint32 modifiers) = 0;
    virtual bool OnMouseDownR(int32 x, int32 y, uint32 modifiers) = 0;
    virtual bool OnMouseUpL(int32 x, int32 y, uint32 modifiers) = 0;
    virtual bool OnMouseUpR(int32 x, int32 y, uint32 modifiers) = 0;
    virtual bool OnMouseMove(int32 x, int32 y, uint32 modifiers) = 0;
    virtual bool OnMouseWheel(int32 x, int32 y, uint32 modifiers, int32 delta) = 0;
    virtual bool OnMouseExit() = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    // True while the window manager's capture is the control's window.
    virtual bool AmCapturing() const = 0;

protected:
    ~cIVX9ViewInputControl() = default;
};
