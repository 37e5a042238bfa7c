// The drawable of one lot texture entry: a quad over one city cell that lies flat at the lot's level
// or follows the terrain of the cell, with its texture binding, vertices (position, colour, texture
// coordinates) and box. This file holds the model's data side; drawing it is the renderer's.
//
// Texture resource keys: type 0x7AB50E44, group 0x0986135E, instance = texture id + zoom level
// (0-4), falling back to the texture id itself.
#pragma once

#include "occupants/lots/vx9_lot_base_texture_occupant_interface.h"
#include "persist/kw_persist_resource_key.h"
#include "render/y3d_model_instance.h"
#include "util/data/jn_fast_allocator.h"

class cIVX9Terrain;
class cIVX9LightingManager;
class cY3DTextureBinding;

inline constexpr uint32 kIVX9CellTextureModelIID = 0xA9E2831D;
inline constexpr uint32 kVX9LotTextureType = 0x7AB50E44;
inline constexpr uint32 kVX9LotTextureGroup = 0x0986135E;

class cIVX9CellTextureModel : public cIKWUnknown {
public:
    using Entry = cIVX9LotBaseTextureOccupant::LotBaseTextureSpecification;

    virtual void UpdateTextures(int32 zoom, const Entry& entry) = 0;
    // Null terrain and lighting take the city's.
    virtual void SetupVertices(bool positions, bool lighting, cIVX9Terrain* terrain,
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
    void SetupVertices(bool positions, bool lighting, cIVX9Terrain* terrain,
                       cIVX9LightingManager* lightingManager) override;
    // False when the texture has neither the zoom's record nor the plain one.
    bool LoadTextures(int32 zoom);
    void UpdateTextureRotation();
    DrawType GetDrawType() const;
    // Called when the view's zoom or rotation differs from the model's.
    void DoZoomChange(int32 zoom);
    void DoRotationChange(int32 rotation);

    void GetWorldBounds(float min[3], float max[3]) const override;
    // The first word of the texture binding (models sharing a texture draw together); the texture id
    // without a binding.
    uint32 GetSortValue() const override;

    bool IsValid() const { return mValid; }
    const Entry& GetEntry() const { return mEntry; }
    bool IsFlat() const { return mFlat; }
    bool TextureHasAlpha() const { return mTextureHasAlpha; }
    cY3DTextureBinding* GetTextureBinding() const { return mBinding; }
    const Vertex& GetVertex(int i) const { return mVertices[i]; }
    const float* GetCornerUV(int i) const { return mCornerUV[i]; }
    uint8 GetCurrentZoom() const { return mZoom; }
    uint8 GetCurrentRotation() const { return mRotation; }
    uint32 GetModelInstanceProperties() const { return mProperties; }

    // The resource key of a lot texture at a zoom level (the plain key for zoom < 0).
    static cKWPersistResourceKey TextureKey(uint32 textureId, int32 zoom);

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

private:
    static cJNFastAllocator<cVX9CellTextureModel> sAllocator;

    uint32 mRefCount = 0;
    uint32 mProperties = 0;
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
