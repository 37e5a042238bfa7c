// A ground for the renderer's drawing tests: the city's 4096 units in squares of 256 in two greens,
// with a border strip, drawn into the static picture as a view object; it counts its draws.
#pragma once

#include <vector>

#include "render/interfaces/vx9_view_object_interface.h"
#include "render/renderer/render_world.h"

namespace rendertest {

class CheckeredGround final : public cVX9ViewObject3D {
public:
    bool Update(VX9DrawContext* context) override {
        if (context->pass != 0)
            return false;
        ++updates;
        std::vector<sVF_V3F_C4UB> v;
        const float s = 256.0f;
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) {
                const bool edge = x == 0 || z == 0 || x == 15 || z == 15;
                const uint32 colour = edge ? 0xFF2A4A6Au : ((x + z) % 2 == 0 ? 0xFF3C8C3Cu : 0xFF2E6E2Eu);
                const float x0 = float(x) * s, z0 = float(z) * s, x1 = x0 + s, z1 = z0 + s;
                const sVF_V3F_C4UB quad[6] = {{x0, 0, z0, colour}, {x0, 0, z1, colour}, {x1, 0, z0, colour},
                                              {x1, 0, z0, colour}, {x0, 0, z1, colour}, {x1, 0, z1, colour}};
                v.insert(v.end(), quad, quad + 6);
            }
        context->SetDefaultRenderState();
        context->ResetModelViewTransform();
        context->EnableTextureStateFlag(false, 0);
        context->DrawPrims(kGDPrimTriangleList, kGDVertexFormatV3F_C4UB, uint32(v.size()), v.data());
        return true;
    }
    int updates = 0;
};

} // namespace rendertest
