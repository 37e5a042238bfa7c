// The lava of an erupting volcano: an amount of lava on every terrain vertex that a source area
// keeps filling and that flows downhill vertex by vertex each animation tick. Arriving lava sets the
// cells around it on fire; where it is deep enough and the volcano lets it cool, it solidifies,
// raising the ground and leaving scorch decals, and it steams where it meets water. It is drawn as a
// glowing, depth-coloured, animated surface with walls where it reaches the city edges.
//
// Only the active rectangle (the vertices that hold lava, padded by one) is simulated and drawn.
// The simulation runs on the terrain interface alone; fire, steam and decals go through the
// surroundings seam (lnd_lava_surroundings.h), and the colour gradient is an image of the lava
// colours down its first column, among the terrain's images (kLNDLavaColorGradient).
//
// Main thread only: ticks, messages and drawing come from the frame loop.
#pragma once

#include <map>
#include <random>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/view/lava/lnd_lava_surroundings.h"
#include "terrain/view/lava/lnd_lava_tuning.h"

class cY3DTextureBinding;

// The lava's colour by depth, top row the thinnest, among the terrain's images.
inline constexpr uint32 kLNDLavaColorGradient = 0xC9909FB8;
// Among the terrain's textures: the animated surface, one per zoom (+ 0 to 4), and the walls at the
// city's edges.
inline constexpr uint32 kLNDLavaSurfaceTexture = 0x09909B00;
inline constexpr uint32 kLNDLavaSideTexture = 0x699CA236;

// The city is closing; a steam effect finished (data word 1: its block).
inline constexpr uint32 kLNDMsgCityClosing = 0x26D31EC2;
inline constexpr uint32 kLNDMsgLavaSteamFinished = 0x69E65264;

class cLNDVolcanoLava final : public cVX9ViewObject3D, public cIKWMessageTarget2 {
public:
    // One vertex of the drawn surface (the driver's V3F_C4UB_2T2F layout).
    struct tSurfacePoint {
        float x, y, z;
        uint8 r, g, b, a;
        float u, v;
        float unused[2];
    };
    static_assert(sizeof(tSurfacePoint) == 32);

    cLNDVolcanoLava();
    ~cLNDVolcanoLava();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // Takes the cell counts and the altitudes from the terrain (held without a reference: the city
    // outlives the disaster). A second call answers true and changes nothing; false without a
    // terrain or with a grid below one block of 4 x 4 cells. Without a colour gradient handed in
    // before, the gradient image is read through the image factory.
    bool Init(cILNDTerrain* terrain, cILNDLavaSurroundings* surroundings, const tLNDLavaTuning& tuning);
    bool Shutdown();
    bool IsInitialized() const { return mInitialized; }

    // Lava starts to well up at the world point, in a square of the radius around it.
    void StartLavaFlow(float x, float z, float radius, bool animate);
    void SetLavaProductionRate(float perMicrosecond) { mProductionRate = perMicrosecond; }
    void SetSolidificationRate(float perMicrosecond) { mSolidificationRate = perMicrosecond; }
    // The lava at vertex index x + z * (cells X + 1); 0 outside the grid.
    float GetLavaHeightByCityCell(int32 x, int32 z) const;

    // The animation tick of t microseconds: the surface's frame, the flow, the burning around the
    // crater and the decals' ages.
    void Tick(uint32 t);
    void DoLavaFlow(uint32 t);
    // The direction (0 to 7) of the neighbour the lava of vertex i runs to; -1 when none is lower.
    int32 GetNeighborWithLowestLavaLevel(int32 i) const;
    void BurnSurroundingStuff();
    // Lava arriving at vertex n, from `before` to before + added: the cells around it catch fire when
    // it crosses the burn threshold and burn out at once when it crosses the deep-fry threshold.
    void SetThingsOnFire(int32 n, float before, float added);

    // The colour gradient: one colour (0xXXRRGGBB) per row; lava colours come from row
    // depth x the map factor, in place of the image. Without one the surface is not prepared.
    void SetColorGradient(std::vector<uint32> rows) { mGradient = std::move(rows); }
    // Textures handed in in place of those Init binds from the texture binding factory: the
    // surface's (then the same at every zoom) and the walls'.
    void SetSurfaceTexture(cY3DTextureBinding* binding, uint32 frameCount);
    void SetSideTexture(cY3DTextureBinding* binding);
    // The randomness of the burn order around the crater.
    void SetSeed(uint32 seed) { mRandom.seed(seed); }

    bool Update(VX9DrawContext* context) override;
    bool DoMessage(cIKWMessage2* message) override;

    // ---- For tests ----
    // Lava poured on a vertex joins the active area.
    void SetLava(int32 x, int32 z, float amount) {
        mLava[size_t(Index(x, z))] = amount;
        mActive.Grow(x, z);
    }
    const LNDRect& ActiveRect() const { return mActive; }
    const LNDRect& SourceRect() const { return mSource; }
    const LNDRect& BurnRect() const { return mBurnRect; }
    const std::vector<uint16>& BurnCells() const { return mBurnCells; }
    const tSurfacePoint& Point(int32 x, int32 z) const { return mPoints[size_t(Index(x, z))]; }
    size_t SteamCount() const { return mSteam.size(); }
    size_t DecalCount() const { return mDecals.size(); }
    uint32 AnimationFrame() const { return mFrame; }
    const tLNDLavaTuning& Tuning() const { return mTuning; }
    // The alpha and gradient colour for a depth.
    uint8 AlphaForDepth(float depth) const;
    uint32 ColorForDepth(float depth) const;

private:
    int32 Index(int32 x, int32 z) const { return x + z * mVertsX; }
    int32 BlockKey(int32 x, int32 z) const;
    bool OnBorder(int32 x, int32 z) const { return x == 0 || z == 0 || x == mCellsX || z == mCellsZ; }
    LNDRect ClipToGrid(const LNDRect& r) const;
    void InitSurfacePoints();
    void AssignTextureCoordinates(uint32 zoom);
    // The textures not handed in, from the texture binding factory; one that cannot be bound stays
    // empty and the lava is drawn without it.
    void BindTextures();

    void CreateBurnAroundRegion(int32 vx, int32 vz);
    void PrepareForDisplay();
    bool IsGoodVertexForPlacingSteam(int32 i) const;
    void AddSteamEffect(int32 x, int32 z);
    void UpdateSteamEffects();
    void RemoveSteamEffects();
    void AddDecal(int32 x, int32 z);
    void TickDecals(uint32 t);
    void RemoveDecals();
    void DrawLavaSurface(VX9DrawContext* context, const LNDRect& draw);
    void DrawSides(VX9DrawContext* context, const LNDRect& draw);

    struct tSteam {
        int32 vertex;
        uint32 effect;
    };
    struct tDecal {
        uint32 decal;
        uint32 age;
    };

    bool mInitialized = false;
    bool mSubscribed = false; // to the city's closing and the steam's end on message server 2
    bool mHoldingTextures = false; // the terrain's texture updates are held for the lava's changes
    cILNDTerrain* mTerrain = nullptr;
    cILNDLavaSurroundings* mSurroundings = nullptr;
    tLNDLavaTuning mTuning;
    float mCellWidth = 16.0f;
    int32 mCellsX = 0, mCellsZ = 0, mVertsX = 0, mVertsZ = 0;
    int32 mBlocksX = 0, mBlocksZ = 0;
    std::vector<tSurfacePoint> mPoints;
    std::vector<float> mLava;
    LNDRect mSource = LNDRect::Empty(), mActive = LNDRect::Empty();
    float mProductionRate = 5e-6f;
    float mSolidificationRate = 0.0f;
    std::map<int32, tSteam> mSteam;
    std::map<int32, tDecal> mDecals;
    uint32 mTextureZoom = 0;
    uint32 mAnimationTime = 0;
    uint32 mFrame = 0;
    std::vector<uint32> mGradient;
    cY3DTextureBinding* mSurfaceTextures[5] = {}; // by texture zoom
    uint32 mSurfaceFrames[5] = {};
    cY3DTextureBinding* mSideTexture = nullptr;
    std::vector<uint16> mTriangleIndices;

    // Burning around the crater: every cell of the burn rectangle once in a random order, then
    // again and again in row order.
    uint8 mBurnState = 2; // 1 running, 2 finished
    LNDRect mBurnRect;
    std::vector<uint16> mBurnCells; // x * 256 + z
    size_t mBurnNext = 0;
    int32 mBurnRadius = 7;
    std::mt19937 mRandom{0x1A7A};

    int32 mRedisplayCounter = 100;
};
