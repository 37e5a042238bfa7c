// Window-tree utilities: reach a window or control of a window built from a UI script by its id and
// change it in one call. Every lookup by id searches the given window's whole subtree, the window
// itself included (children first, front-most first), and each function answers false when nothing
// with that id, or nothing of the control's kind, is found.
#pragma once

#include "ground/types.h"

class cIKWString;
class cIKWWin;
struct cJNRect;

namespace nsKWWinUtils {

// The sibling of `window` with the id, through the parent's direct children, asked for `iid`.
bool FindSiblingAs(cIKWWin* window, uint32 id, uint32 iid, void** out);
// Changes the visible flag (no fade starts) only when it differs; then invalidates when asked.
bool SetWindowVisible(cIKWWin* window, uint32 id, bool visible, bool invalidate);
bool GetWindowVisible(cIKWWin* window, uint32 id);
bool SetWindowEnabled(cIKWWin* window, uint32 id, bool enabled);
bool SetWindowCaption(cIKWWin* window, uint32 id, const cIKWString& caption);
bool SetWindowNotificationTarget(cIKWWin* window, uint32 id, cIKWWin* target);
// Every descendant of `window` (not the window itself).
bool SetWindowNotificationTargetRecursive(cIKWWin* window, cIKWWin* target);
// Every descendant of the window with the id.
bool SetWindowNotificationTargetRecursive(cIKWWin* window, uint32 id, cIKWWin* target);
bool SetButtonToggleState(cIKWWin* window, uint32 id, bool on);
bool GetButtonToggleState(cIKWWin* window, uint32 id);
// Turns on the button `selected` and off every other of the ids first .. first + count - 1; the
// answer of the last id (true when count is 0).
bool ExcludeButtonByRange(cIKWWin* window, uint32 first, uint32 count, uint32 selected);
bool SetEditText(cIKWWin* window, uint32 id, const cIKWString& text);
bool SetSpinnerValue(cIKWWin* window, uint32 id, int32 value);

// A pointer at (x, y) in a window whose area in its parent is `area`, held inside the parent's
// area: a drag that follows it takes the window no further than the parent shows it, so that its
// title bar stays within the player's reach. Left as it is without a parent or with an empty one.
void HoldPointerInParent(cIKWWin* parent, const cJNRect& area, int32& x, int32& y);

} // namespace nsKWWinUtils
