#include "app/city_view/city_camera.h"

#include "framework/core/qp_pointers.h"
#include "render/renderer/vx9_3d_render.h"
#include "render/view/vx9_view_utilities.h"

namespace {

// Only the city renderer answers its class id.
cVX93DRender* CityRenderer() {
    cIVX93DRender* renderer = QP::spRenderer;
    void* found = nullptr;
    if (renderer == nullptr || !renderer->QueryInterface(kVX93DRenderClassID, &found) || found == nullptr)
        return nullptr;
    renderer->Release();
    return static_cast<cVX93DRender*>(static_cast<cIVX93DRender*>(found));
}

} // namespace

cVX9CameraControl* VX9CityCameraControl() {
    cVX93DRender* renderer = CityRenderer();
    return renderer != nullptr ? renderer->GetCameraControl() : nullptr;
}

bool VX9ProjectToViewport2D(float p[3]) {
    cVX93DRender* renderer = CityRenderer();
    VX9ViewUtilities* view = renderer != nullptr ? renderer->GetViewUtilities() : nullptr;
    if (view == nullptr)
        return false;
    view->ProjectPointToViewportCoordinates2D(p);
    return true;
}
