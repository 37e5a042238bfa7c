#include "app/city_view/city_camera.h"

#include "render/renderer/vx9_3d_render.h"
#include "render/view/vx9_view_utilities.h"

cVX9CameraControl* VX9CityCameraControl() {
    cVX93DRender* renderer = VX9CityRenderer();
    return renderer != nullptr ? renderer->GetCameraControl() : nullptr;
}

bool VX9ProjectToViewport2D(float p[3]) {
    cVX93DRender* renderer = VX9CityRenderer();
    VX9ViewUtilities* view = renderer != nullptr ? renderer->GetViewUtilities() : nullptr;
    if (view == nullptr)
        return false;
    view->ProjectPointToViewportCoordinates2D(p);
    return true;
}
