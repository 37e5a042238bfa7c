// What the window toolkit asks of the cursor manager, declared once: the manager itself (made
// through the object model), a cursor by id and the cursor shown. Until the 2D graphics system's
// cursors exist there is no manager: no cursor is found and none is shown.
#pragma once

#include "util/base/types.h"

class cIKWCursor;
class cIKWCursorManager;

namespace nKWWinHost {

inline constexpr uint32 kCursorManagerClassID = 0x4352fef3;
inline constexpr uint32 kIKWCursorManagerIID = 0xa34c498a;
// Standard cursor ids.
inline constexpr uint32 kArrowCursorID = 1;
inline constexpr uint32 kTextCursorID = 3;

// A new, initialised cursor manager with one reference for the caller; null when none can be made.
cIKWCursorManager* MakeCursorManager();
// Shuts the manager down and lets go of the caller's reference; nothing for null.
void ReleaseCursorManager(cIKWCursorManager* manager);
// The cursor registered under `id` (no reference added); null without a manager or such a cursor.
cIKWCursor* GetCursor(cIKWCursorManager* manager, uint32 id);
// Makes `cursor` the one shown; false without a manager.
bool SetCursor(cIKWCursorManager* manager, cIKWCursor* cursor);

} // namespace nKWWinHost
