// The city view's questions answered from the game's preferences.
#include "app/city_view/city_view_host.h"

#include "app/game/vx9_game_utilities.h"
#include "app/seams/vx9_game_window_seam.h"
#include "app_interface/vx9_app_interface.h"
#include "app_interface/vx9_preferences.h"
#include "framework/core/qp_pointers.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "view/vx9_view_host.h"

namespace {

// The dialog that tells the player the city's money ran out.
constexpr uint32 kBudgetFailureDialog = 0x0A5CF71D;
constexpr uint32 kBudgetFailureWindow = 0x2A5CFB2C;

class cCityViewHost final : public cIVX9ViewHost {
public:
    uint8 DayNightMode() const override {
        return QP::spPreferences != nullptr ? QP::spPreferences->view.dayNightMode : 0;
    }
    bool EdgeScrolling() const override {
        return QP::spPreferences == nullptr || QP::spPreferences->gameOptions.edgeScrolling != 0;
    }
    bool FullScreen() const override {
        // The mode the game runs in, which a switch may have changed from the preference.
        return QP::spGS != nullptr && QP::spGS->IsFullScreenMode();
    }
    void Quit() override {
        if (QP::spVX9 != nullptr)
            QP::spVX9->RequestQuitFromRegion(false);
    }
    bool MakeMoneyString(int64 amount, cIKWString& out) const override { return VX9MakeMoneyString(amount, out); }
    bool PopupModalDialogsSafe() const override { return VX9GetPopupModalDialogsSafe(); }
    bool PopupModalDialogsEnabled() const override { return VX9GetPopupModalDialogsEnabled(); }
    void ShowBudgetFailure() override {
        {
            const cVX9AutoGamePause pause(false, false, true, true);
            nVX9UI::DoScriptedModalDialog(kBudgetFailureDialog, kBudgetFailureWindow);
        }
        if (QP::spVX9 != nullptr)
            QP::spVX9->RequestGoToRegionView(false);
    }
};

cCityViewHost gHost;

} // namespace

void VX9InstallCityViewHost(bool installed) {
    VX9SetViewHost(installed ? &gHost : nullptr);
}
