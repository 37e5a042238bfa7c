// The drawable of one lot texture entry: a quad over one city cell that lies flat at the lot's level
// or follows the terrain of the cell, with its texture binding, vertices (position, colour, texture
// coordinates) and box. It draws itself through the city renderer (QP::spRenderer) as two
// triangles; a texture combined with a colour needs the driver's combiner, which that path does not
// offer, and is left out.
//
// Texture resource keys: type 0x7AB50E44, group 0x0986135E, instance = texture id + zoom level
// (0-4), falling back to the texture id itself.
#pragma once

#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "occupants/lots/vx9_lot_base_texture_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/data/jn_fast_allocator.h"

class cILNDTerrain;
class cIVX9LightingManager;
class cY3DTextureBinding;

inline constexpr uint32 kIVX9CellTextureModelIID = 0xA9E2831D;
inline constexpr uint32 kVX9LotTextureType = 0x7AB50E44;
inline constexpr uint32 kVX9LotTextureGroup = 0x0986135E;

// The box over the city cells (x0, z0)-(x1, z1), 0.1 inside their outer edges, from `bottom` to
// `top` high.
inline void VX9LotCellBox(int32 x0, int32 z0, int32 x1, int32 z1, float bottom, float top, float min[3],
                          float max[3]) {
    constexpr float kCell = 16.0f;
    min[0] = x0 * kCell + 0.1f;
    min[1] = bottom;
    min[2] = z0 * kCell + 0.1f;
    max[0] = (x1 + 1) * kCell - 0.1f;
    max[1] = top;
    max[2] = (z1 + 1) * kCell - 0.1f;
}

class cIVX9CellTextureModel : public cIKWUnknown {
public:
    using Entry = cIVX9LotBaseTextureOccupant::LotBaseTextureSpecification;

    virtual void UpdateTextures(int32 zoom, const Entry& entry) = 0;
    // Null terrain and lighting take the city's.
    virtual void SetupVertices(bool positions, bool lighting, cILNDTerrain* terrain,
                               cIVX9LightingManager* lightingManager) = 0;

protected:
    ~cIVX9CellTextureModel() = default;
};

class cVX9CellTextureModel final : public cIVX9CellTextureModel, public cY3DModelInstanceBasic {
public:
    struct Vertex {
        float position[3];
        uint8 color[4]; // red, green, blue, alpha
        float uv[2];
    };
    enum DrawType : int32 { kDrawOpaque = 0, kDrawTranslucent = 1, kDrawCombine = 2 };
    // What a draw call answers: drawn (or nothing to draw), or left for the translucency pass.
    enum DrawResult : int32 { kDrawn = 1, kDeferred = 2 };
    // The texture-combine mode that some drivers cannot do; they take mode 1 at half alpha instead.
    static constexpr uint8 kCombineModeNeedingFallback = 3;

    // The render states and texture combiner all cell texture models draw with, packed once by the
    // renderer's services (the first model initialised while they are installed).
    struct RenderStates {
        bool setUp = false;
        uint64 opaque = 0;                            // mPackedRenderStateOpaque
        uint64 translucent = 0;                       // mPackedRenderStateTranslucent
        uint64 combine = 0;                           // mPackedRenderStateCombine
        uint8 combiner[7] = {0, 0, 2, 0x21, 1, 0, 3}; // mLotTextureCombiner; byte 0 the combine mode
    };
    // The arguments of the three states, in PackRenderState's parameter order.
    static const int32 kOpaqueStateArguments[14];
    static const int32 kTranslucentStateArguments[14];
    static const int32 kCombineStateArguments[14];

    // What one draw of the model takes, worked out before the driver is called.
    struct DrawSetup {
        cY3DTextureBinding* binding = nullptr; // no reference added
        uint32 frame = 0;                      // the binding's texture to draw
        uint64 renderState = 0;
        bool combine = false;
        uint8 combiner[7] = {};                           // with combine: byte 0 the mode in force
        float textureColor[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // with combine: colour x light, alpha
        bool flat = false;      // true: the four vertices as a strip; false: the terrain's quad
        float quadAlpha = 1.0f; // the entry's alpha / 255, for the terrain's quad
    };
    static constexpr uint8 kUnknown = 255;
    static constexpr uint32 kModelInstanceProperties = 10;

    cVX9CellTextureModel() = default;
    ~cVX9CellTextureModel();
    cVX9CellTextureModel(const cVX9CellTextureModel&) = delete;
    cVX9CellTextureModel& operator=(const cVX9CellTextureModel&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    void Init(const Entry& entry);
    void UpdateTextures(int32 zoom, const Entry& entry) override;
    void SetupVertices(bool positions, bool lighting, cILNDTerrain* terrain,
                       cIVX9LightingManager* lightingManager) override;
    // False when the texture has neither the zoom's record nor the plain one.
    bool LoadTextures(int32 zoom);
    void UpdateTextureRotation();
    DrawType GetDrawType() const;
    // Called when the view's zoom or rotation differs from the model's.
    void DoZoomChange(int32 zoom);
    void DoRotationChange(int32 rotation);
    // The steps of a draw before the driver: nothing for `pass`; the model follows the view's zoom
    // and rotation; without a texture nothing is drawn; a translucent or combined model waits for
    // the translucency pass (`translucency` clear). Fills `setup` and answers true when the model
    // is to be drawn now; `result` is what the draw call answers. `light` is the view's light
    // colour; `halveMode3` the driver's request to draw combine mode 3 as mode 1 at half alpha.
    bool PrepareDraw(int32 zoom, int32 rotation, bool pass, bool translucency, const float light[3],
                     bool halveMode3, DrawSetup& setup, DrawResult& result);

    // The class-wide states; packed at the first Init that finds the renderer's services.
    static const RenderStates& GetRenderStates() { return States(); }
    static bool SetUpRenderStates();
    // Forgets the packed states (the renderer's services were replaced); the next Init packs anew.
    static void ForgetRenderStates() { States() = RenderStates{}; }

    void GetWorldBounds(cY3DBoundingBox& box) const override;
    void GetWorldBounds(float min[3], float max[3]) const;
    // Nothing in the highlight pass. Always true.
    bool Draw(VX9DrawContext* context, bool highlightPass) override;
    // The first word of the texture binding (models sharing a texture draw together); the texture id
    // without a binding.
    void GetSortValue(uint32& value) const override { value = GetSortValue(); }
    uint32 GetSortValue() const;

    bool IsValid() const { return mValid; }
    const Entry& GetEntry() const { return mEntry; }
    bool IsFlat() const { return mFlat; }
    bool TextureHasAlpha() const { return mTextureHasAlpha; }
    cY3DTextureBinding* GetTextureBinding() const { return mBinding; }
    const Vertex& GetVertex(int i) const { return mVertices[i]; }
    const float* GetCornerUV(int i) const { return mCornerUV[i]; }
    uint8 GetCurrentZoom() const { return mZoom; }
    uint8 GetCurrentRotation() const { return mRotation; }
    uint32 GetModelInstanceProperties() const { return static_cast<uint32>(GetProperties()); }

    // The resource key of a lot texture at a zoom level (the plain key for zoom < 0).
    static cKWPersistResourceKey TextureKey(uint32 textureId, int32 zoom);

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

private:
    static RenderStates& States();

    static cJNFastAllocator<cVX9CellTextureModel> sAllocator;

    uint32 mRefCount = 0;
    bool mValid = false;
    Entry mEntry;
    bool mTextureHasAlpha = false;
    uint8 mZoom = kUnknown;
    uint8 mRotation = kUnknown;
    cY3DTextureBinding* mBinding = nullptr; // one reference
    float mBoxMin[3] = {1.0f, 1.0f, 1.0f};
    float mBoxMax[3] = {0.0f, 0.0f, 0.0f};
    Vertex mVertices[4] = {};
    bool mFlat = false;
    float mCornerUV[4][2] = {};
};
