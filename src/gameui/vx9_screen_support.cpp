#include "gameui/vx9_screen_support.h"

#include <algorithm>

#include "framework/core/jn_sys_serv_ptr.h"
#include "gameui/gameui_ids.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "ui/base/win/kw_win.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/script/service/ui_script_interfaces.h"

namespace nVX9GameUI {

void ClearScreen(float red, float green, float blue) {
    nJNSysServ::tGraphicSystem2 gs2;
    cIKWGDriver* driver = gs2 ? gs2->GetGDriver() : nullptr;
    if (driver == nullptr || !driver->IsDeviceReady())
        return;
    driver->ClearColor(red, green, blue, 0.0f);
    driver->ColorMask(true);
    driver->Clear(kGDClearColor);
}

cIKWWin* CreateCentredScriptWindow(cIKWWin* parent, uint32 scriptId, uint32 windowId) {
    nJNSysServ::tUIScriptService scripts;
    if (!scripts || parent == nullptr)
        return nullptr;
    cIKWWin* window =
        scripts->CreateWindowFromScript(cKWPersistResourceKey(0, kScriptGroup, scriptId), parent, windowId);
    if (window == nullptr) {
        // The screens' scripts come from the data folder and may be replaced by a plug-in's: one that
        // is missing, damaged or makes other windows leaves its screen blank, which says nothing of why.
        MacDebug::MessageToConsole("The UI script 0x%08X of group 0x%08X is missing, cannot be read or makes no "
                                   "window 0x%08X; nothing of it is shown.",
                                   scriptId, kScriptGroup, windowId);
        return nullptr;
    }
    const int32 x = std::max(0, (parent->GetW() - window->GetW()) / 2);
    const int32 y = std::max(0, (parent->GetH() - window->GetH()) / 2);
    window->KWWinMoveTo(x, y);
    parent->ChildToFront(window);
    return window;
}

namespace {

struct Placing {
    cIKWWin* except;
    bool centre;
    int32 oldWidth = -1, oldHeight = -1; // the parent's size before, for the children that covered it
};

bool PlaceChild(cIKWWin* parent, uint32, void* child, void* data) {
    const Placing& how = *static_cast<const Placing*>(data);
    auto* window = static_cast<cIKWWin*>(child);
    if (window == nullptr || window == how.except)
        return true;
    const int32 w = window->GetW(), h = window->GetH();
    if (!how.centre && window->GetL() == 0 && window->GetT() == 0 && w == how.oldWidth && h == how.oldHeight) {
        window->SetArea(0, 0, parent->GetW(), parent->GetH());
        return true;
    }
    int32 x = window->GetL(), y = window->GetT();
    if (how.centre) {
        x = (parent->GetW() - w) / 2;
        y = (parent->GetH() - h) / 2;
    } else {
        x = std::min(x, parent->GetW() - w);
        y = std::min(y, parent->GetH() - h);
    }
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x != window->GetL() || y != window->GetT())
        window->KWWinMoveTo(x, y);
    return true;
}

} // namespace

void CentreChildren(cIKWWin* parent) {
    Placing how{nullptr, true};
    if (parent != nullptr)
        parent->EnumChildren(kIKWWinIID, &PlaceChild, &how);
}

bool SetAreaKeepingChildrenCentred(cKWWin& window, int32 left, int32 top, int32 right, int32 bottom) {
    const int32 width = window.GetW(), height = window.GetH();
    const bool set = window.cKWWin::SetArea(left, top, right, bottom);
    if (window.GetW() != width || window.GetH() != height)
        CentreChildren(&window);
    return set;
}

void KeepChildrenInside(cIKWWin* parent, cIKWWin* except, int32 oldWidth, int32 oldHeight) {
    Placing how{except, false, oldWidth, oldHeight};
    if (parent != nullptr)
        parent->EnumChildren(kIKWWinIID, &PlaceChild, &how);
}

} // namespace nVX9GameUI
