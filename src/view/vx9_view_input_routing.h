// The city view's tools and how its input reaches them: a stack of view input controls (the top is
// the current tool) and a list of persistent controls that see input beside it, the three ways a
// control becomes current, removal with or without the change message, and the order in which every
// key, character and mouse event is offered to both collections. What the window does itself when no
// control takes an event (drag scrolling, centring, wheel zoom, edge scrolling, accelerators) stays
// with the window: each event here answers whether a control took it.
//
// Every element of both collections holds one reference. A walk references each control for the
// length of its call, so a control that removes itself (or others) from inside its handler stays
// alive until it returns, and the walk re-checks the collection's size before every step.
// Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "ground/types.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

class cIKWCursor;
class cIKWWin;
class cIVX9ViewInputControl;

// The modifier bits of the keys (Shift, Control, Option) in the toolkit's modifier word.
inline constexpr uint32 kVX9ViewKeyModifierMask = 0x7;
// A right-button press that moves further than this (in x or in y) becomes a drag.
inline constexpr int32 kVX9ViewRightDragSlop = 3;

// What the routing needs of the window that owns it.
class cIVX9ViewInputRoutingHost {
public:
    // The window the controls are told of (SetWindow).
    virtual cIKWWin* ControlWindow() = 0;
    virtual void ReleaseMouseCapture() = 0;
    // The window's cursor: the control's, or the view's default cursor for null.
    virtual void ShowCursor(cIKWCursor* cursor) = 0;
    // Announces that `now` replaced `old` as the current control (either may be null).
    virtual void PostControlChange(cIVX9ViewInputControl* old, cIVX9ViewInputControl* now) = 0;

protected:
    ~cIVX9ViewInputRoutingHost() = default;
};

class cVX9ViewInputRouting {
public:
    using Operation = cIVX9View3DWin::ViewInputControlStackOperation;

    explicit cVX9ViewInputRouting(cIVX9ViewInputRoutingHost& host) : mHost(host) {}
    cVX9ViewInputRouting(const cVX9ViewInputRouting&) = delete;
    cVX9ViewInputRouting& operator=(const cVX9ViewInputRouting&) = delete;
    // Quietly removes whatever is left.
    ~cVX9ViewInputRouting();

    // The top of the stack, or null; no reference added.
    cIVX9ViewInputControl* Current() const { return mStack.empty() ? nullptr : mStack.back(); }
    // Operation 0 pushes, 1 first removes the top, 2 first removes every control; the change message
    // goes out before the removals. The control is pushed only when its Init succeeds; a null
    // control only deactivates the top. Always true.
    bool SetCurrent(cIVX9ViewInputControl* control, Operation operation);
    // False when the stack was empty. The new top is not activated again.
    bool RemoveCurrent(bool quiet);
    // Always false, as the view's interface answers.
    bool RemoveAll(bool quiet);
    // A null control or one whose Init fails is ignored; true otherwise.
    bool AddPersistent(cIVX9ViewInputControl* control);
    // True when the control was in the list.
    bool RemovePersistent(cIVX9ViewInputControl* control);
    bool RemoveAllPersistent();
    std::size_t StackSize() const { return mStack.size(); }
    std::size_t PersistentCount() const { return mPersistent.size(); }

    // The events. Each answers whether a control took it.
    // Stack first; the persistent controls hear it only when no stacked control took it.
    bool Character(char c);
    // Stack first; every persistent control hears it whatever the stack did.
    bool KeyDown(uint32 key, uint32 modifiers);
    bool KeyUp(uint32 key, uint32 modifiers);
    // Persistent controls first, then the stack.
    bool MouseDownL(int32 x, int32 y, uint32 modifiers);
    bool MouseDownR(int32 x, int32 y, uint32 modifiers);
    bool MouseUpL(int32 x, int32 y, uint32 modifiers);
    bool MouseUpR(int32 x, int32 y, uint32 modifiers);
    // Every persistent control hears it, then the stack is offered it.
    bool MouseMove(int32 x, int32 y, uint32 modifiers);
    // Stack first; the persistent controls hear it only when no stacked control took it.
    bool MouseWheel(int32 x, int32 y, uint32 modifiers, int32 delta);
    // The top hears it, then every persistent control.
    void MouseExit();

private:
    template <typename tAsk> bool OfferToStack(tAsk ask);
    template <typename tAsk> bool OfferToPersistent(tAsk ask);
    template <typename tAsk> bool TellPersistent(tAsk ask);

    cIVX9ViewInputRoutingHost& mHost;
    std::vector<cIVX9ViewInputControl*> mStack;
    std::vector<cIVX9ViewInputControl*> mPersistent;
};

// True once a right-button press at (pressX, pressY) has moved to (x, y) by more than the slop in
// x or in y.
bool VX9IsRightDrag(int32 pressX, int32 pressY, int32 x, int32 y);
// The edge direction of a pointer coordinate in a window of `extent` pixels: -1 at or before pixel
// 1, +1 at or past extent - 1, 0 between.
int32 VX9EdgeDirection(int32 position, int32 extent);
