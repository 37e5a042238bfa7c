// The installed game windows and the calls the game makes of them: each answers "nothing shown"
// (0, false, nothing drawn) while no windows are installed, and dialogs also while pop-ups are off.
#include "app/seams/vx9_game_window_seam.h"

#include "app/game/vx9_game_utilities.h"

namespace {

cIVX9GameWindowSeam* gSeam = nullptr;

} // namespace

void VX9SetGameWindowSeam(cIVX9GameWindowSeam* seam) {
    gSeam = seam;
}

cIVX9GameWindowSeam* VX9GetGameWindowSeam() {
    return gSeam;
}

namespace nVX9UI {

uint32 DoScriptedModalDialog(uint32 scriptId, uint32 windowId) {
    if (gSeam == nullptr || !VX9GetPopupModalDialogsEnabled())
        return 0;
    return gSeam->DoScriptedModalDialog(scriptId, windowId);
}

void GenericNotificationDialog(const cIKWString& title, const cIKWString& text) {
    if (gSeam != nullptr && VX9GetPopupModalDialogsEnabled())
        gSeam->GenericNotificationDialog(title, text);
}

bool GenericConfirmationDialog(const cIKWString& title, const cIKWString& text) {
    return gSeam != nullptr && VX9GetPopupModalDialogsEnabled() && gSeam->GenericConfirmationDialog(title, text);
}

bool DestroyCurrentScreen() {
    return gSeam != nullptr && gSeam->DestroyCurrentScreen();
}

bool CreateCityScreen() {
    return gSeam != nullptr && gSeam->CreateCityScreen();
}

bool CreateRegionScreen() {
    return gSeam != nullptr && gSeam->CreateRegionScreen();
}

void DrawScreen() {
    if (gSeam != nullptr)
        gSeam->Draw();
}

uint32 RunTerrainFilePicker(cJNString& folder, cJNString& path) {
    return gSeam != nullptr ? gSeam->RunTerrainFilePicker(folder, path) : 0;
}

bool GetViewZoomAndRotation(int32& zoom, int32& rotation) {
    return gSeam != nullptr && gSeam->GetViewZoomAndRotation(zoom, rotation);
}

void SetViewZoomAndRotation(int32 zoom, int32 rotation) {
    if (gSeam != nullptr)
        gSeam->SetViewZoomAndRotation(zoom, rotation);
}

uint32 GetWindowID(cIKWWin* window) {
    return gSeam != nullptr && window != nullptr ? gSeam->GetWindowID(window) : 0;
}

bool PostWindowMessage(uint32 kind, cIKWWin* window, uint32 value) {
    return gSeam != nullptr && gSeam->PostWindowMessage(kind, window, value);
}

} // namespace nVX9UI
