// The foundation model: the box drawn under a lot on sloping ground. Its top is a textured slab at
// the lot's level and its sides are textured walls reaching down, in whole steps of 16 world units,
// far enough to meet the lowest ground or water along the lot's border. Only the two walls that face
// the viewer are drawn, and a foundation is never picked.
//
// Vertices are kept ready in world space: positions and texture coordinates change only when the box
// deepens, colours only when the view turns (each wall lit as the city edge it faces), textures only
// when the zoom changes. A draw is therefore at most three quads with two texture changes. Every
// foundation shares one packed render state.
//
// The model maker sets the texture ids and world sizes, the bounds from the lot, deepens it once with
// AdjustHeightToTerrain(true), sets the owner and hands it to the occupant's placeable object.
//
// Main thread only.
#pragma once

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "model3d/math/y3d_bounding_box.h"
#include "render/context/vx9_packed_render_state.h"

class cIVX9LightingManager;
class cY3DTextureBinding;
struct VX9DrawContext;

class cVX9FoundationModel final : public cY3DModelInstanceBasic {
public:
    static constexpr int32 kZoomCount = 5;
    static constexpr float kStep = 16.0f;
    // Taken for a layer's zoom when the factory has no texture of the id given.
    static constexpr uint32 kWallFallbackTexture = 0x69F20000;
    static constexpr uint32 kSlabFallbackTexture = 0x0912220F;
    static constexpr uint32 kUntexturedSortValue = 0xE9862AB6;

    cVX9FoundationModel();
    ~cVX9FoundationModel() override;

    // Five ids each (zoom 0 to 4; 0 = nothing at that zoom); a null array leaves its layer alone.
    void SetTextureIDs(const uint32* wallIds, const uint32* slabIds);
    void SetTextureWorldSize(float wall, float slab);
    void SetWorldBounds(const cY3DBoundingBox& box) { mBounds = box; }
    void GetWorldBounds(cY3DBoundingBox& box) const override { box = mBounds; }

    // Deepens the box to the terrain along the lot's border (never makes it shallower). True when the
    // vertices were built again: it deepened, or `force` asked for it. False, with nothing built,
    // for a box too tall to be counted in 32-bit steps.
    bool AdjustHeightToTerrain(bool force);
    void SetupVertices(bool positions, bool colours, cIVX9LightingManager* lighting);
    void SetupTextures(int32 oldZoom, int32 newZoom);
    void DoZoomChange(int32 oldZoom, int32 newZoom, VX9DrawContext* dc);
    void DoRotationChange(int32 oldRotation, int32 newRotation, VX9DrawContext* dc);

    bool Pick(cVX9PickContext*) override { return false; }
    // Nothing in the highlight pass; otherwise the visible walls, then the slab. Always true.
    bool Draw(VX9DrawContext* dc, bool highlightPass) override;
    // The wall texture's driver texture, else the slab's, else kUntexturedSortValue; bits 0x2AB6 set.
    void GetSortValue(uint32& value) const override;

    // ---- Inspection ----
    const sVF_V3F_C4UB_T2F* GetWallQuad(int32 wall) const { return mWalls[wall]; }
    const sVF_V3F_C4UB_T2F* GetTopQuad() const { return mTop; }
    void GetVisibleWalls(int32& a, int32& b) const { a = mVisibleWalls[0], b = mVisibleWalls[1]; }
    uint32 GetWallTextureId(int32 zoom) const { return mWallIds[zoom]; }
    uint32 GetSlabTextureId(int32 zoom) const { return mSlabIds[zoom]; }
    static const cVX9PackedRenderState& GetPackedRenderState();

private:
    static void SetupPackedRenderState();
    static cVX9PackedRenderState sPackedRenderState;
    static bool sStaticInitialized;

    cY3DBoundingBox mBounds;
    int8 mZoom = -1;
    int8 mRotation = -1;
    bool mZoomSeen[kZoomCount] = {};
    int32 mVisibleWalls[2] = {-1, -1};
    float mWallWorldSize = 16.0f;
    uint32 mWallIds[kZoomCount] = {};
    cY3DTextureBinding* mWallBinding = nullptr;
    sVF_V3F_C4UB_T2F mWalls[4][4] = {};
    float mSlabWorldSize = 16.0f;
    uint32 mSlabIds[kZoomCount] = {};
    cY3DTextureBinding* mSlabBinding = nullptr;
    sVF_V3F_C4UB_T2F mTop[4] = {};
};
