// The window manager, `cIKWWinMgr`: the system service that owns the window tree and the state all
// windows share (the main window at the root, the set of live windows, keyboard focus, mouse
// capture, the window under the mouse, the modal window, the queue of posted window messages, the
// windows whose destruction waits, the cursor manager, the keyboard state and the plot strategy
// that drives painting). Reached as JN::WM() (service kKWWinMgrServiceID, interface kIKWWinMgrIID).
//
// Everything runs on the main thread except PostMessageToTarget, which any thread may call. The
// slot order is the interface's contract: operations are only ever added at the end.
#pragma once

#include "framework/messages/kw_message.h"
#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

class cIKWCanvas;
class cIKWCursorManager;
struct cKWWinRoutingState;
class cIKWKeyboard;
class cIKWString;
class cIKWWin;
class cIKWWinMessageFilter;

inline constexpr uint32 kIKWWinMgrIID = 0x000005a4;
inline constexpr uint32 kKWWinMgrServiceID = 0xa417445e;
inline constexpr uint32 kKWWinMgrClassID = 0x84174448;
inline constexpr int32 kKWWinMgrPriority = 1250000;
inline constexpr int32 kKWWinMgrTickPriority = 5000001;

// What DoModalWin answers when the loop cannot run.
inline constexpr uint32 kKWModalFailed = 0x80000000u;
// What KWMsgBox answers when no box can be made.
inline constexpr uint32 kKWMsgBoxFailed = 0xffffffffu;
// Sent on the framework's legacy message server (a cKWMessage) as a modal run begins and once it has
// ended and the keyboard is given back: the window's id, the window itself (nKWWinMsg::Word) and
// the depth of the modal runs.
inline constexpr uint32 kKWModalBeginMessage = 0x62ba7b42;
inline constexpr uint32 kKWModalEndMessage = 0x62ba7b43;

class cIKWWinMgr : public cIKWUnknown {
public:
    // 2. The main window.
    virtual cIKWWin* GetMainWindow() = 0;
    virtual bool SetMainWin(cIKWWin* window) = 0;
    virtual bool GetMainWinAs(uint32 iid, void** out) = 0;

    // 3. Painting.
    virtual bool Plot() = 0;
    virtual bool AppendToPlotStrategy(cIKWWin* window) = 0;
    virtual bool ExecutePlotStrategy() = 0;

    // 4. Synthetic input through the platform's event queue.
    virtual bool KWWinMsgPost(uint32 kind, uintptr_t d1, uintptr_t d2) = 0;
    virtual bool KWWinMsgPost_Mouse(uint32 kind, int32 x, int32 y, uint32 flags) = 0;
    virtual bool KWWinMsgPost_Keyboard(uint32 kind, uint32 key, uint32 flags) = 0;

    // 5. Sending and posting.
    virtual bool SendMessageToTarget(cIKWWin* window, cKWMessage& message) = 0;
    virtual bool SendMessageToTarget(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2,
                                     uintptr_t d3) = 0;
    virtual bool PostMessageToTarget(cIKWWin* window, const cKWMessage& message) = 0;
    virtual bool PostMessageToTarget(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2,
                                     uintptr_t d3) = 0;
    virtual bool ProcessPostedMessages() = 0;

    // 6. Input.
    virtual bool ProcessMouseMessage(cKWMessage& message) = 0;
    virtual bool ProcessKeyboardMessage(cKWMessage& message) = 0;
    virtual bool FlushInputMessageQueue() = 0;

    // 7. Windows.
    virtual bool AddWindowToValidList(cIKWWin* window) = 0;
    virtual bool RemoveWindowFromValidList(cIKWWin* window) = 0;
    virtual bool CleanUpWindowReferences(cIKWWin* window) = 0;
    virtual bool DestroyWindow(cIKWWin* window) = 0;
    virtual bool IsWindowValid(cIKWWin* window) = 0;
    virtual cIKWWin* GetWindowFromPoint(int32 x, int32 y) = 0;
    // False when the window is the mouse window already, or went (destroyed or taken out of the
    // tree) while the old and the new mouse window were told of the change: it is not made the
    // mouse window then, and the mouse message that found it is not delivered to it.
    virtual bool SetCurrentMouseWin(cIKWWin* window) = 0;
    // The game's canvas (no reference added); null while there is none.
    virtual cIKWCanvas* GetCanvas() = 0;

    // 8. Capture and cursor.
    virtual cIKWWin* KWGetCapture() = 0;
    virtual bool KWSetCapture(cIKWWin* window) = 0;
    virtual bool KWReleaseCapture(cIKWWin* window) = 0;
    virtual bool KWShowCursor(bool show) = 0;
    virtual cIKWCursorManager* GetCursorManager() = 0;
    virtual bool GetCursorScreenPosition(int32& x, int32& y) = 0;
    virtual bool GetCursorRelativePosition(cIKWWin* window, int32& x, int32& y) = 0;
    virtual bool SetCursorPosition(int32 x, int32 y) = 0;

    // 9. Focus and key filters.
    virtual cIKWWin* KWGetFocus() = 0;
    virtual cIKWWin* KWSetFocus(cIKWWin* window) = 0;
    virtual cIKWKeyboard* GetKeyboard() = 0;
    virtual bool KWRegisterKeyFilter(cIKWWinMessageFilter* filter) = 0;
    virtual bool KWUnregisterKeyFilter(cIKWWinMessageFilter* filter) = 0;

    // 10. Modal windows.
    virtual uint32 DoModalWin(cIKWWin* window) = 0;
    virtual bool IsModal() = 0;
    virtual uint32 GetModalNestCount() = 0;
    virtual uint32 KWMsgBox(const cIKWString& text, const cIKWString& caption, uint32 style, bool,
                            uint32) = 0;
    virtual bool SetKWMsgBoxCMDID(uint32, uint32, bool) = 0;
    virtual bool GetKWMsgBoxCMDID(uint32&, uint32&, bool&) = 0;

    // 11. Debugging aids; the getters answer false and the rest do nothing.
    virtual bool DebugIsFocusGadgetVisible() = 0;
    virtual void DebugSetFocusGadgetVisible(bool visible) = 0;
    virtual bool DebugIsCaptureGadgetVisible() = 0;
    virtual void DebugSetCaptureGadgetVisible(bool visible) = 0;
    virtual bool DebugIsInvalidateGadgetVisible() = 0;
    virtual void DebugSetInvalidateGadgetVisible(bool visible) = 0;
    virtual void DebugDumpWindowList() = 0;

    // Added: ends a modal loop with a code (posts its end to the platform's event queue).
    virtual bool EndModal(cIKWWin* window, uint32 code) = 0;
    // Added: destroys the windows whose destruction waited for a dispatch or broadcast to end, each
    // once nothing inside it is busy (the rest wait on); windows call it when a dispatch ends, each
    // event of a modal loop included.
    virtual bool DestroyCondemnedWindows() = 0;
    // Added: what changed on screen since the last plot. An invalidated window gives its screen
    // area; any other change of the picture (a move, a flag, the child list, input) gives null,
    // the whole screen.
    virtual void AddDamage(const cJNRect* area) = 0;
    // Added: true while a plot redraws only the screen rectangle `clip`, which holds everything that
    // changed; false while it redraws everything.
    virtual bool GetPlotClip(cJNRect& clip) = 0;
    // Added: the state windows read directly while they route messages (live windows, the window
    // under the mouse, the cursor manager); it lives as long as the manager.
    virtual const cKWWinRoutingState* GetRoutingState() = 0;
    // Added: whether Tab (or Shift+Tab) gave the focus window the keyboard; false once a click or
    // the program gives the focus to another window.
    virtual bool IsFocusFromKeyboard() = 0;

protected:
    ~cIKWWinMgr() = default;
};
