// Models that an occupant draws itself, without a model file: the occupant hands the renderer a
// direct model (its world bounds, a sort value and a draw call) and draws through the services
// below, which the renderer installs when it starts. While none are installed nothing is inserted,
// no texture is found and nothing is drawn (every call answers false, zero or null).
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cKWPersistResourceKey;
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

class cIVX9DirectModelServices {
public:
    virtual bool IsModelInserted(cIVX9DirectModel* model) = 0;
    virtual bool InsertModel(cIVX9DirectModel* model) = 0;
    virtual bool RemoveModel(cIVX9DirectModel* model) = 0;
    // The binding of a texture with a reference for the caller; false when the texture is absent.
    virtual bool GetTextureBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) = 0;
    virtual void ReleaseTextureBinding(cY3DTextureBinding* binding) = 0;
    // The first word of a binding (the value direct models sort by).
    virtual uint32 GetTextureBindingWord(const cY3DTextureBinding* binding) = 0;
    // Packs a render state from its fourteen arguments in parameter order (depth test, depth
    // write, alpha test, blending, factors, alpha reference and further switches).
    virtual bool PackRenderState(const int32 arguments[14], uint64& packed) = 0;
    virtual int32 GetZoomLevel(const VX9DrawContext* context) = 0;
    // Draws the quad with the binding and the shade of the owning occupant, then restores the
    // context (texture transform, shade, render state, depth offset).
    virtual bool DrawGroundQuad(VX9DrawContext* context, cY3DTextureBinding* binding, const VX9GroundQuad& quad,
                                cIKWUnknown* owner) = 0;

protected:
    ~cIVX9DirectModelServices() = default;
};

// The installed services (null removes them); no reference is held.
inline cIVX9DirectModelServices*& VX9DirectModelServicesSlot() {
    static cIVX9DirectModelServices* services = nullptr;
    return services;
}
inline void VX9SetDirectModelServices(cIVX9DirectModelServices* services) {
    VX9DirectModelServicesSlot() = services;
}
inline cIVX9DirectModelServices* VX9GetDirectModelServices() {
    return VX9DirectModelServicesSlot();
}
