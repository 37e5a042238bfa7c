// The window of the toolkit, `cIKWWin`: every window, control and game panel answers it. A window is
// a node of a tree (parent, children front-most first), has an area in its parent's coordinates, an
// id, a caption, a flags word, a notification target and typed parameters, and receives window
// messages (`cKWMessage`, framework/messages/kw_message.h) through DoMessage, which offers each one
// to the window's message filters before dispatching it by kind to one handler.
//
// Message words that carry windows or records are pointer-wide; numbers travel in their low 32
// bits. The kinds the base window dispatches and the layout of their words:
//   1 delete a child (d1 the child), 3 command (d1 id, d2 argument), 4 character (low byte of d1),
//   5/6 key down/up (d1 key code, d2 key flags), 7/8 left/right button down, 10/11 left/right
//   button up, 13 mouse move (d1 x and d2 y in their low 16 bits, signed; the key flags in the high
//   16 bits of d3), 14 wheel (d1 x, d2 y as whole words; d3 key flags << 16 | signed delta),
//   16/17 focus lost/gained (d1 the other window), 18 capture changed (d1 old, d2 new),
//   19/20 mouse enters/leaves (d1 the other window).
// Mouse coordinates are screen coordinates while a message travels down the tree and become the
// receiving window's coordinates just before its DoMessage.
//
// The slot order below is the interface's contract: operations are only ever added at the end.
// Window pointers handed out (parents, children, lookups) carry no reference; anyone who keeps one
// beyond the current call checks it with the window manager's IsWindowValid before using it.
#pragma once

#include "framework/messages/kw_message.h"
#include "ground/kw_unknown.h"
#include "util/base/int32_range.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWCursor;
class cIKWCursorManager;
class cIKWDrawContext;
class cIKWKeyboard;
class cIKWString;
class cIKWVariant;
class cIKWWinKeyAccelerator;
class cIKWWinMgr;

inline constexpr uint32 kIKWWinIID = 0x22ba0121;
inline constexpr uint32 kKWWinClassID = 0xe2ba00ee;
inline constexpr uint32 kIKWWinMessageFilterIID = 0xc6ae7085;

// Message kinds of the toolkit.
namespace nKWWinMsg {
inline constexpr uint32 kChildDelete = 1;
inline constexpr uint32 kCommand = 3;
inline constexpr uint32 kCharacter = 4;
inline constexpr uint32 kKeyDown = 5;
inline constexpr uint32 kKeyUp = 6;
inline constexpr uint32 kMouseDownL = 7;
inline constexpr uint32 kMouseDownR = 8;
inline constexpr uint32 kMouseDownM = 9; // brought to the front like 7 and 8, never dispatched
inline constexpr uint32 kMouseUpL = 10;
inline constexpr uint32 kMouseUpR = 11;
inline constexpr uint32 kMouseMove = 13;
inline constexpr uint32 kMouseWheel = 14;
inline constexpr uint32 kEndModal = 15;
inline constexpr uint32 kKillFocus = 16;
inline constexpr uint32 kSetFocus = 17;
inline constexpr uint32 kCaptureChanged = 18;
inline constexpr uint32 kMouseEnter = 19;
inline constexpr uint32 kMouseExit = 20;
inline constexpr uint32 kPaint = 22;         // offered to the message filters only
inline constexpr uint32 kKeyPreview = 26;    // key about to be delivered: d1 target, d2 kind, d3 the key message
inline constexpr uint32 kKeyNotHandled = 27; // the same words
inline constexpr uint32 kActivation = 0x4348b111; // d1 1 activated, 0 deactivated

// Key flags of key messages (d2) and of mouse messages (the high 16 bits of d3).
inline constexpr uint32 kFlagShift = 0x1;
inline constexpr uint32 kFlagControl = 0x2;
inline constexpr uint32 kFlagAlt = 0x4;
inline constexpr uint32 kFlagLeftButton = 0x10;
inline constexpr uint32 kFlagRightButton = 0x20;
inline constexpr uint32 kFlagMiddleButton = 0x40;

// The data words of a mouse message of kinds 7 to 13.
inline int32 MouseX(const cKWMessage& m) {
    return int16(uint16(m.data1 & 0xffff));
}
inline int32 MouseY(const cKWMessage& m) {
    return int16(uint16(m.data2 & 0xffff));
}
inline uint32 MouseFlags(const cKWMessage& m) {
    return uint32(m.data3 >> 16) & 0xffff;
}
// A pointer-wide word from a signed coordinate, as the canvas fills mouse messages.
inline uintptr_t Word(int32 value) {
    return uintptr_t(intptr_t(value));
}
inline uintptr_t Word(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}
// Moves the coordinates of a mouse message (kinds 7 to 14) from a window's own into its parent's,
// the window's area being given in the parent's: how a window hands a mouse message on to its parent.
inline void MoveMouseToParent(cKWMessage& m, const cJNRect& area) {
    const bool wheel = m.type == kMouseWheel;
    m.data1 = Word(JNSaturateToInt32(int64(wheel ? int32(m.data1) : MouseX(m)) + area.left));
    m.data2 = Word(JNSaturateToInt32(int64(wheel ? int32(m.data2) : MouseY(m)) + area.top));
}
// The message as the window's parent sees it: a mouse message moved as above, another kind as it is.
inline cKWMessage MessageForParent(const cKWMessage& m, const cJNRect& area) {
    cKWMessage moved = m;
    if (m.type >= kMouseDownL && m.type <= kMouseWheel)
        MoveMouseToParent(moved, area);
    return moved;
}
} // namespace nKWWinMsg

class cIKWWin;

// Sees a window's messages before the window handles them (and the window manager's key
// notifications, with a null window). True consumes the message.
class cIKWWinMessageFilter : public cIKWUnknown {
public:
    virtual bool DoMessage(cIKWWin* window, cKWMessage& message) = 0;

protected:
    ~cIKWWinMessageFilter() = default;
};

class cIKWWin : public cIKWMessageTarget {
public:
    enum tWinFlag : uint32 {
        kWinFlagVisible = 0x1,
        kWinFlagEnabled = 0x2,
        kWinFlagAlphaBlend = 0x4,
        kWinFlagShade = 0x8,
        kWinFlagFade = 0x20,
        kWinFlagMoveable = 0x100,
        kWinFlagSizeable = 0x200,
        kWinFlagSortable = 0x800,
        kWinFlagModal = 0x1000,
        kWinFlagInit = 0x4000,
        kWinFlagAcceptFocus = 0x8000,
        kWinFlagPBuff = 0x10000,
        kWinFlagPBuffTrans = 0x20000,
        kWinFlagPBuffErase = 0x40000,
        kWinFlagMouseTrans = 0x80000,
        kWinFlagPBuffVid = 0x100000,
        kWinFlagIgnoreMouse = 0x200000,
        kWinFlagPBuffPainted = 0x400000,
        kWinFlagPlotQueued = 0x4000000,
        kWinFlagDelayedPlot = 0x8000000,
    };
    // Visible, enabled, moveable, sortable and accepting the focus.
    static constexpr uint32 kWinFlagsDefault = 0x8903;

    // Called for each child by EnumChildren: the parent, the child's id, the child (as cIKWWin* when
    // the enumeration asked for kIKWWinIID, else the interface asked for) and the caller's data.
    // False makes EnumChildren answer false; every child is visited whatever the answers.
    using tEnumChildrenFunc = bool (*)(cIKWWin* parent, uint32 id, void* child, void* data);
    // Whether a goes before b.
    using tLessFunc = bool (*)(cIKWWin* a, cIKWWin* b, void* data);
    // Called for each parameter in ascending id order; false ends the enumeration.
    using tEnumParamsFunc = bool (*)(cIKWWin* window, uint32 id, cIKWVariant* value, void* data);

    // 1. Life cycle (QueryInterface, AddRef, Release and DoMessage come from the bases).
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // 2. Window manager and keyboard.
    virtual cIKWWinMgr* GetWindowManager() = 0;
    virtual bool SetWindowManager(cIKWWinMgr* manager) = 0;
    virtual cIKWKeyboard* GetKeyboard() = 0;
    virtual bool SetKeyboard(cIKWKeyboard* keyboard) = 0;
    virtual cIKWWin* GetMainWindow() = 0;

    // 3. Tree.
    virtual cIKWWin* GetParentWin() = 0;
    virtual bool SetParentWin(cIKWWin* parent) = 0;
    virtual uint32 GetChildCount() = 0;
    virtual bool ChildAdd(cIKWWin* child) = 0;
    virtual bool ChildRemove(cIKWWin* child) = 0;
    // Destroys a window of this window's branch (a child or one further down) through the window
    // manager, which may wait; false, with nothing destroyed, for a live window outside the branch.
    virtual bool ChildDelete(cIKWWin* child) = 0;
    virtual bool ChildDeleteAbsolute(cIKWWin* child) = 0;
    virtual bool ChildDeleteAll() = 0;
    virtual bool ChildExists(cIKWWin* child) = 0;
    virtual bool ChildExists(uint32 id) = 0;
    virtual bool IsWinInParentChain(cIKWWin* window) = 0;
    virtual bool IsWinInChildChain(cIKWWin* window) = 0;

    // 4. Z-order.
    virtual bool PullToFront() = 0;
    virtual bool SendToBack() = 0;
    virtual bool ChildToFront(cIKWWin* child) = 0;
    virtual bool ChildToFront(uint32 id) = 0;
    virtual bool ChildToBack(cIKWWin* child) = 0;
    virtual bool ChildStepFront(cIKWWin* child) = 0;
    virtual bool ChildStepBack(cIKWWin* child) = 0;
    virtual bool MoveRelativeTo(cIKWWin* other, bool before) = 0;
    virtual bool ChildMoveRelative(cIKWWin* child, cIKWWin* other, bool before) = 0;
    virtual bool EnumChildren(uint32 iid, tEnumChildrenFunc callback, void* data) = 0;
    // A null `less` compares ids.
    virtual bool SortChildren(tLessFunc less, void* data, bool all) = 0;

    // 5. Lookup.
    virtual cIKWWin* GetChildWindowFromID(uint32 id) = 0;
    virtual cIKWWin* GetChildWindowFromIDRecursive(uint32 id) = 0;
    virtual bool GetChildAs(uint32 id, uint32 iid, void** out) = 0;
    virtual bool GetChildAsRecursive(uint32 id, uint32 iid, void** out) = 0;
    virtual cIKWWin* GetWindowFromPoint(int32 x, int32 y) = 0;
    virtual cIKWWin* GetChildWindowFromPoint(int32 x, int32 y) = 0;
    virtual cIKWWin* GetChildWindowFromCursorPoint(int32 x, int32 y) = 0;

    // 6. Geometry.
    virtual int32 GetW() = 0;
    virtual int32 GetH() = 0;
    virtual int32 GetL() = 0;
    virtual int32 GetT() = 0;
    virtual int32 GetR() = 0;
    virtual int32 GetB() = 0;
    virtual const cJNRect* GetArea() = 0;
    virtual void GetArea(cJNRect& area) = 0;
    virtual const cJNRect* GetAreaAbsolute() = 0;
    virtual void GetAreaAbsolute(cJNRect& area) = 0;
    virtual bool SetW(int32 width) = 0;
    virtual bool SetH(int32 height) = 0;
    virtual bool SetSize(int32 width, int32 height) = 0;
    virtual bool SetArea(int32 left, int32 top, int32 right, int32 bottom) = 0;
    virtual bool SetArea(const cJNRect& area) = 0;
    virtual bool KWWinMoveTo(int32 x, int32 y) = 0;
    virtual bool KWWinOffset(int32 dx, int32 dy) = 0;
    virtual bool FitRectToWindow(cJNRect& rect, int32 margin) = 0;
    virtual void ScreenToWindowCoordinates(int32& x, int32& y) = 0;
    virtual void WindowToScreenCoordinates(int32& x, int32& y) = 0;
    virtual bool WindowToWindowCoordinates(cIKWWin* other, int32& x, int32& y) = 0;
    virtual bool IsPointInWindowScreenCoordinates(int32 x, int32 y) = 0;

    // 7. Ids and flags.
    virtual uint32 GetID() = 0;
    virtual void SetID(uint32 id) = 0;
    virtual uint32 GetInstanceID() = 0;
    virtual bool SetInstanceID(uint32 id) = 0;
    // Whether any bit of `flag` is set.
    virtual bool GetFlag(uint32 flag) = 0;
    // Answers the new flags word.
    virtual uint32 SetFlag(uint32 flag, bool on) = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual bool IsVisible() = 0;
    virtual bool IsEnabled() = 0;

    // 8. Caption and keys.
    // The caption object itself.
    virtual cIKWString* GetCaption() = 0;
    virtual bool SetCaption(const cIKWString& caption) = 0;
    virtual cIKWWinKeyAccelerator* GetKeyboardAccelerator() = 0;
    virtual bool SetKeyboardAccelerator(cIKWWinKeyAccelerator* accelerator) = 0;
    virtual bool AccelerateKeyboardMsg(cKWMessage& message) = 0;
    virtual uint32 GetKeyEquivalent() = 0;
    virtual void SetKeyEquivalent(uint32 equivalent) = 0;
    virtual bool CheckKeyEquivalent(uint32 key, uint32 modifiers) = 0;
    virtual uint32 MakeKeyEquivalent(uint32 key, uint32 modifiers) = 0;
    virtual cIKWWin* IsChildKeyEquivalent(uint32 key, uint32 modifiers) = 0;

    // 9. Cursor and notification.
    virtual bool ProcessCursorMessage(cKWMessage& message) = 0;
    virtual bool UpdateCursor() = 0;
    virtual bool SetCursor(cIKWCursor* cursor, bool now) = 0;
    virtual void SetNotificationTarget(cIKWWin* target) = 0;
    virtual cIKWWin* GetNotificationTarget() = 0;

    // 10. Painting.
    virtual bool KWPaint() = 0;
    virtual bool Plot() = 0;
    virtual void CalcAbsoluteArea() = 0;
    virtual void InvalidateSelf() = 0;
    virtual void InvalidateSelfAndParents() = 0;
    virtual cIKWDrawContext* GetDrawContext() = 0;
    virtual cIKWBuffer* GetBufferToDrawTo() = 0;
    virtual bool SetBufferToDrawTo() = 0;
    virtual bool SetBufferToDrawToRecursive() = 0;
    virtual bool SetAreaToDrawTo() = 0;
    virtual bool SetAreaToDrawToRecursive() = 0;
    virtual const cJNRect* GetAreaToDrawTo() = 0;
    virtual bool PrivateBuffer(bool on) = 0;
    virtual cIKWBuffer* GetPrivateBuffer() = 0;

    // 11. Colours. The fill colour is kept packed 0x00RRGGBB; "native" is a pixel value of the
    // screen's colour type.
    virtual uint32 GetFillColor(uint8& r, uint8& g, uint8& b) = 0;
    virtual void SetFillColor(uint8 r, uint8 g, uint8 b) = 0;
    virtual uint32 GetFillColor() = 0;
    virtual void SetFillColor(uint32 native) = 0;
    virtual bool GetFillColor(cJNColor& color) = 0;
    virtual bool SetFillColor(cJNColor color) = 0;
    virtual uint32 MakeFillColor(uint8 r, uint8 g, uint8 b) = 0;
    virtual void SetFadeEffectPeriod(int32 in, int32 out) = 0;
    virtual void GetFadeEffectPeriod(int32& in, int32& out) = 0;
    virtual void SetShadeColor(cJNColor color) = 0;
    virtual void GetShadeColor(cJNColor& color) = 0;

    // 12. Parameters and filters.
    virtual bool GetParam(uint32 id, cIKWVariant** out) = 0;
    virtual bool SetParam(uint32 id, cIKWVariant* value) = 0;
    virtual bool EnumParams(tEnumParamsFunc callback, void* data) = 0;
    virtual bool AddMessageFilter(cIKWWinMessageFilter* filter) = 0;
    virtual bool RemoveMessageFilter(cIKWWinMessageFilter* filter) = 0;

    // 13. More geometry.
    virtual bool SetSize(const cJNPoint& size) = 0;
    virtual bool CenterWindowInRect(const cJNRect* rect) = 0;
    virtual bool CenterWindowInRect(const cJNRect& rect) = 0;
    virtual bool IsPointInWindowWindowCoordinates(int32 x, int32 y) = 0;
    virtual bool IsPointInWindowParentCoordinates(int32 x, int32 y) = 0;

    // 14. Composite painting and colour conversion.
    virtual bool PlotComposite() = 0;
    virtual bool PlotPresent() = 0;
    virtual void SetFillColorRGB(uint32 rgb) = 0;
    virtual uint32 GetFillColorRGB() = 0;
    virtual uint32 ConvertPackedRGBToNative(uint32 rgb) = 0;
    virtual uint32 ConvertNativeToPackedRGB(uint32 native) = 0;

    // 15. Handlers; each answers whether it handled the message.
    virtual bool KWOnCharacter(char c) = 0;
    virtual bool KWOnKeyDown(uint32 key, uint32 flags) = 0;
    virtual bool KWOnKeyUp(uint32 key, uint32 flags) = 0;
    virtual bool KWOnSetFocus(cIKWWin* previous) = 0;
    virtual bool KWOnKillFocus(cIKWWin* next) = 0;
    virtual bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) = 0;
    virtual bool KWOnMouseDownR(int32 x, int32 y, uint32 flags) = 0;
    virtual bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) = 0;
    virtual bool KWOnMouseUpR(int32 x, int32 y, uint32 flags) = 0;
    virtual bool KWOnMouseMove(int32 x, int32 y, uint32 flags) = 0;
    virtual bool KWOnMouseWheel(int32 x, int32 y, uint32 flags, int32 delta) = 0;
    virtual bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) = 0;
    virtual bool KWOnMouseEnter(cIKWWin* left) = 0;
    virtual bool KWOnMouseExit(cIKWWin* entered) = 0;
    virtual bool KWOnCommand(uint32 id, uintptr_t argument) = 0;

    // 16. Messages to other windows: SendMsg calls a live window's DoMessage now (false for a
    // window that is gone); PostMsg queues the message for the window manager's next tick (a null
    // window reaches every window).
    virtual bool SendMsg(cIKWWin* window, cKWMessage& message) = 0;
    virtual bool SendMsg(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3) = 0;
    virtual bool PostMsg(cIKWWin* window, const cKWMessage& message) = 0;
    virtual bool PostMsg(cIKWWin* window, uint32 kind, uintptr_t d1, uintptr_t d2, uintptr_t d3) = 0;

protected:
    ~cIKWWin() = default;
};
