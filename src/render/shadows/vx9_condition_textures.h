// The five condition textures that show the state of a lot on its models (decay, crime, fire and
// the like): textures of the shared texture group for the current zoom, tinted by the global light
// so that they darken with the day. They are made on demand, dropped on every zoom change and tinted
// anew when the light moves by 0.0001 or more in some component. A rebuilt texture keeps its binding
// (its new pixels are uploaded into it), so that the models that carry it see the change.
//
// Main thread only.
#pragma once

#include <functional>

#include "ground/auto_ref_count.h"
#include "ground/types.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/math/y3d_vector.h"

class cIY3DResTexture;
class cKWPersistResourceKey;

class cVX9ConditionTextures {
public:
    // Fetches a texture resource (one reference for the caller); false when it is missing.
    using tFetch = std::function<bool(const cKWPersistResourceKey& key, cIY3DResTexture** out)>;

    static constexpr int32 kCount = 5;
    // Instance bases (the zoom is added): textures 0 to 3 share the first, texture 4 has its own.
    static constexpr uint32 kInstanceBase[kCount] = {0x294ECDD0, 0x294ECDD0, 0x294ECDD0, 0x294ECDD0, 0x894FD650};

    // Drops the textures; they are made for the new zoom when next asked for.
    void SetZoom(int32 zoom);
    int32 GetZoom() const { return mZoom; }
    // The texture, made (and tinted) on first use; null when it cannot be made. No reference added.
    cY3DTextureBinding* Get(int32 which);
    // Fetches the texture of the shared group for the zoom and uploads a copy tinted by the light;
    // false (the texture left as it was) when the resource is missing or of a format that cannot be
    // tinted.
    bool RebuildDynamicTexture(int32 which);
    // Reads the lighting manager's global light; when it moved, tints every texture made so far anew.
    // True when the textures were rebuilt.
    bool DoLightingChanged();
    bool SetLight(const cY3DVector3& colour);
    // Tints every texture made so far into its binding again: a new display mode or a restored
    // device leaves the bindings with textures that hold nothing.
    void Refill();
    const cY3DVector3& GetLight() const { return mLight; }
    // The tint word (0xAARRGGBB) of a light colour: each component c the byte nearest c x 256, with
    // 256 becoming 255, alpha 255.
    static uint32 TintColour(const cY3DVector3& colour);
    // By default through the resource manager (QP::spRM).
    void SetFetch(tFetch fetch) { mFetch = std::move(fetch); }

private:
    cJNAutoRefCount<cY3DTextureBinding> mTextures[kCount];
    cY3DVector3 mLight{1.0f, 1.0f, 1.0f};
    int32 mZoom = 0;
    tFetch mFetch;
};
