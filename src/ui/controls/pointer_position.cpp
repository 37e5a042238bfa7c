#include "ui/controls/pointer_position.h"

#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"

namespace nKWControls {

bool PointerPosition(cIKWWin* window, int32& x, int32& y) {
    cIKWWinMgr* manager = window->GetWindowManager();
    return manager != nullptr && manager->GetCursorRelativePosition(window, x, y);
}

} // namespace nKWControls
