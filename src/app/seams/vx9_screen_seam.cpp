// The installed screen maker, and "not available" while there is none.
#include "app/seams/vx9_screen_seam.h"

namespace {

cIVX9ScreenMaker* gMaker = nullptr;

} // namespace

void VX9SetScreenMaker(cIVX9ScreenMaker* maker) {
    gMaker = maker;
}

cIVX9ScreenMaker* VX9GetScreenMaker() {
    return gMaker;
}

namespace nVX9Screens {

cIKWWin* CreateRegionScreen() {
    return gMaker != nullptr ? gMaker->CreateRegionScreen() : nullptr;
}

cIKWWin* CreateCityScreen(cIVX9View3DWin*& view) {
    view = nullptr;
    return gMaker != nullptr ? gMaker->CreateCityScreen(view) : nullptr;
}

cIKWWin* CreateCheatCodeEntryDialog() {
    return gMaker != nullptr ? gMaker->CreateCheatCodeEntryDialog() : nullptr;
}

bool ShowTimeDisplayMiniWindow() {
    return gMaker != nullptr && gMaker->ShowTimeDisplayMiniWindow();
}

} // namespace nVX9Screens
