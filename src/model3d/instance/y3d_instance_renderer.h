// What model instances ask of the city renderer when they are drawn and picked: the draw context
// draws an instance's meshes with their materials under its transform and draw attributes, and the
// view utilities pick its triangles. The renderer installs its side here when it starts and clears
// it when it stops; tests install their own. While nothing is installed an instance draws nothing
// (Draw answers false) and is never picked.
#pragma once

#include "model3d/instance/y3d_model_instance_interface.h"

class cIY3DMeshAndMaterial;

class cIY3DInstanceRenderer {
public:
    virtual void RenderModelInstance(VX9DrawContext* context, cIY3DModelInstance* instance,
                                     cIY3DMeshAndMaterial* meshes, VX9DrawAttributes* attributes,
                                     bool highlightPass) = 0;
    // True when the pick context's nearest distance was lowered by one of the instance's triangles.
    virtual bool ModelPick(cVX9PickContext* context, const cIY3DModelInstance* instance,
                           const cIY3DMeshAndMaterial* meshes) = 0;

protected:
    ~cIY3DInstanceRenderer() = default;
};

// The installed renderer side (not owned), or null.
void Y3DSetInstanceRenderer(cIY3DInstanceRenderer* renderer);
cIY3DInstanceRenderer* Y3DGetInstanceRenderer();
