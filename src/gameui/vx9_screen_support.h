// What the first screens share: clearing the whole frame to a colour through the 3D driver, and
// making a window of a UI script centred in its parent.
#pragma once

#include "util/base/types.h"

class cIKWWin;

namespace nVX9GameUI {

// Clears the frame to the colour through the current 3D driver; nothing without one.
void ClearScreen(float red, float green, float blue);
// The window `windowId` of the script `scriptId` under `parent`, moved to its centre (never above or
// left of its corner) and brought to the front; one reference for the caller, null when the script
// is missing or fails.
cIKWWin* CreateCentredScriptWindow(cIKWWin* parent, uint32 scriptId, uint32 windowId);

} // namespace nVX9GameUI
