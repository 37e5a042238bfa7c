#include "ui/base/host/win_cursors.h"

// The 2D graphics system's cursor manager is not part of the system yet: every request answers
// "none".

namespace nKWWinHost {

cIKWCursorManager* MakeCursorManager() {
    return nullptr;
}

void ReleaseCursorManager(cIKWCursorManager*) {}

cIKWCursor* GetCursor(cIKWCursorManager*, uint32) {
    return nullptr;
}

bool SetCursor(cIKWCursorManager*, cIKWCursor*) {
    return false;
}

} // namespace nKWWinHost
