#include "app/game/game_window_calls.h"

#include "app/city_view/city_camera.h"
#include "app/game/vx9_game_utilities.h"
#include "app/seams/vx9_game_window_seam.h"
#include "app/win_vx9_app.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "os/alerts.h"
#include "render/camera/vx9_camera_control.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "ui/base/controls/kw_win_msg_box_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"

namespace {

// The notice and the question are the toolkit's message box, which the window manager makes and
// runs modally: the title, the text and OK, or Yes and No. The game's data holds no UI script for a
// scripted notice or question to be built from. As a scripted dialog does, the box keeps the
// simulation and the city's clock still while it waits for the player (the city's frames go on
// drawing behind it). The answer is the button pressed; 0 when nothing was shown: no window
// manager (before it is made, after it is gone) or a call off the main thread, whose windows the
// modal run would use from two threads at once.
uint32 RunMessageBox(const cIKWString& title, const cIKWString& text, uint32 style) {
    cIKWWinMgr* manager = JN::WM();
    if (manager == nullptr || !platform::IsMainThread())
        return 0;
    cVX9AutoGamePause pause(false, false, true, true);
    return manager->KWMsgBox(text, title, style, false, 0);
}

class cAppGameWindowCalls final : public cIVX9GameWindowSeam {
public:
    uint32 DoScriptedModalDialog(uint32, uint32) override { return 0; }
    void GenericNotificationDialog(const cIKWString& title, const cIKWString& text) override {
        RunMessageBox(title, text, kKWMsgBoxStyleOK);
    }
    bool GenericConfirmationDialog(const cIKWString& title, const cIKWString& text) override {
        return RunMessageBox(title, text, kKWMsgBoxStyleYesNo) == kKWMsgBoxYes;
    }

    bool DestroyCurrentScreen() override {
        return QP::spWinVX9App != nullptr && QP::spWinVX9App->DestroyCurrentScreen();
    }
    bool CreateCityScreen() override {
        return QP::spWinVX9App != nullptr && QP::spWinVX9App->CreateCityScreen();
    }
    bool CreateRegionScreen() override {
        return QP::spWinVX9App != nullptr && QP::spWinVX9App->CreateRegionScreen();
    }
    void Draw() override {
        if (cIKWGraphicSystem* graphics = JN::GS())
            graphics->Draw();
    }

    uint32 RunTerrainFilePicker(cJNString&, cJNString&) override { return 0; }
    // The zoom and rotation the running city view shows, from its renderer's view utilities.
    bool GetViewZoomAndRotation(int32& zoom, int32& rotation) override {
        if (QP::spViewUtilities == nullptr)
            return false;
        QP::spViewUtilities->GetZoomAndRotation(zoom, rotation);
        // The camera's own zoom counts its closest magnified step, which the view utilities' does
        // not: read from it, the zoom given back is the one the player had.
        if (const cVX9CameraControl* control = VX9CityCameraControl())
            zoom = control->GetVirtualZoom();
        return true;
    }
    // Given to the running city view's camera, each on its own: a zoom the camera refuses still
    // leaves the rotation to be set.
    void SetViewZoomAndRotation(int32 zoom, int32 rotation) override {
        if (cVX9CameraControl* control = VX9CityCameraControl()) {
            control->SetZoom(static_cast<float>(zoom));
            control->SetRotation(rotation);
        }
    }

    uint32 GetWindowID(cIKWWin* window) override { return window->GetID(); }
    bool PostWindowMessage(uint32 kind, cIKWWin* window, uint32 value) override {
        cIKWWinMgr* manager = JN::WM();
        return manager != nullptr && manager->KWWinMsgPost(kind, nKWWinMsg::Word(window), value);
    }
};

cAppGameWindowCalls gCalls;

} // namespace

void VX9InstallAppGameWindowCalls() {
    if (VX9GetGameWindowSeam() == nullptr)
        VX9SetGameWindowSeam(&gCalls);
}

void VX9RemoveAppGameWindowCalls() {
    if (VX9GetGameWindowSeam() == &gCalls)
        VX9SetGameWindowSeam(nullptr);
}
