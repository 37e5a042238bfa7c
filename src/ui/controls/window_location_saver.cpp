#include "ui/controls/window_location_saver.h"

#include "app_interface/vx9_preferences.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"

cQPWinLocationSaver::~cQPWinLocationSaver() {
    if (mpMainWindow != nullptr)
        mpMainWindow->Release();
}

bool cQPWinLocationSaver::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid != kIQPWinLocationSaverIID && iid != kQPWinLocationSaverCLSID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIQPWinLocationSaver*>(this);
    AddRef();
    return true;
}

uint32 cQPWinLocationSaver::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cQPWinLocationSaver::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    if (cIKWWinMgr* wm = JN::WM())
        if (cIKWWin* main = wm->GetMainWindow()) {
            main->AddRef();
            mpMainWindow = main;
        }
    // The application's preferences, as it caches them when it starts.
    VX9Preferences* prefs = QP::spPreferences;
    if (prefs == nullptr)
        return true;
    for (const VX9WindowPosition& entry : prefs->app.windowPositions) {
        if (entry.windowId == 0)
            break;
        SaveWindowLocation(entry.windowId, entry.x, entry.y);
    }
    return true;
}

bool cQPWinLocationSaver::Shutdown() {
    if (!mInitialised)
        return true;
    if (mpMainWindow != nullptr) {
        mpMainWindow->Release();
        mpMainWindow = nullptr;
    }
    mDropped = 0;
    if (VX9Preferences* prefs = QP::spPreferences) {
        auto& table = prefs->app.windowPositions;
        size_t i = 0;
        for (const auto& [id, where] : mLocations) {
            if (i == table.size())
                break;
            table[i++] = VX9WindowPosition{id, where.x, where.y};
        }
        for (; i < table.size(); ++i)
            table[i] = VX9WindowPosition{};
        if (mLocations.size() > table.size())
            mDropped = mLocations.size() - table.size();
    }
    mInitialised = false;
    return true;
}

bool cQPWinLocationSaver::SaveWindowLocation(uint32 id, int32 x, int32 y) {
    if (id == 0)
        return false;
    mLocations[id] = WindowLocationData{x, y};
    return true;
}

bool cQPWinLocationSaver::SaveWindowLocation(cIKWWin* window) {
    return window != nullptr && SaveWindowLocation(window->GetID(), window->GetL(), window->GetT());
}

bool cQPWinLocationSaver::GetWindowRestoreLocation(uint32 id, int32& x, int32& y, bool) {
    const auto it = id != 0 ? mLocations.find(id) : mLocations.end();
    if (it == mLocations.end())
        return false;
    x = it->second.x;
    y = it->second.y;
    return true;
}

bool cQPWinLocationSaver::GetWindowRestoreLocation(cIKWWin* window, int32& x, int32& y, bool keepVisible) {
    return window != nullptr && GetWindowRestoreLocation(window->GetID(), x, y, keepVisible);
}

bool cQPWinLocationSaver::RestoreWindowLocation(cIKWWin* window, bool keepVisible) {
    int32 x = 0, y = 0;
    if (window == nullptr || !GetWindowRestoreLocation(window->GetID(), x, y, keepVisible))
        return false;
    if (!keepVisible) {
        window->KWWinMoveTo(x, y);
        return true;
    }
    cIKWWin* parent = window->GetParentWin();
    if (parent == nullptr)
        return true;
    // In 64 bits: a stored position near the ends of the range must not wrap into view.
    const int64 m = kVisibleMargin;
    const bool reachable = int64(x) <= int64(parent->GetW()) - m && int64(y) <= int64(parent->GetH()) - m &&
                           int64(x) + window->GetW() >= m && int64(y) + window->GetH() >= m;
    if (reachable)
        window->KWWinMoveTo(x, y);
    else
        window->KWWinMoveTo(kVisibleMargin, kVisibleMargin);
    return true;
}

bool cQPWinLocationSaver::RestoreWindowLocation(uint32 id, bool keepVisible) {
    if (id == 0 || mpMainWindow == nullptr)
        return false;
    cIKWWin* window = mpMainWindow->GetChildWindowFromIDRecursive(id);
    return window != nullptr && RestoreWindowLocation(window, keepVisible);
}
