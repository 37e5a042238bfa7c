// The city renderer as the occupants reach it (QP::spRenderer): the model instances it draws (any
// model held in a placeable object), the direct models that occupants draw themselves without a
// model file, its current zoom level, and the few drawing operations a direct model uses while the
// renderer calls it back.
//
// The city view fills QP::spRenderer when its renderer starts and clears it when it stops. While
// the renderer is absent the pointer is null: no model is ever inserted (callers keep their own
// "not inserted" state), no direct model is drawn, and callers read the zoom as 0 (the farthest
// level).
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cVX9PickContext;
class cY3DTextureBinding;
struct VX9DrawContext;

// A model that the renderer draws by calling the model back.
class cIVX9DirectModel {
public:
    virtual void GetWorldBounds(float min[3], float max[3]) const = 0;
    virtual bool GetSortValue(uint32& value) const = 0;
    // `pass` is the translucency pass.
    virtual void Draw(VX9DrawContext* context, bool pass) = 0;

protected:
    ~cIVX9DirectModel() = default;
};

// A flat textured quad drawn over the ground with one texture repeat per `repeatLength` world
// units along x and z, measured from `textureOrigin`.
struct VX9GroundQuad {
    float corners[4][3] = {};
    float textureOrigin[3] = {};
    float repeatLength = 16.0f;
    int32 depthOffset = 0;
    uint64 renderState = 0; // as packed by PackRenderState
};

// One corner of world-space geometry a direct model draws itself, laid out as the driver's
// position, colour, one-texture vertex: the colour's bytes are red, green, blue, alpha in memory.
struct VX9ColouredVertex {
    float x = 0, y = 0, z = 0;
    uint8 r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
    bool operator==(const VX9ColouredVertex&) const = default;
};
static_assert(sizeof(VX9ColouredVertex) == 24);

// Texture wrap modes of DrawTriangles.
inline constexpr uint32 kVX9WrapClamp = 2;
inline constexpr uint32 kVX9WrapRepeat = 3;

class cIVX93DRender : public cIKWUnknown {
public:
    // Model instances (held in placeable objects).
    virtual bool IsModelInserted(cIKWUnknown* model) const = 0;
    virtual bool InsertModel(cIKWUnknown* model) = 0;
    virtual bool RemoveModel(cIKWUnknown* model) = 0;
    virtual bool MoveModel(cIKWUnknown* model) = 0;
    virtual bool ChangeModel(cIKWUnknown* model, int32 what) = 0;
    // Direct models: inserted and removed like model instances, drawn by calling them back.
    virtual bool IsModelInserted(cIVX9DirectModel* model) const = 0;
    virtual bool InsertModel(cIVX9DirectModel* model) = 0;
    virtual bool RemoveModel(cIVX9DirectModel* model) = 0;
    // 0-4, nearest last.
    virtual int32 GetZoom() const = 0;
    // Redraws the whole view at the next frame (the light changed).
    virtual void ForceFullRedraw() = 0;

    // Drawing for direct models, inside their Draw call.
    // Packs a render state from its fourteen arguments in parameter order (depth test, depth
    // write, alpha test, blending, factors, alpha reference and further switches).
    virtual bool PackRenderState(const int32 arguments[14], uint64& packed) = 0;
    // The zoom level the context draws at.
    virtual int32 GetZoomLevel(const VX9DrawContext* context) = 0;
    // The view rotation (0-3) the context draws at; 0 for a renderer that does not tell.
    virtual int32 GetRotationLevel(const VX9DrawContext* context) { return 0; }
    // Draws the quad with the binding and the shade of the owning occupant, then restores the
    // context (texture transform, shade, render state, depth offset).
    virtual bool DrawGroundQuad(VX9DrawContext* context, cY3DTextureBinding* binding, const VX9GroundQuad& quad,
                                cIKWUnknown* owner) = 0;

    // The drawing of model instances that keep world-space geometry of their own (network pieces),
    // inside their Draw call. A renderer that does not offer it draws nothing and answers false.
    // PackRenderState with a fractional alpha reference (argument 11 is not read).
    virtual bool PackRenderState(const int32 arguments[14], float alphaReference, uint64& packed) { return false; }
    virtual void SetRenderState(VX9DrawContext* context, uint64 packed) {}
    // What follows is lit by the colour alone (red, green, blue), until ResetShade.
    virtual void SetSelfLitShade(VX9DrawContext* context, const float colour[3]) {}
    virtual void ResetShade(VX9DrawContext* context) {}
    // Triangles (three indices each) of the vertices, in world space, with the binding's texture in
    // stage 0, the wrap mode on both axes and linear filtering, under the state set; false when
    // nothing was drawn (no binding, no texture, an index beyond the vertices).
    virtual bool DrawTriangles(VX9DrawContext* context, cY3DTextureBinding* binding, const VX9ColouredVertex* vertices,
                               uint32 vertexCount, const uint16* indices, uint32 indexCount, uint32 wrap) {
        return false;
    }

    // The pick of a box: true, the context's nearest distance lowered, when the context's ray meets
    // the box no farther than the nearest distance so far.
    virtual bool PickBox(cVX9PickContext* context, const float min[3], const float max[3]) { return false; }

protected:
    ~cIVX93DRender() = default;
};
