// The water's part of the terrain view: it colours the water items by depth, night and glare inside
// the area the view marked, draws the water box along the two camera-facing city edges and the
// textured, translucent water surface over the culled rows, and keeps the box's colours up to date
// when the water changes. The same class, started as the plumbing part, draws the plumbing display
// in the ground pass instead.
//
// The images (the depth and box gradients and the glare mask), the five water textures and the
// water's tunables (depth for full alpha, least alpha, depth to gradient row, night colours: the
// terrain tuning exemplar) are fetched when the part starts; any that is missing leaves its effect
// out, or its built-in value. A part starts once: Init refuses while it is started, until Shutdown.
#pragma once

#include "ground/kw_unknown.h"
#include "terrain/view/lnd_terrain_view_frame.h"
#include "terrain/view/water/lnd_water_surface.h"

class cY3DTextureBinding;

inline constexpr uint32 kLNDWaterBoxGradient = 0xC9EFB727;
inline constexpr uint32 kLNDWaterDepthGradient = 0x69EFB6F8;
inline constexpr uint32 kLNDWaterGlareMask = 0x69EFB7DA;
inline constexpr uint32 kLNDWaterSurfaceTexture = 0x09187300; // + zoom

class cLNDWaterPart final : public cILNDTerrainViewPart, public cJNRefCount {
public:
    cLNDWaterPart() = default;
    ~cLNDWaterPart();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    bool Init(cLNDTerrainView3D* view, eLNDTerrainViewPart kind) override;
    void Shutdown() override;
    bool Draw(const tLNDViewFrame& frame) override;
    void WaterChanged(const LNDRect& rect) override;
    void HeightsChanged(const LNDRect& rect) override { WaterChanged(rect); }

    // Uses the look instead of the images (tests, tools).
    void SetLook(const tLNDWaterLook& look) { mLook = look; }
    const tLNDWaterLook& Look() const { return mLook; }
    // The surface texture of a zoom (0 to 4); none when it did not load.
    cY3DTextureBinding* SurfaceTexture(uint32 zoom) const { return zoom < 5 ? mTextures[zoom] : nullptr; }
    // The colours of the water items inside the view's marked area; false when nothing was coloured.
    bool ColorWaterSurface(const tLNDViewFrame& frame);
    void DrawWaterBox(const tLNDViewFrame& frame);
    void DrawWaterSurface(const tLNDViewFrame& frame);

private:
    void LoadImages();
    void UpdateWaterBox(const tLNDViewFrame& frame);

    cLNDTerrainView3D* mView = nullptr;
    eLNDTerrainViewPart mKind = kLNDPartWaterSurface;
    tLNDWaterLook mLook;
    cY3DTextureBinding* mTextures[5] = {};
    std::vector<float> mDepths;
};
