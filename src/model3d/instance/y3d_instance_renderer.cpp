#include "model3d/instance/y3d_instance_renderer.h"

namespace {

cIY3DInstanceRenderer* gInstanceRenderer = nullptr;

} // namespace

void Y3DSetInstanceRenderer(cIY3DInstanceRenderer* renderer) {
    gInstanceRenderer = renderer;
}

cIY3DInstanceRenderer* Y3DGetInstanceRenderer() {
    return gInstanceRenderer;
}
