// The lava's flow, solidifying, fires, steam and decals, and its drawing. See lnd_volcano_lava.h.
//
// Two amounts are kept from running away: lava draining over the city edge never leaves more than
// the vertex holds (a long tick would otherwise drive it below zero), and a source wholly outside
// the city burns nothing (the clipped burn rectangle is empty rather than the corner cell).
#include "terrain/view/lava/lnd_volcano_lava.h"

#include <algorithm>
#include <cmath>

#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/context/vx9_draw_context.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/view/terrain_images.h"

namespace {

constexpr uint32 kLavaTickPriority = 192;
constexpr float kLavaTextureStep = 0.00109375f;
constexpr uint32 kLavaTextureScale[5] = {1, 2, 4, 8, 16};
constexpr float kBorderDrain = 1e-7f;
constexpr float kSqrt2 = 1.4142135f;
constexpr uint32 kLavaFireCause = 3;
// Direction d: (dx, dz) of the neighbour.
constexpr int32 kLavaDX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int32 kLavaDZ[8] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr double kLavaFarVertices = 1.0e6;

constexpr uint32 kLavaColorType8 = 8; // 32-bit pixels, red in bits 16..23

struct tSideVertex {
    float x, y, z;
    uint8 r, g, b, a;
    float u, v;
};
static_assert(sizeof(tSideVertex) == 24);

} // namespace

cLNDVolcanoLava::cLNDVolcanoLava() = default;

cLNDVolcanoLava::~cLNDVolcanoLava() {
    Shutdown();
    for (cY3DTextureBinding* binding : mSurfaceTextures)
        if (binding != nullptr)
            binding->Release();
    if (mSideTexture != nullptr)
        mSideTexture->Release();
}

bool cLNDVolcanoLava::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    return cVX9ViewObject3D::QueryInterface(iid, out);
}

bool cLNDVolcanoLava::Init(cILNDTerrain* terrain, cILNDLavaSurroundings* surroundings,
                           const tLNDLavaTuning& tuning) {
    if (mInitialized)
        return true;
    if (terrain == nullptr || terrain->CellCountX() < 4 || terrain->CellCountZ() < 4)
        return false;
    mTerrain = terrain;
    mSurroundings = surroundings;
    mTuning = tuning;
    mCellWidth = terrain->CellWidth() > 0.0f ? terrain->CellWidth() : 16.0f;
    mCellsX = terrain->CellCountX();
    mCellsZ = terrain->CellCountZ();
    mVertsX = mCellsX + 1;
    mVertsZ = mCellsZ + 1;
    mBlocksX = mCellsX / 4;
    mBlocksZ = mCellsZ / 4;
    mTriangleIndices.clear();
    for (int32 x = 0; x < mCellsX; ++x) {
        const uint16 a = uint16(x), b = uint16(x + mVertsX), c = uint16(x + mVertsX + 1), d = uint16(x + 1);
        mTriangleIndices.insert(mTriangleIndices.end(), {a, b, c, a, c, d});
    }
    InitSurfacePoints();
    BindTextures();
    if (mGradient.empty())
        mGradient = LNDTakeFirstColumn(LNDTerrainImage(kLNDLavaColorGradient, kLavaColorType8));
    mRedisplayCounter = 100;
    mInitialized = true;
    // The terrain is held without a reference: the lava must hear the city go before it does.
    if (!mSubscribed && QP::spMS2 != nullptr) {
        QP::spMS2->AddNotification(this, kLNDMsgCityClosing);
        QP::spMS2->AddNotification(this, kLNDMsgLavaSteamFinished);
        mSubscribed = true;
    }
    return true;
}

void cLNDVolcanoLava::InitSurfacePoints() {
    const size_t n = size_t(mVertsX) * size_t(mVertsZ);
    mPoints.assign(n, tSurfacePoint{});
    mLava.assign(n, 0.0f);
    for (int32 z = 0; z < mVertsZ; ++z)
        for (int32 x = 0; x < mVertsX; ++x) {
            tSurfacePoint& p = mPoints[size_t(Index(x, z))];
            p.x = float(x) * mCellWidth;
            p.z = float(z) * mCellWidth;
            p.y = mTerrain->GetAltitude(Index(x, z));
        }
    int32 zoom = 0, rotation = 0;
    if (QP::spViewUtilities != nullptr)
        QP::spViewUtilities->GetZoomAndRotation(zoom, rotation);
    AssignTextureCoordinates(uint32(std::clamp(zoom, 0, 4)));
}

void cLNDVolcanoLava::AssignTextureCoordinates(uint32 zoom) {
    mTextureZoom = std::min<uint32>(zoom, 4);
    const float step = kLavaTextureStep * float(kLavaTextureScale[mTextureZoom]);
    for (int32 z = 0; z < mVertsZ; ++z)
        for (int32 x = 0; x < mVertsX; ++x) {
            tSurfacePoint& p = mPoints[size_t(Index(x, z))];
            p.u = step * float(x);
            p.v = step * float(z);
        }
}

bool cLNDVolcanoLava::Shutdown() {
    if (!mInitialized)
        return true;
    mInitialized = false;
    if (mSubscribed && QP::spMS2 != nullptr) {
        QP::spMS2->RemoveNotification(this, kLNDMsgCityClosing);
        QP::spMS2->RemoveNotification(this, kLNDMsgLavaSteamFinished);
    }
    mSubscribed = false;
    mHoldingTextures = false;
    if (mTerrain != nullptr)
        mTerrain->StopAccumulatingTextureUpdates();
    RemoveDecals();
    RemoveSteamEffects();
    nJNSysServ::tAnimationTickManager ticks;
    if (ticks)
        ticks->RemoveTickableObject(this, kLavaTickPriority);
    mLava.clear();
    mPoints.clear();
    // The flow and the burn belong to this city's cells: a lava begun again on another city starts
    // with none of them.
    mSource = mActive = LNDRect::Empty();
    mBurnCells.clear();
    mBurnRect = LNDRect::Empty();
    mBurnState = 2;
    mBurnNext = 0;
    mAnimationTime = 0;
    mFrame = 0;
    mTerrain = nullptr;
    mSurroundings = nullptr;
    return true;
}

void cLNDVolcanoLava::SetSurfaceTexture(cY3DTextureBinding* binding, uint32 frameCount) {
    for (uint32 zoom = 0; zoom < 5; ++zoom) {
        if (binding != nullptr)
            binding->AddRef();
        if (mSurfaceTextures[zoom] != nullptr)
            mSurfaceTextures[zoom]->Release();
        mSurfaceTextures[zoom] = binding;
        mSurfaceFrames[zoom] = binding != nullptr ? std::max<uint32>(frameCount, 1) : 0;
    }
    mFrame = 0;
}

void cLNDVolcanoLava::BindTextures() {
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (factory == nullptr)
        return;
    auto bind = [factory](uint32 instance) {
        cY3DTextureBinding* binding = nullptr;
        const cKWPersistResourceKey key(cLNDTerrainView3D::kTerrainTextureType,
                                        cLNDTerrainView3D::kTerrainTextureGroup, instance);
        return factory->GetBinding(key, &binding) ? binding : nullptr;
    };
    for (uint32 zoom = 0; zoom < 5; ++zoom) {
        if (mSurfaceTextures[zoom] != nullptr)
            continue;
        mSurfaceTextures[zoom] = bind(kLNDLavaSurfaceTexture + zoom);
        cY3DTextureBindingInfo info;
        if (mSurfaceTextures[zoom] != nullptr && factory->GetBindingInfo(mSurfaceTextures[zoom], &info))
            mSurfaceFrames[zoom] = std::max<uint32>(info.frameCount, 1);
        else
            mSurfaceFrames[zoom] = mSurfaceTextures[zoom] != nullptr ? 1 : 0;
    }
    if (mSideTexture == nullptr)
        mSideTexture = bind(kLNDLavaSideTexture);
}

void cLNDVolcanoLava::SetSideTexture(cY3DTextureBinding* binding) {
    if (binding != nullptr)
        binding->AddRef();
    if (mSideTexture != nullptr)
        mSideTexture->Release();
    mSideTexture = binding;
}

LNDRect cLNDVolcanoLava::ClipToGrid(const LNDRect& r) const {
    return LNDRect(std::max(r.x0, 0), std::max(r.z0, 0), std::min(r.x1, mCellsX), std::min(r.z1, mCellsZ));
}

float cLNDVolcanoLava::GetLavaHeightByCityCell(int32 x, int32 z) const {
    const int64 i = int64(x) + int64(z) * mVertsX;
    return i >= 0 && size_t(i) < mLava.size() ? mLava[size_t(i)] : 0.0f;
}

int32 cLNDVolcanoLava::BlockKey(int32 x, int32 z) const {
    return std::min(x / 4, mBlocksX - 1) + std::min(z / 4, mBlocksZ - 1) * mBlocksX;
}

void cLNDVolcanoLava::StartLavaFlow(float x, float z, float radius, bool animate) {
    if (!mInitialized)
        return;
    // A place or a radius beyond any city is held far outside it, where its vertex numbers and the
    // rectangle around them still fit an integer; a place that is not a number wells up nowhere.
    if (std::isnan(x) || std::isnan(z))
        x = z = -kLavaFarVertices * 16.0f;
    auto held = [](double v) { return int32(std::clamp(v, -kLavaFarVertices, kLavaFarVertices)); };
    const int32 vx = held(std::floor(double(x) / 16.0)), vz = held(std::floor(double(z) / 16.0));
    const int32 r = std::isnan(radius) ? 0 : held(std::trunc(double(radius) / mCellWidth));
    mSource = ClipToGrid(LNDRect(vx - r, vz - r, vx + r, vz + r));
    // Lava already out stays in the active area: left outside it, it would lie frozen and undrawn.
    mActive.Union(mSource);
    CreateBurnAroundRegion(vx, vz);
    if (animate) {
        nJNSysServ::tAnimationTickManager ticks;
        if (ticks)
            ticks->AddTickableObject(this, kLavaTickPriority);
    }
}

bool cLNDVolcanoLava::DoMessage(cIKWMessage2* message) {
    if (!mInitialized || message == nullptr)
        return true;
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    switch (message->GetType()) {
    case kLNDMsgCityClosing:
        Shutdown();
        break;
    case kVX9MessageAnimationTick:
        Tick(standard->GetData2());
        break;
    case kLNDMsgLavaSteamFinished:
        mSteam.erase(int32(standard->GetData1()));
        break;
    default:
        break;
    }
    return true;
}

void cLNDVolcanoLava::Tick(uint32 t) {
    if (!mInitialized)
        return;
    if (mSurfaceTextures[mTextureZoom] != nullptr) {
        mAnimationTime += t;
        if (mAnimationTime > mTuning.animationFrameDuration) {
            mAnimationTime = 0;
            mFrame = mFrame + 1 >= mSurfaceFrames[mTextureZoom] ? 0 : mFrame + 1;
        }
    }
    DoLavaFlow(t);
    if (mProductionRate > 0.0f)
        BurnSurroundingStuff();
    TickDecals(t);
}

int32 cLNDVolcanoLava::GetNeighborWithLowestLavaLevel(int32 i) const {
    const int32 x = i % mVertsX, z = i / mVertsX;
    const float level = mLava[size_t(i)] + mTerrain->GetAltitude(i);
    auto drop = [&](int32 d, float& out) {
        const int32 nx = x + kLavaDX[d], nz = z + kLavaDZ[d];
        if (nx < 0 || nz < 0 || nx > mCellsX || nz > mCellsZ)
            return false;
        const int32 n = Index(nx, nz);
        out = level - (mLava[size_t(n)] + mTerrain->GetAltitude(n));
        return true;
    };
    int32 best = -1;
    float bestDrop = 0.0f;
    for (int32 d : {0, 2, 4, 6}) {
        float dr = 0.0f;
        if (drop(d, dr) && dr > bestDrop) {
            best = d;
            bestDrop = dr;
        }
    }
    // A diagonal neighbour lies √2 further away: it must fall more steeply to take the flow.
    float needed = bestDrop * kSqrt2;
    for (int32 d : {1, 3, 5, 7}) {
        float dr = 0.0f;
        if (drop(d, dr) && dr > needed && dr > 0.0f) {
            best = d;
            needed = dr;
        }
    }
    return best;
}

void cLNDVolcanoLava::SetThingsOnFire(int32 n, float before, float added) {
    if (mSurroundings == nullptr)
        return;
    const float after = before + added;
    const bool burn = before < mTuning.burnThreshold && mTuning.burnThreshold <= after;
    const bool deepFry = !burn && before < mTuning.deepFryThreshold && mTuning.deepFryThreshold <= after;
    if (!burn && !deepFry)
        return;
    const int32 x = n % mVertsX, z = n / mVertsX;
    for (int32 cz = z - 1; cz <= z; ++cz)
        for (int32 cx = x - 1; cx <= x; ++cx) {
            if (cx < 0 || cz < 0 || cx >= mCellsX || cz >= mCellsZ || !mSurroundings->IsCellFlammable(cx, cz))
                continue;
            if (burn)
                mSurroundings->IgniteCell(cx, cz);
            else
                mSurroundings->QuickBurnCell(cx, cz);
        }
    mSurroundings->SetFireCause(kLavaFireCause);
}

void cLNDVolcanoLava::DoLavaFlow(uint32 t) {
    if (!mInitialized)
        return;
    const float ft = float(t);
    const float s = mSolidificationRate * ft;
    const float landFactor = std::min(s, 1.0f);
    const float waterFactor = std::min(mTuning.underWaterSolidificationMultiple * s, 1.0f);
    LNDRect changed = LNDRect::Empty();

    if (!mSource.IsEmpty())
        for (int32 z = mSource.z0; z <= mSource.z1; ++z)
            for (int32 x = mSource.x0; x <= mSource.x1; ++x) {
                mLava[size_t(Index(x, z))] += mProductionRate * ft;
                mActive.Grow(x, z);
            }

    if (!mActive.IsEmpty())
        for (int32 z = mActive.z0; z <= mActive.z1; ++z)
            for (int32 x = mActive.x0; x <= mActive.x1; ++x) {
                const int32 i = Index(x, z);
                float a = mLava[size_t(i)];
                if (a <= 0.0f)
                    continue;
                int32 target = -1;
                float f = 0.0f;
                if (OnBorder(x, z)) {
                    f = std::min(ft * kBorderDrain * a, a);
                } else {
                    const int32 d = GetNeighborWithLowestLavaLevel(i);
                    if (d >= 0) {
                        target = Index(x + kLavaDX[d], z + kLavaDZ[d]);
                        const float h = ((a + mTerrain->GetAltitude(i)) -
                                         (mLava[size_t(target)] + mTerrain->GetAltitude(target))) *
                                        0.5f;
                        const float rate = h >= mTuning.htDiffForMaxFlowRate
                                               ? mTuning.maxFlowRate
                                               : mTuning.maxFlowRate * h / mTuning.htDiffForMaxFlowRate;
                        const float c = std::min(a, h);
                        f = std::min(ft * c * rate, c);
                    }
                }
                if (f > 0.0f) {
                    if (target >= 0) {
                        SetThingsOnFire(target, mLava[size_t(target)], f);
                        mLava[size_t(target)] += f;
                    }
                    mLava[size_t(i)] -= f;
                }
                if (s > 0.0f) {
                    a = mLava[size_t(i)];
                    if (a >= mTuning.minAmountForDeposit) {
                        const float d =
                            (mTerrain->IsWaterVertex(uint32(x), uint32(z)) ? waterFactor : landFactor) * a;
                        mLava[size_t(i)] -= d;
                        AddDecal(x, z);
                        // Raised as every raise of the ground is: within the allowed heights, the
                        // water taken from the sea again.
                        mTerrain->SetAltitudeAtVertex(x, z, mTerrain->GetAltitude(i) + d * mTuning.liquidToSolid);
                        changed.Grow(x, z);
                    } else if (a >= 0.1f) {
                        mLava[size_t(i)] = a * 0.9f;
                    } else {
                        mLava[size_t(i)] = 0.0f;
                    }
                }
            }

    if (!mActive.IsEmpty())
        mActive = ClipToGrid(LNDRect(mActive.x0 - 1, mActive.z0 - 1, mActive.x1 + 1, mActive.z1 + 1));
    PrepareForDisplay();

    if (!changed.IsEmpty()) {
        mTerrain->RedisplayTerrain(true, true, changed, 3);
        if (++mRedisplayCounter >= 100) {
            mTerrain->StopAccumulatingTextureUpdates();
            mRedisplayCounter = 0;
        }
        mTerrain->StartAccumulatingTextureUpdates();
        mHoldingTextures = true;
    } else if (mHoldingTextures) {
        // Nothing set this tick: the held updates, the player's edits among them, are let go now
        // rather than at the hundredth change or the end of the eruption.
        mTerrain->StopAccumulatingTextureUpdates();
        mHoldingTextures = false;
    }
}

uint8 cLNDVolcanoLava::AlphaForDepth(float lava) const {
    if (!(lava > 0.0f))
        return 0;
    if (lava <= mTuning.minAlphaDepth)
        return mTuning.minAlpha;
    if (lava >= mTuning.maxAlphaDepth)
        return 255;
    // In double: depths from the tuning near the ends of the floats would overflow a float span
    // and make the ramp 0 / 0.
    const double span = double(mTuning.maxAlphaDepth) - double(mTuning.minAlphaDepth);
    const double a = double(mTuning.minAlpha) +
                     double(255 - mTuning.minAlpha) * (double(lava) - double(mTuning.minAlphaDepth)) / span;
    return uint8(std::clamp(a, 0.0, 255.0));
}

uint32 cLNDVolcanoLava::ColorForDepth(float depth) const {
    if (mGradient.empty())
        return 0;
    const float rowF = depth * mTuning.colorGradientMapFactor;
    const int64 last = int64(mGradient.size()) - 1;
    const int64 row =
        std::isfinite(rowF) ? std::clamp<int64>(int64(std::clamp(rowF, -1.0f, 1e9f)), 0, last) : 0;
    return mGradient[size_t(row)];
}

void cLNDVolcanoLava::PrepareForDisplay() {
    UpdateSteamEffects();
    if (mGradient.empty() || mActive.IsEmpty())
        return;
    const LNDRect area = ClipToGrid(LNDRect(mActive.x0 - 1, mActive.z0 - 1, mActive.x1 + 1, mActive.z1 + 1));
    LNDRect lit = LNDRect::Empty();
    for (int32 z = area.z0; z <= area.z1; ++z)
        for (int32 x = area.x0; x <= area.x1; ++x) {
            const int32 i = Index(x, z);
            const float lava = mLava[size_t(i)];
            tSurfacePoint& p = mPoints[size_t(i)];
            p.y = lava + mTerrain->GetAltitude(i);
            if (IsGoodVertexForPlacingSteam(i))
                AddSteamEffect(x, z);
            const uint32 c = ColorForDepth(lava);
            p.r = uint8(c >> 16);
            p.g = uint8(c >> 8);
            p.b = uint8(c);
            p.a = AlphaForDepth(lava);
            if (lava > 0.0f)
                lit.Grow(x, z);
        }
    mActive = lit;
}

bool cLNDVolcanoLava::IsGoodVertexForPlacingSteam(int32 i) const {
    const int32 x = i % mVertsX, z = i / mVertsX;
    if (!(mLava[size_t(i)] > mTuning.minAmountForDeposit) || !mTerrain->IsWaterVertex(uint32(x), uint32(z)))
        return false;
    const float above = mTerrain->GetWaterLevel(i) - (mLava[size_t(i)] + mTerrain->GetAltitude(i));
    return above >= 0.0f && above < 2.0f;
}

void cLNDVolcanoLava::AddSteamEffect(int32 x, int32 z) {
    const int32 key = BlockKey(x, z);
    if (mSurroundings == nullptr || mSteam.count(key) != 0)
        return;
    const int32 i = Index(x, z);
    const uint32 effect = mSurroundings->StartSteam(float(x) * mCellWidth, mTerrain->GetWaterLevel(i),
                                                    float(z) * mCellWidth, uint32(key));
    if (effect != 0)
        mSteam[key] = tSteam{i, effect};
}

void cLNDVolcanoLava::UpdateSteamEffects() {
    for (auto it = mSteam.begin(); it != mSteam.end();) {
        if (IsGoodVertexForPlacingSteam(it->second.vertex)) {
            ++it;
            continue;
        }
        if (mSurroundings != nullptr)
            mSurroundings->StopSteam(it->second.effect, 0);
        it = mSteam.erase(it);
    }
}

void cLNDVolcanoLava::RemoveSteamEffects() {
    if (mSurroundings != nullptr)
        for (auto& [key, steam] : mSteam)
            mSurroundings->StopSteam(steam.effect, 1);
    mSteam.clear();
}

void cLNDVolcanoLava::AddDecal(int32 x, int32 z) {
    const int32 key = BlockKey(x, z);
    if (mSurroundings == nullptr || mDecals.count(key) != 0)
        return;
    const uint32 decal = mSurroundings->AddScorchDecal(
        float(x) * mCellWidth, mTerrain->GetAltitude(Index(x, z)), float(z) * mCellWidth,
        mTuning.scorchDecalSize, mTuning.scorchDecalFadeInTime);
    if (decal != 0)
        mDecals[key] = tDecal{decal, 0};
}

void cLNDVolcanoLava::TickDecals(uint32 t) {
    for (auto it = mDecals.begin(); it != mDecals.end();) {
        it->second.age += t;
        if (it->second.age < mTuning.scorchDecalLifeTime) {
            ++it;
            continue;
        }
        if (mSurroundings != nullptr)
            mSurroundings->FadeScorchDecal(it->second.decal, mTuning.scorchDecalFadeOutTime, 1, 1.0f, 0.0f);
        it = mDecals.erase(it);
    }
}

void cLNDVolcanoLava::RemoveDecals() {
    if (mSurroundings != nullptr)
        for (auto& [key, decal] : mDecals)
            mSurroundings->FadeScorchDecal(decal.decal, mTuning.scorchDecalFadeOutTime, 2, 1.0f, 0.0f);
    mDecals.clear();
}

void cLNDVolcanoLava::CreateBurnAroundRegion(int32 vx, int32 vz) {
    mBurnCells.clear();
    const int32 r = mBurnRadius;
    LNDRect burn(vx - r, vz - r, vx + r, vz + r);
    if (burn.x1 < 0 || burn.z1 < 0 || burn.x0 > mCellsX - 1 || burn.z0 > mCellsZ - 1) {
        mBurnRect = LNDRect::Empty();
        mBurnState = 2;
        return;
    }
    mBurnRect = LNDRect(std::max(burn.x0, 0), std::max(burn.z0, 0), std::min(burn.x1, mCellsX - 1),
                        std::min(burn.z1, mCellsZ - 1));
    for (int32 x = mBurnRect.x0; x <= mBurnRect.x1; ++x)
        for (int32 z = mBurnRect.z0; z <= mBurnRect.z1; ++z)
            mBurnCells.push_back(uint16(x * 256 + z));
    std::shuffle(mBurnCells.begin(), mBurnCells.end(), mRandom);
    mBurnState = 1;
    mBurnNext = 0;
}

void cLNDVolcanoLava::BurnSurroundingStuff() {
    if (mBurnCells.empty())
        return;
    const int32 steps = mBurnRadius * mBurnRadius / 6;
    for (int32 step = 0; step < steps; ++step) {
        if (mBurnState == 2) {
            // Every pass after the first visits the cells in row order.
            std::sort(mBurnCells.begin(), mBurnCells.end());
            mBurnState = 1;
            mBurnNext = 0;
            continue;
        }
        const uint16 cell = mBurnCells[mBurnNext++];
        if (mBurnNext >= mBurnCells.size())
            mBurnState = 2;
        const int32 cx = cell >> 8, cz = cell & 0xFF;
        if (mSurroundings != nullptr && mSurroundings->IsCellFlammable(cx, cz))
            mSurroundings->IgniteCell(cx, cz);
    }
}

// ---- Drawing ----

bool cLNDVolcanoLava::Update(VX9DrawContext* context) {
    if (!mInitialized || context == nullptr || mActive.IsEmpty())
        return true;
    // The whole city counts as visible; the driver clips what lies off the screen. The rows and
    // columns next to the outermost lava are drawn too: their cells fade the lava's edge out.
    const LNDRect draw = ClipToGrid(LNDRect(mActive.x0 - 1, mActive.z0 - 1, mActive.x1 + 1, mActive.z1 + 1));
    if (draw.IsEmpty())
        return true;
    static const cVX9PackedRenderState state =
        VX9PackRenderState(true, true, true, false, true, 1, true, 3, 4, 5, -1, -1.0f, 1, -1);
    context->SetRenderState(state);
    context->ResetModelViewTransform();
    DrawLavaSurface(context, draw);
    DrawSides(context, draw);
    return true;
}

void cLNDVolcanoLava::DrawLavaSurface(VX9DrawContext* context, const LNDRect& draw) {
    if (uint32(std::clamp(context->zoom, 0, 4)) != mTextureZoom)
        AssignTextureCoordinates(uint32(std::clamp(context->zoom, 0, 4)));
    // The current frame of the zoom's animated surface (its one texture when it has no frames).
    const cY3DTextureBinding* surface = mSurfaceTextures[mTextureZoom];
    uint32 texture = 0;
    if (surface != nullptr && QP::spTextureBindingFactory != nullptr) {
        const uint32 frames = std::max<uint32>(mSurfaceFrames[mTextureZoom], 1);
        texture = QP::spTextureBindingFactory->GetBindingFrameTexture(surface, mFrame % frames);
        if (texture == 0)
            texture = QP::spTextureBindingFactory->GetBindingSortValue(surface);
    }
    context->SetTexture(texture, 0);
    context->SetSelfLitShade(cY3DVector3(1, 1, 1));
    context->SetIndexBuffer(uint32(mTriangleIndices.size()), mTriangleIndices.data());
    auto lit = [&](int32 x, int32 z) {
        return mPoints[size_t(Index(x, z))].a != 0 || mPoints[size_t(Index(x, z + 1))].a != 0;
    };
    for (int32 z = draw.z0; z < draw.z1 && z < mCellsZ; ++z) {
        bool bound = false;
        int32 x = draw.x0;
        while (x < draw.x1 && x < mCellsX) {
            if (!lit(x, z)) {
                ++x;
                continue;
            }
            const int32 start = std::max(x - 1, 0);
            while (x < mCellsX && lit(x, z))
                ++x;
            const int32 end = std::min(x + 1, mCellsX); // cells start .. end - 1
            if (!bound) {
                context->SetVertexBuffer(kGDVertexFormatV3F_C4UB_2T2F, uint32(2 * mVertsX),
                                         &mPoints[size_t(Index(0, z))]);
                bound = true;
            }
            context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * start, 6 * (end - start));
        }
    }
    context->ResetShade();
}

void cLNDVolcanoLava::DrawSides(VX9DrawContext* context, const LNDRect& draw) {
    if (draw.x0 > 0 && draw.z0 > 0 && draw.x1 < mCellsX && draw.z1 < mCellsZ)
        return;
    const uint32 texture = mSideTexture != nullptr && QP::spTextureBindingFactory != nullptr
                               ? QP::spTextureBindingFactory->GetBindingSortValue(mSideTexture)
                               : 0;
    context->SetTexture(texture, 0);
    auto segment = [&](int32 x0, int32 z0, int32 x1, int32 z1, bool alongX) {
        const tSurfacePoint& a = mPoints[size_t(Index(x0, z0))];
        const tSurfacePoint& b = mPoints[size_t(Index(x1, z1))];
        if (a.a == 0 && b.a == 0)
            return;
        const float ga = mTerrain->GetAltitude(Index(x0, z0)), gb = mTerrain->GetAltitude(Index(x1, z1));
        auto vertex = [&](const tSurfacePoint& p, float y) {
            return tSideVertex{
                p.x, y, p.z, 255, 0, 0, 255, (alongX ? p.x : p.z) * kLavaTextureStep, y * kLavaTextureStep};
        };
        const tSideVertex quad[4] = {vertex(a, a.y), vertex(a, ga), vertex(b, gb), vertex(b, b.y)};
        context->DrawPrims(kGDPrimTriangleFan, kGDVertexFormatV3F_C4UB_T2F, 4, quad);
    };
    if (draw.z0 == 0)
        for (int32 x = std::min(draw.x1, mCellsX); x > draw.x0; --x)
            segment(x, 0, x - 1, 0, true);
    if (draw.z1 >= mCellsZ)
        for (int32 x = draw.x0; x < std::min(draw.x1, mCellsX); ++x)
            segment(x, mCellsZ, x + 1, mCellsZ, true);
    if (draw.x0 == 0)
        for (int32 z = draw.z0; z < std::min(draw.z1, mCellsZ); ++z)
            segment(0, z, 0, z + 1, false);
    if (draw.x1 >= mCellsX)
        for (int32 z = std::min(draw.z1, mCellsZ); z > draw.z0; --z)
            segment(mCellsX, z, mCellsX, z - 1, false);
}
