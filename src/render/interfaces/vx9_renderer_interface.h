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
    // Draws the quad with the binding and the shade of the owning occupant, then restores the
    // context (texture transform, shade, render state, depth offset).
    virtual bool DrawGroundQuad(VX9DrawContext* context, cY3DTextureBinding* binding, const VX9GroundQuad& quad,
                                cIKWUnknown* owner) = 0;

protected:
    ~cIVX93DRender() = default;
};
