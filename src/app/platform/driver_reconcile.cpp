#include "app/platform/driver_reconcile.h"

#include "app/game/vx9_game_utilities.h"
#include "util/text/jn_string.h"

bool UpdateSelectedDriver(cIVX9DriverList* drivers, VX9DriverSetting& setting) {
    if (!drivers)
        return false;
    const int32 current = drivers->GetCurrentDriver();
    if (current >= 0 && drivers->IsHardwareAccelerated(current)) {
        setting.driver = 1;
        return false;
    }
    if (setting.driver == 0)
        return false;
    VX9OSMessageBoxAlert(cJNString("Could not initialize the hardware driver. Using the software driver instead."),
                         cJNString("Veldrane 4"));
    setting.driver = 0;
    setting.applyRecommendedSettings = true;
    return true;
}

bool ForceSoftwareDriver(cIVX9DriverList* drivers) {
    if (!drivers)
        return false;
    const int32 current = drivers->GetCurrentDriver();
    if (current < 0 || !drivers->IsHardwareAccelerated(current))
        return false;
    const int32 count = drivers->GetDriverCount();
    for (int32 i = 0; i < count; ++i) {
        if (drivers->IsHardwareAccelerated(i))
            continue;
        return i != current && drivers->MakeCurrent(i);
    }
    return false;
}
