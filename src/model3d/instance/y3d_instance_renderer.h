// What model instances ask of the city renderer when they are drawn and picked: the draw context
// draws an instance's meshes with their materials under its transform and draw attributes, and the
// view utilities pick its triangles. The renderer installs its side here when it starts and clears
// it when it stops; tests install their own. While nothing is installed an instance draws nothing
// (Draw answers false) and is never picked.
//
// Sprites (camera-facing quads cut from a sheet) ask three more things: the view they face (zoom,
// rotation, the camera's turn and the world size of a screen pixel), a drawn quad, and a picked
// triangle. A renderer side that does not offer them answers false, and sprites stay undrawn and
// unpicked.
#pragma once

#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/math/y3d_matrix.h"

class cIY3DMeshAndMaterial;

// What a sprite needs to face the camera.
struct cY3DSpriteView {
    int32 zoom = 0;     // 0 to 4, nearest last
    int32 rotation = 0; // quarter turns
    // The camera's own turn: columns right, up, towards the viewer.
    cY3DMatrix3 cameraRotation{nY3D::kIdentity};
    float unitsPerPixel = 0.0f; // world size of one viewport pixel
    float magnification = 1.0f; // the camera's custom magnification
};

// One corner of a sprite's quad, laid out as the driver's position, colour, one-texture vertices.
struct cY3DSpriteVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32 colour = 0xFFFFFFFFu;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(cY3DSpriteVertex) == 24);

class cIY3DInstanceRenderer {
public:
    virtual void RenderModelInstance(VX9DrawContext* context, cIY3DModelInstance* instance,
                                     cIY3DMeshAndMaterial* meshes, VX9DrawAttributes* attributes,
                                     bool highlightPass) = 0;
    // True when the pick context's nearest distance was lowered by one of the instance's triangles.
    virtual bool ModelPick(cVX9PickContext* context, const cIY3DModelInstance* instance,
                           const cIY3DMeshAndMaterial* meshes) = 0;

    // The view a sprite drawn in this context faces; false when the context has none.
    virtual bool GetSpriteView(VX9DrawContext*, cY3DSpriteView&) { return false; }
    // Draws the four corners as a fan with the driver texture in stage 0, under the sprite's
    // blending and alpha test, shaded or self-lit by the attributes; false when nothing was drawn.
    virtual bool DrawSpriteQuad(VX9DrawContext*, cIY3DModelInstance* /*instance*/, const cY3DSpriteVertex* /*corners*/,
                                uint32 /*texture*/, const VX9DrawAttributes& /*attributes*/) {
        return false;
    }
    // True when the triangle lowered the pick context's nearest distance.
    virtual bool TrianglePick(cVX9PickContext*, const cY3DVector3&, const cY3DVector3&, const cY3DVector3&) {
        return false;
    }

protected:
    ~cIY3DInstanceRenderer() = default;
};

// The installed renderer side (not owned), or null.
void Y3DSetInstanceRenderer(cIY3DInstanceRenderer* renderer);
cIY3DInstanceRenderer* Y3DGetInstanceRenderer();
