// What the window toolkit asks of the cursor manager, declared once: the manager itself, a cursor
// by id and the cursor shown. Without a manager no cursor is found and none is shown.
#pragma once

#include "gfx2d/cursors/cursor_manager.h"
#include "ground/types.h"

namespace nKWWinHost {

// Standard cursor ids.
inline constexpr uint32 kArrowCursorID = 1;
inline constexpr uint32 kTextCursorID = 3;

// A new, initialised cursor manager with one reference for the caller; null when none can be made.
cIKWCursorManager* MakeCursorManager();
// Shuts the manager down and lets go of the caller's reference; nothing for null.
void ReleaseCursorManager(cIKWCursorManager* manager);
// The cursor registered under `id` (no reference added); null without a manager or such a cursor.
cIKWCursor* GetCursor(cIKWCursorManager* manager, uint32 id);
// Makes `cursor` the one shown (nothing to do when it already is); false without a manager or a cursor.
bool SetCursor(cIKWCursorManager* manager, cIKWCursor* cursor);
// The cursor the manager shows now (null for none); `manager` must not be null. Asked on every
// mouse move, so it is inline.
inline cIKWCursor* ShownCursor(cIKWCursorManager* manager) {
    return manager->GetCursor();
}

} // namespace nKWWinHost
