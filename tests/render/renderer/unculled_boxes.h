// A view object for the renderer's drawing tests: draws the given boxes in the pre-static stage,
// every one, whatever the view shows, so a check can compare what the grid drew with all of them.
#pragma once

#include <vector>

#include "render/interfaces/vx9_view_object_interface.h"
#include "render/renderer/render_world.h"

namespace rendertest {

class UnculledBoxes final : public cVX9ViewObject3D {
public:
    bool Update(VX9DrawContext* context) override {
        if (context->pass != 0 || !on)
            return false;
        context->SetDefaultRenderState();
        context->ResetModelViewTransform();
        for (size_t i = 0; i < boxes.size(); ++i)
            context->DrawBoundingBox(boxes[i]->bounds, colours[i]);
        return true;
    }
    bool on = false;
    std::vector<const BoxModel*> boxes;
    std::vector<cY3DVector4> colours;
};

} // namespace rendertest
