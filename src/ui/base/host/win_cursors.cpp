#include "ui/base/host/win_cursors.h"

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/cursors/cursor_manager.h"

// The 2D graphics system's cursor manager: the window manager makes one when it starts and shuts
// it down when it stops. A code plug-in may supply the manager under kKWCursorManagerPlugInCLSID;
// otherwise, or when the plug-in's cannot start, the built-in one serves. Until a window sets its
// own, every window shows the arrow.

namespace nKWWinHost {

cIKWCursorManager* MakeCursorManager() {
    void* made = nullptr;
    cIKWCOM* com = KWCOM();
    if (com != nullptr && com->GetClassObject(kKWCursorManagerPlugInCLSID, kIKWCursorManagerIID, &made) &&
        made != nullptr) {
        auto* plugIn = static_cast<cIKWCursorManager*>(made);
        if (plugIn->Init())
            return plugIn;
        // A plug-in's manager that cannot start is let go; the built-in one serves instead.
        plugIn->Release();
    }
    cIKWCursorManager* manager = new cJNCursorManager;
    manager->AddRef();
    if (!manager->Init()) {
        manager->Release();
        return nullptr;
    }
    return manager;
}

void ReleaseCursorManager(cIKWCursorManager* manager) {
    if (manager == nullptr)
        return;
    manager->Shutdown();
    manager->Release();
}

cIKWCursor* GetCursor(cIKWCursorManager* manager, uint32 id) {
    return manager != nullptr ? manager->GetCursor(id) : nullptr;
}

bool SetCursor(cIKWCursorManager* manager, cIKWCursor* cursor) {
    if (manager == nullptr || cursor == nullptr)
        return false;
    // Every mouse move asks again; the platform keeps the cursor shown until it is replaced.
    return manager->GetCursor() == cursor || manager->SetCursor(cursor);
}

} // namespace nKWWinHost
