// Ripples along the sea shores: the shore lines of the terrain are found, a smooth spline is laid
// through each, and the spline is cut into ribbons of textured quads that straddle the waterline,
// fade in and out at their ends and animate their texture with frame times of their own. The ribbons
// are made again when the sea level changes, some time after the water grows, on a zoom change, and
// ribbons that a large terrain edit touches are dropped at once.
//
// The shores come from the terrain's shore vertices (a finder the test can replace). The tuning's
// per-zoom lists come only from the ripple tuning exemplar; without five entries in each there are
// no ripples. Main thread only.
#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "model3d/math/y3d_vector.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/view/lnd_terrain_view_frame.h"

class cIVXPropertyHolder;
class cY3DTextureBinding;

inline constexpr uint32 kLNDRippleTexture = 0xE9A44A88;
inline constexpr uint32 kLNDMsgSeaLevelChanged = 0x89171496;
inline constexpr uint32 kLNDMsgHeightsChanged = 0x278E6003;

struct tLNDRippleTuning {
    bool enabled = true;
    uint32 minShoreSize = 10;
    float landHeight = 2.0f;
    uint32 microSecsPerFrame = 1000000;
    uint32 updateAreaThreshold = 850;
    uint32 alphaSteps = 5;
    // By zoom, five entries each; the quad width is kept squared, the concavity angle in radians.
    std::vector<float> quadWidthSquared, splineInterval, uIncrement, waterWidth, landWidth, widthVariation,
        concavity;
    std::vector<uint8> landAlpha, waterAlpha;

    bool HasZoomLists() const;
    uint32 MinFrameTime() const { return uint32(uint64(microSecsPerFrame) * 7 / 10); }
    uint32 MaxFrameTime() const {
        return uint32(std::min<uint64>(uint64(microSecsPerFrame) * 13 / 10, 0xFFFFFFFFu));
    }
};

void LNDReadRippleTuning(const cIVXPropertyHolder* holder, tLNDRippleTuning& tuning);
tLNDRippleTuning LNDLoadRippleTuning();

class cLNDWaterRipple final : public cVX9ViewObject3D,
                              public cIKWMessageTarget2,
                              public cILNDTerrainViewPart {
public:
    using tShoreFinder = std::function<void(std::vector<std::vector<int32>>& chains)>;

    struct tRipple {
        std::vector<tLNDBorderPoint> vertices; // water side, land side, ...
        uint32 frame = 0, frameTime = 0, frameDuration = 0;
        LNDRect bound = LNDRect::Empty(); // cells
        std::vector<LNDRect> subRects;    // one per 20 vertices
        cY3DVector3 boxMin, boxMax;
    };
    struct tShore {
        std::vector<std::pair<float, float>> points; // world x, z
        std::vector<tRipple> ripples;
        LNDRect bound = LNDRect::Empty();
        cY3DVector3 boxMin, boxMax;
    };

    cLNDWaterRipple();
    ~cLNDWaterRipple();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // False when started already.
    bool Init(cILNDTerrain* terrain, const tLNDRippleTuning& tuning, tShoreFinder finder, int32 zoom);
    bool Init(cLNDTerrainView3D* view, eLNDTerrainViewPart kind) override;
    void Shutdown() override;

    bool Update(VX9DrawContext* context) override;
    // Moves on whenever a ripple shows its next frame or the ribbons are made again; the first
    // frame, which finds the shores, cannot be told.
    bool GetPictureStamp(uint32& stamp) override {
        stamp = mPictureChanges;
        return !mInitialized || mBuilt;
    }
    bool DoMessage(cIKWMessage2* message) override;

    void Tick(uint32 t);
    void TerrainEdited(const LNDRect& rect);
    void SeaLevelChanged();
    void ChangeZoom(int32 zoom);
    void MarkReEvalNeeded();
    void DetectShores();
    void CreateRipples();
    bool IntersectsRipples(const LNDRect& rect);
    static bool IntersectsRipple(const LNDRect& rect, const tRipple& ripple);
    void SetSeed(uint32 seed) { mRandom.seed(seed); }

    // ---- For tests ----
    const std::vector<tShore>& Shores() const { return mShores; }
    bool IsReEvalPending() const { return mReEval; }
    const LNDRect& PendingEditRect() const { return mPendingEdit; }
    // The ripple texture, bound with the first ribbon; null before, or when it did not load.
    cY3DTextureBinding* Texture() const { return mTexture; }

private:
    void CreateRipplesForShore(tShore& shore);
    void ComputeSplinePoints(const tShore& shore, size_t i, float t, float water[2], float land[2]);
    void StartNewRipple(tShore& shore, int32& current);
    void PrepareRippleForDisplay(tRipple& ripple);
    void ComputeBoundRects();
    uint32 FrameCount() const;
    bool BoxInView(VX9DrawContext* context, const cY3DVector3& lo, const cY3DVector3& hi) const;

    bool mInitialized = false;
    bool mBuilt = false;
    cILNDTerrain* mTerrain = nullptr;
    tLNDRippleTuning mTuning;
    tShoreFinder mFinder;
    float mSizeX = 0.0f, mSizeZ = 0.0f;
    int32 mCellsX = 0, mCellsZ = 0;
    std::vector<tShore> mShores;
    int32 mZoom = 0;
    tLNDBorderPoint mWaterTemplate, mLandTemplate;
    bool mReEval = false;
    uint32 mReEvalTimer = 0;
    uint8 mWaterStartAlpha = 0, mLandStartAlpha = 0, mWaterStep = 1, mLandStep = 1;
    float mWobble = 0.0f, mPhase = 0.0f;
    LNDRect mPendingEdit = LNDRect::Empty();
    uint32 mEditArea = 0;
    uint32 mWaterVertices = 0;
    float mInset[4] = {};
    cY3DTextureBinding* mTexture = nullptr;
    bool mTextureTried = false;
    bool mTicking = false, mSubscribed = false;
    std::mt19937 mRandom;
    uint32 mPictureChanges = 0;
};

// The shore chains of the engine's terrain: each a list of vertex indices in shore order.
void LNDCollectShoreChains(cLNDTerrain* terrain, std::vector<std::vector<int32>>& chains);
