#include "gfx2d/hardware/graphics_services.h"

#include "framework/core/kw_framework_interface.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"

namespace gfx2d {

cJNAutoRefCount<cIKWGraphicSystem2> FindGraphicSystem2() {
    cJNAutoRefCount<cIKWGraphicSystem2> found;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(kKWGraphicSystemServiceID, kIKWGraphicSystem2IID, found.AsPPVoidParam());
    return found;
}

cJNAutoRefCount<cIKWDrawSystem> FindDrawSystem() {
    cJNAutoRefCount<cIKWDrawSystem> found;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(kKWDrawSystemServiceID, kIKWDrawSystemIID, found.AsPPVoidParam());
    return found;
}

cJNAutoRefCount<cIKWGDriver> FindGDriver() {
    cJNAutoRefCount<cIKWGDriver> driver;
    if (auto gs2 = FindGraphicSystem2())
        driver = gs2->GetGDriver();
    return driver;
}

} // namespace gfx2d
