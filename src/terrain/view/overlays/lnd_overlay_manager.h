// The overlay manager: textured patches drawn over the terrain or the water surface by drawing the
// surface mesh under a rectangle of cells once more with the patch's texture, whose coordinates a
// 4 x 4 matrix generates from world positions. Decals, ring decals, height maps and shadows are all
// overlays; the terrain view keeps four managers (static or dynamic, terrain or water).
//
// A static manager files its overlays in a per-cell index and asks the terrain to redisplay the
// cells an overlay covers whenever it changes, so the overlays land in the static picture only where
// the renderer redraws; it draws the overlays listed in the cells the draw frustum covers. A dynamic
// manager asks for no redisplay and draws every overlay each frame.
//
// Ids: an overlay id is its slot; a decal id is its decal slot with bit 31 set. 0xFFFFFFFF is the
// invalid id, and so is any id naming a slot not in use: every operation ignores it, and getters
// answer 0, false or zero. A decal id whose record names a ring decal applies setters to each of the
// ring's eight overlays and reads getters from the first.
//
// The decal operations live in decals/lnd_overlay_decals.cpp, the shadows in
// shadows/lnd_overlay_shadows.cpp.
// Main thread only.
#pragma once

#include <bitset>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/math/y3d_matrix.h"
#include "model3d/math/y3d_vector.h"
#include "render/context/vx9_packed_render_state.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"
#include "terrain/view/lnd_terrain_view_frame.h"
#include "terrain/view/overlays/lnd_overlay_surface.h"
#include "terrain/view/overlays/lnd_slot_array.h"
#include "util/data/jn_geometry.h"

class cIVX9CachedStringTexture;
class cIVX9LightingManager;
class cIY3DTextureBindingFactory;
class cY3DBoundingBox;
class cY3DTextureBinding;
class cY3DTransform;

// Sent on message server 2 when the render properties change.
inline constexpr uint32 kLNDMsgRenderPropertiesChanged = 0xC9F775BB;
// The soft-edged mask every shadow is faded with (texture instance of the shared texture group).
inline constexpr uint32 kLNDShadowMaskTexture = 0xAA592B77;
// The texture resource type and the decal bit of an id.
inline constexpr uint32 kLNDTextureResourceType = 0x7AB50E44;
inline constexpr uint32 kLNDDecalIdBit = 0x80000000u;

class cLNDOverlayManager final : public cILNDOverlayManager,
                                 public cVX9ViewObject3D,
                                 public cIKWMessageTarget2,
                                 public cILNDTerrainViewPart {
public:
    using tDrawMode = cILNDOverlayManager::tDrawMode;
    static constexpr uint32 kDrawModeCount = 5;

    enum : uint32 {
        kFlagEnabled = 0x01,
        kFlagTiled = 0x02,
        kFlagShadow = 0x08,
        kFlagDecal = 0x10,
        kFlagHeightMap = 0x20,
        kFlagSelfLit = 0x40,
        kFlagInSnapshots = 0x80,
    };

    // Everything a decal's placement is made from: centre, size (width along its own x), rotation in
    // turns, length scale, texture repeats along width and length, the texture offset and a ninth
    // value that is kept and returned but draws nothing.
    struct tDecalParams {
        float centreX = 0.0f, centreZ = 0.0f;
        float size = 0.0f;
        float rotation = 0.0f;
        float lengthScale = 1.0f;
        float uScale = 1.0f, vScale = 1.0f;
        float textureOffset = 0.0f;
        float ninth = 0.0f;
    };

    struct cOverlay {
        uint32 slot = kLNDSlotInUse;
        uint32 flags = kFlagEnabled;
        uint8 drawMode = kAlphaBlend;
        uint16 visitStamp = 0;
        cJNRect rect;
        cY3DMatrix4 textureMatrix = cY3DMatrix4::Identity();
        cY3DMatrix4 maskMatrix;
        float alpha = 1.0f;
        cY3DVector3 colour{1.0f, 1.0f, 1.0f};
        cY3DTextureBinding* texture = nullptr;             // one reference
        cIVX9CachedStringTexture* stringTexture = nullptr; // one reference

        cOverlay() = default;
        cOverlay(const cOverlay& other);
        cOverlay& operator=(const cOverlay& other);
        ~cOverlay();
    };

    struct cDecal {
        uint32 slot = kLNDSlotInUse;
        tDecalParams params;
        float aspect = 1.0f; // texture height / width
        uint32 overlay = 0;  // with the decal bit: a ring decal's slot
    };

    struct cRingDecal {
        uint32 slot = kLNDSlotInUse;
        uint32 overlays[8] = {};
    };

    cLNDOverlayManager();
    ~cLNDOverlayManager();

    // ---- Object model ----
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // ---- Life cycle ----
    // The terrain gives the cell counts and takes redisplay requests; the surface draws the meshes
    // (null until the view can). Both are held with no reference: the view that owns the manager
    // outlives it and shuts it down first.
    bool Init(cILNDTerrain* terrain, cILNDOverlaySurface* surface, bool dynamic, bool water);
    void Shutdown() override;
    // As a part of the terrain view: the kind says which of the four managers this is, and the view
    // is the surface it draws on.
    bool Init(cLNDTerrainView3D* view, eLNDTerrainViewPart kind) override;
    bool IsInitialized() const { return mInitialized; }
    bool IsDynamic() const { return mDynamic; }
    bool IsWater() const { return mWater; }

    // ---- The view object and the message target ----
    bool Update(VX9DrawContext* context) override;
    // Without overlays nothing is drawn, and the picture stays (stamp 0); with any, it cannot tell.
    bool GetPictureStamp(uint32& stamp) override;
    bool DoMessage(cIKWMessage2* message) override;
    // Reads the shadow quality, the shadow debug mode and overlay culling from the render properties.
    void ReadRenderProperties();

    // ---- cILNDOverlayManager (decals by resource key, the four-value decal information) ----
    uint32 AddDecal(const cKWPersistResourceKey& texture, const float centre[2], float size,
                    float rotation) override;
    bool DecalInfo(uint32 id, cDecalInfo* out) const override;
    bool UpdateDecalInfo(uint32 id, const cDecalInfo& info) override;
    bool SetOverlayEnabled(uint32 id, bool enabled) override;
    bool SetOverlayAlpha(uint32 id, float alpha) override;
    bool RemoveOverlay(uint32 id) override;
    // The forms that take the centre as a 2-D vector (x, z).
    uint32 AddDecal(uint32 textureId, const cY3DVector2& centre, float size, float rotation) override {
        return AddDecal(textureId, centre.x, centre.y, size, rotation);
    }
    uint32 AddDecal(const cKWPersistResourceKey& texture, const cY3DVector2& centre, float size,
                    float rotation) override {
        const float xz[2] = {centre.x, centre.y};
        return AddDecal(texture, xz, size, rotation);
    }
    // The manager's reference to the texture changes only its count.
    uint32 AddDecal(const cY3DTextureBinding* texture, const cY3DVector2& centre, float size,
                    float rotation) override {
        return AddDecal(const_cast<cY3DTextureBinding*>(texture), centre.x, centre.y, size, rotation);
    }
    uint32 AddDecal(const cIVX9CachedStringTexture* text, const cY3DVector2& centre, float size,
                    float rotation) override {
        return AddDecal(const_cast<cIVX9CachedStringTexture*>(text), centre.x, centre.y, size, rotation);
    }
    uint32 AddRingDecal(uint32 textureId, const cY3DVector2& centre, float size, float rotation) override {
        return AddRingDecal(textureId, centre.x, centre.y, size, rotation);
    }
    uint32 AddShadowDecal(uint32 textureId, const cY3DVector2& centre, float size, float rotation,
                          bool flip) override {
        return AddShadowDecal(textureId, centre.x, centre.y, size, rotation, flip);
    }
    uint32 AddShadowDecal(const cKWPersistResourceKey& texture, const cY3DVector2& centre, float size,
                          float rotation, bool flip) override {
        return AddShadowDecal(texture, centre.x, centre.y, size, rotation, flip);
    }
    void MoveDecal(uint32 id, const cY3DVector2& centre) override { MoveDecal(id, centre.x, centre.y); }
    void GetStatsString(cJNString& out) override;

    // ---- Overlays ----
    // The flags are ORed with kFlagEnabled. The rectangle (cells, far edges exclusive) is stored as
    // given. kLNDNoOverlay for a texture that cannot be had.
    uint32 AddOverlay(uint32 textureId, const cJNRect& rect, const cY3DMatrix4& matrix, std::bitset<8> flags);
    uint32 AddOverlay(cY3DTextureBinding* texture, const cJNRect& rect, const cY3DMatrix4& matrix,
                      std::bitset<8> flags);
    void SetOverlayColor(uint32 id, const cY3DVector3& colour) override;
    // Modes past kShadow are refused (the mode stays as it was).
    void SetOverlayDrawMode(uint32 id, tDrawMode mode) override;
    // Bit 0x1 makes the overlay self-lit for good.
    void SetOverlayFlags(uint32 id, uint32 flags) override;
    bool OverlayIsEnabled(uint32 id) const override;
    float OverlayAlpha(uint32 id) const override;
    cY3DVector3 OverlayColor(uint32 id) const override;
    tDrawMode OverlayDrawMode(uint32 id) const override;
    // 1 when self-lit, else 0.
    uint32 OverlayFlags(uint32 id) const override;
    // "%d decals, %d shadows" of the last passes that ran.
    void GetStatsString(std::string& out) const;

    // ---- Decals (decals/lnd_overlay_decals.cpp) ----
    uint32 AddDecal(uint32 textureId, float centreX, float centreZ, float size, float rotation);
    uint32 AddDecal(cY3DTextureBinding* texture, float centreX, float centreZ, float size, float rotation);
    uint32 AddDecal(cIVX9CachedStringTexture* text, float centreX, float centreZ, float size, float rotation);
    uint32 AddRingDecal(uint32 textureId, float centreX, float centreZ, float size, float rotation);
    uint32 AddHeightMap(uint32 textureId) override;
    void SetHeightMapParams(uint32 id, float interval, float base) override;
    void MoveDecal(uint32 id, float centreX, float centreZ);
    // False (nothing changed) for an id that is not a decal's, or for a size or length that is not
    // positive and finite.
    bool UpdateDecalParams(uint32 id, const tDecalParams& params);
    bool DecalParams(uint32 id, tDecalParams* out) const;

    // ---- Shadows (shadows/lnd_overlay_shadows.cpp) ----
    uint32 AddShadowDecal(uint32 textureId, float centreX, float centreZ, float size, float rotation,
                          bool flip);
    uint32 AddShadowDecal(const cKWPersistResourceKey& texture, float centreX, float centreZ, float size,
                          float rotation, bool flip);
    uint32 AddShadow(cY3DTextureBinding* texture, int32 count, const cY3DVector3* points,
                     const cY3DVector2* uvs, const cY3DBoundingBox& box,
                     const cY3DTransform& transform) override;
    // The cells the shadow of the box can fall on, along the light's direction (clipped to the terrain).
    cJNRect CalcShadowTerrainRect(const cY3DVector3& direction, const cY3DBoundingBox& box) const;

    // ---- For the terrain view and tests ----
    const cOverlay* Overlay(uint32 index) const {
        return mOverlays.IsInUse(index) ? &mOverlays[index] : nullptr;
    }
    uint32 DecalOverlayIndex(uint32 id) const; // kLNDNoOverlay when not a decal's
    const cRingDecal* RingDecal(uint32 id) const;
    int32 DecalsDrawn() const { return mDecalsDrawn; }
    int32 ShadowsDrawn() const { return mShadowsDrawn; }
    const cJNRect& TerrainCellRect() const { return mTerrainCells; }
    int32 ShadowQuality() const { return mShadowQuality; }
    // Appends the overlays a static manager draws this frame, each once, rows and columns ascending.
    void FindOverlaysToDraw(std::vector<uint32>& out);
    // The lighting manager the shadows ask (by default QP::spLightingManager, read when needed).
    void SetLightingManager(cIVX9LightingManager* lighting) { mLighting = lighting; }
    cIY3DTextureBindingFactory* Factory() const;

private:
    // Id resolution: the overlay index an id names (a ring decal's index keeps the decal bit), or
    // kLNDNoOverlay.
    uint32 Resolve(uint32 id) const;
    // Calls f(index) for the overlay, or for each of a ring's eight.
    template <class F> void ForEachOverlay(uint32 id, F&& f);
    const cOverlay* FirstOverlay(uint32 id) const;

    uint32 AddOverlay(const cOverlay& overlay);
    void AddOverlayIndex(uint32 index); // files a new overlay and redisplays it (static managers)
    void RemoveOverlayIndex(uint32 index);
    void Redisplay(uint32 index);
    void UpdateStaticOverlayRect(uint32 index, const cJNRect& rect);
    cJNRect ClipToTerrain(const cJNRect& rect) const;

    void InitDrawStates();
    void IndexInit();
    void IndexAdd(uint32 index, const cJNRect& rect);
    void IndexRemove(uint32 index, const cJNRect& rect);

    void DrawOverlays(VX9DrawContext* context);
    void DrawRect(VX9DrawContext* context, const cJNRect& rect);
    void DrawMixedWaterAndLandRect(VX9DrawContext* context, const cJNRect& rect);
    void DrawDecals(const cY3DMatrix4& view, VX9DrawContext* context, const std::vector<uint32>& list);
    void DrawShadows(const cY3DMatrix4& view, VX9DrawContext* context, const std::vector<uint32>& list);
    void DrawShadowsRough(const cY3DMatrix4& view, VX9DrawContext* context, const std::vector<uint32>& list);

    uint32 AddDecal(cIVX9CachedStringTexture* text, cY3DTextureBinding* texture, float centreX, float centreZ,
                    float size, float rotation);
    // Takes over the caller's reference to the binding.
    uint32 AddShadowDecal(cY3DTextureBinding* binding, float centreX, float centreZ, float size,
                          float rotation, bool flip);
    void UpdateDecal(const cDecal& decal, bool update);
    void UpdateRingDecalOverlays(const cRingDecal& ring, const VX9Rect<float>& cells, bool update);
    void PlaceOverlay(uint32 index, const cJNRect& rect, bool update);
    float TextureAspect(cY3DTextureBinding* texture) const;
    uint32 TextureOf(const cOverlay& overlay) const;
    bool RenderBool(uint32 id, bool fallback) const;
    cIVX9LightingManager* Lighting() const;

    bool mInitialized = false;
    bool mDynamic = false;
    bool mWater = false;
    int32 mShadowQuality = 2;
    int32 mShadowDebug = 0;
    bool mOverlayCulling = true;
    std::vector<cVX9PackedRenderState> mDrawStates;
    cGDCombiner mCombiners[3];
    int32 mCellsX = 0, mCellsZ = 0;
    float mCellWidth = 16.0f, mInvCellWidth = 1.0f / 16.0f;
    cJNRect mTerrainCells;
    cILNDTerrain* mTerrain = nullptr;
    cILNDOverlaySurface* mSurface = nullptr;
    cILNDOverlaySurface* mViewSurface = nullptr; // owned: the terrain view as a surface
    cIVX9LightingManager* mLighting = nullptr;
    cLNDSlotArray<cOverlay> mOverlays;
    cLNDSlotArray<cDecal> mDecals;
    cLNDSlotArray<cRingDecal> mRings;
    cY3DTextureBinding* mShadowMask = nullptr;
    int32 mDecalsDrawn = 0, mShadowsDrawn = 0;
    bool mSubscribed = false;

    // The static overlays' cell index: one list of overlay indices per cell, newest first.
    uint16 mStamp = 0;
    int32 mIndexWidth = 0, mIndexHeight = 0;
    std::vector<std::vector<uint32>> mBuckets;
};
