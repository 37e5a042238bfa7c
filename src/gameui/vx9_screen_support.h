// What the first screens share: clearing the whole frame to a colour through the 3D driver, making a
// window of a UI script centred in its parent, and keeping windows centred or inside a parent that
// changed size.
#pragma once

#include "ground/types.h"

class cIKWWin;
class cKWWin;

namespace nVX9GameUI {

// Clears the frame to the colour through the current 3D driver; nothing without one.
void ClearScreen(float red, float green, float blue);
// The window `windowId` of the script `scriptId` under `parent`, moved to its centre (never above or
// left of its corner) and brought to the front; one reference for the caller, null when the script
// is missing or fails.
cIKWWin* CreateCentredScriptWindow(cIKWWin* parent, uint32 scriptId, uint32 windowId);
// Moves every child of `parent` to its centre (never above or left of its corner): the first
// screens' windows are centred, and stay so when the screen takes another size.
void CentreChildren(cIKWWin* parent);
// The base window's SetArea of `window`, its children centred again when its size changed: a first
// screen or the set-up dialog taking another size. What the base's SetArea answered.
bool SetAreaKeepingChildrenCentred(cKWWin& window, int32 left, int32 top, int32 right, int32 bottom);
// Moves every child of `parent` but `except` in where it sticks out past the right or bottom edge,
// as far as it fits (never above or left of the corner); the others stay where they are. A child
// that covered the whole parent at its old size, `oldWidth` x `oldHeight` (a dialog over a backdrop
// of its own), covers it at the new one.
void KeepChildrenInside(cIKWWin* parent, cIKWWin* except, int32 oldWidth, int32 oldHeight);

} // namespace nVX9GameUI
