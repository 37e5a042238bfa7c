// The city view as the model maker sees it (over the renderer and its view utilities), and the
// slot of the model services.
#include "render/maker/vx9_model_maker_services.h"

#include <cmath>

#include "framework/core/qp_pointers.h"
#include "render/renderer/vx9_3d_render.h"
#include "render/view/vx9_view_utilities.h"

namespace {

cIVX9ModelMakerServices* gModelMakerServices = nullptr;

class cVX9RendererModelMakerView final : public cIVX9ModelMakerView {
public:
    bool IsAvailable() const override { return Utilities() != nullptr; }
    void GetZoomAndRotation(int32& zoom, int32& rotation) const override {
        zoom = rotation = 0;
        if (VX9ViewUtilities* u = Utilities())
            u->GetZoomAndRotation(zoom, rotation);
    }
    bool GetVisibleGroundRect(float rect[4]) const override {
        VX9ViewUtilities* u = Utilities();
        if (u == nullptr)
            return false;
        for (int i = 0; i < 4; ++i)
            rect[i] = u->visibleRect[i];
        return true;
    }
    bool GetCentreGroundPoint(float point[2]) const override {
        VX9ViewUtilities* u = Utilities();
        if (u == nullptr)
            return false;
        point[0] = u->visibleCentre.x;
        point[1] = u->visibleCentre.z;
        return true;
    }
    float GetWorldToScreenScale() const override {
        VX9ViewUtilities* u = Utilities();
        return u ? u->ViewFrustum().pixelsPerUnit : 0.0f;
    }
    uint32 GetViewportWidth() const override {
        cVX93DRender* r = VX9CityRenderer();
        if (r == nullptr)
            return 0;
        uint32 w = 0, h = 0;
        r->GetViewportSize(w, h);
        return w;
    }

private:
    static VX9ViewUtilities* Utilities() {
        cVX93DRender* r = VX9CityRenderer();
        return r != nullptr && QP::spViewUtilities != nullptr ? r->GetViewUtilities() : nullptr;
    }
};

} // namespace

cIVX9ModelMakerView* VX9DefaultModelMakerView() {
    static cVX9RendererModelMakerView view;
    return &view;
}

cIVX9ModelMakerServices* VX9ModelMakerServices() {
    return gModelMakerServices;
}

void VX9SetModelMakerServices(cIVX9ModelMakerServices* services) {
    gModelMakerServices = services;
}
