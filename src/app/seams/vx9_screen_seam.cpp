// The installed screen maker, and "not available" while there is none.
#include "app/seams/vx9_screen_seam.h"

#include "ui/base/win/kw_win_interface.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace {

cIVX9ScreenMaker* gMaker = nullptr;
cIVX9View3DWin* gCityView = nullptr;

} // namespace

void VX9SetScreenMaker(cIVX9ScreenMaker* maker) {
    gMaker = maker;
}

cIVX9ScreenMaker* VX9GetScreenMaker() {
    return gMaker;
}

void VX9SetCityViewWindow(cIVX9View3DWin* view) {
    gCityView = view;
}

namespace nVX9Screens {

cIKWWin* CreateRegionScreen() {
    return gMaker != nullptr ? gMaker->CreateRegionScreen() : nullptr;
}

cIKWWin* CreateCityScreen(cIVX9View3DWin*& view) {
    view = nullptr;
    // An installed maker's own city screen first; the application's view window where it has none.
    if (gMaker != nullptr)
        if (cIKWWin* made = gMaker->CreateCityScreen(view))
            return made;
    view = nullptr;
    cIKWWin* window = gCityView != nullptr ? gCityView->AsIKWWin() : nullptr;
    if (window == nullptr)
        return nullptr;
    window->AddRef();
    view = gCityView;
    return window;
}

cIKWWin* CreateCheatCodeEntryDialog() {
    return gMaker != nullptr ? gMaker->CreateCheatCodeEntryDialog() : nullptr;
}

bool ShowTimeDisplayMiniWindow() {
    return gMaker != nullptr && gMaker->ShowTimeDisplayMiniWindow();
}

} // namespace nVX9Screens
