// The shore ripples. See lnd_water_ripple.h.
//
// The pending edit rectangle, which gathers small edits that missed every ribbon, starts again
// after it has called for a rebuild; left to grow, every later batch of edits anywhere would rebuild
// all shores.
#include "terrain/view/water/lnd_water_ripple.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/context/vx9_draw_context.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "render/properties/vx9_render_property_ids.h"
#include "terrain/lnd_terrain.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/view/overlays/lnd_view_overlay_surface.h"

namespace {

constexpr uint32 kRippleTickPriority = 192;
constexpr uint32 kRippleRebuildDelay = 2000000;
constexpr size_t kRippleMinVertices = 8;
constexpr uint32 kRippleMaxQuads = 1000;
constexpr size_t kRippleChunk = 20;
constexpr int64 kRipplePendingAreaLimit = 400;
constexpr float kRippleInset = 0.2f;

bool RippleFloats(const cIVXPropertyHolder* h, uint32 id, std::vector<float>& out) {
    std::vector<float> read;
    if (!cVXPropertyHelp::GetPropertyValue(h, id, read))
        return false;
    for (float v : read)
        if (!std::isfinite(v))
            return false;
    out = std::move(read);
    return true;
}

bool Overlaps(const LNDRect& a, const LNDRect& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a.x0 <= b.x1 && b.x0 <= a.x1 && a.z0 <= b.z1 && b.z0 <= a.z1;
}

// The quad widths a tuning may give, in world units.
constexpr float kMinRippleQuadWidth = 1.0f;
constexpr float kMaxRippleQuadWidth = 4096.0f;

} // namespace

bool tLNDRippleTuning::HasZoomLists() const {
    for (const auto* v : {&quadWidthSquared, &splineInterval, &uIncrement, &waterWidth, &landWidth,
                          &widthVariation, &concavity})
        if (v->size() < 5)
            return false;
    return landAlpha.size() >= 5 && waterAlpha.size() >= 5;
}

void LNDReadRippleTuning(const cIVXPropertyHolder* h, tLNDRippleTuning& t) {
    if (h == nullptr)
        return;
    cVXPropertyHelp::GetPropertyValue(h, 0x491c9c00, t.enabled);
    uint32 u = 0;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x491c9c01, u))
        t.minShoreSize = std::max<uint32>(u, 2);
    float f = 0.0f;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x491c9c03, f) && std::isfinite(f))
        t.landHeight = f;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x491c9c07, u) && u > 0)
        t.microSecsPerFrame = u;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x491c9c0c, u))
        t.updateAreaThreshold = u;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x491c9c0d, u) && u > 0)
        t.alphaSteps = u;
    std::vector<float> quad;
    if (RippleFloats(h, 0x491c9c02, quad)) {
        t.quadWidthSquared.clear();
        t.splineInterval.clear();
        for (float q : quad) {
            t.quadWidthSquared.push_back(q * q);
            t.splineInterval.push_back(q / 64.0f);
        }
        // The spline walk steps by a 64th of the quad width and lays a quad at each width: a width of
        // next to nothing would walk (and lay quads) almost without end, so widths under a world unit,
        // or beyond any city, refuse the list.
        for (float q : quad)
            if (!(q >= kMinRippleQuadWidth && q <= kMaxRippleQuadWidth)) {
                t.quadWidthSquared.clear();
                t.splineInterval.clear();
                break;
            }
    }
    RippleFloats(h, 0x491c9c04, t.uIncrement);
    RippleFloats(h, 0x491c9c05, t.waterWidth);
    RippleFloats(h, 0x491c9c06, t.landWidth);
    RippleFloats(h, 0x491c9c0a, t.widthVariation);
    std::vector<float> degrees;
    if (RippleFloats(h, 0x491c9c0b, degrees)) {
        t.concavity.clear();
        for (float d : degrees)
            t.concavity.push_back(d * 0.017453292f);
    }
    cVXPropertyHelp::GetPropertyValue(h, 0x491c9c08, t.landAlpha);
    cVXPropertyHelp::GetPropertyValue(h, 0x491c9c09, t.waterAlpha);
}

tLNDRippleTuning LNDLoadRippleTuning() {
    tLNDRippleTuning t;
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key(0x6534284A, 0x88CD66E9, 2);
    if (rm != nullptr && rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) &&
        exemplar)
        LNDReadRippleTuning(exemplar->AsIVXPropertyHolder(), t);
    return t;
}

void LNDCollectShoreChains(cLNDTerrain* terrain, std::vector<std::vector<int32>>& chains) {
    chains.clear();
    if (terrain == nullptr)
        return;
    terrain->DetectShoreVertices();
    const int32 total = (terrain->CellCountX() + 1) * (terrain->CellCountZ() + 1);
    for (int32 i = 0; i < total; ++i) {
        if (!terrain->IsShoreFlagged(i) || terrain->IsVertexWithMark1(i))
            continue;
        std::deque<int32> queue;
        terrain->GetShoreStartingAtVert(i, queue, kVertexFlagMark1);
        chains.emplace_back(queue.begin(), queue.end());
    }
    terrain->ClearVertexPropertyFlags(kVertexFlagMark1);
}

cLNDWaterRipple::cLNDWaterRipple()
    : mRandom(uint32(std::chrono::system_clock::now().time_since_epoch().count())) {}

cLNDWaterRipple::~cLNDWaterRipple() {
    Shutdown();
}

bool cLNDWaterRipple::QueryInterface(uint32 iid, void** out) {
    if (iid == kILNDTerrainViewPartIID) {
        *out = static_cast<cILNDTerrainViewPart*>(this);
        AddRef();
        return true;
    }
    if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    return cVX9ViewObject3D::QueryInterface(iid, out);
}

bool cLNDWaterRipple::Init(cILNDTerrain* terrain, const tLNDRippleTuning& tuning, tShoreFinder finder,
                           int32 zoom) {
    if (mInitialized || terrain == nullptr)
        return false;
    mInitialized = true;
    mTerrain = terrain;
    mTuning = tuning;
    mFinder = std::move(finder);
    mCellsX = terrain->CellCountX();
    mCellsZ = terrain->CellCountZ();
    mSizeX = float(mCellsX) * terrain->CellWidth();
    mSizeZ = float(mCellsZ) * terrain->CellWidth();
    mInset[0] = mInset[1] = kRippleInset;
    mInset[2] = mSizeX - kRippleInset;
    mInset[3] = mSizeZ - kRippleInset;
    const float sea = terrain->GetSeaLevel();
    mWaterTemplate = tLNDBorderPoint{0, sea, 0, 255, 255, 255, 255, 0.0f, 1.0f};
    mLandTemplate = tLNDBorderPoint{0, sea + mTuning.landHeight, 0, 255, 255, 255, 255, 0.0f, 0.0f};
    mZoom = std::clamp(zoom, 0, 4);
    nJNSysServ::tAnimationTickManager ticks;
    if (ticks)
        mTicking = ticks->AddTickableObject(this, kRippleTickPriority);
    if (QP::spMS2 != nullptr) {
        QP::spMS2->AddNotification(this, kLNDMsgHeightsChanged);
        QP::spMS2->AddNotification(this, kLNDMsgSeaLevelChanged);
        mSubscribed = true;
    }
    return true;
}

bool cLNDWaterRipple::Init(cLNDTerrainView3D* view, eLNDTerrainViewPart kind) {
    cILNDTerrain* terrain = LNDViewTerrain(view);
    if (kind != kLNDPartRipples || terrain == nullptr)
        return false;
    cLNDTerrain* engine = view->Frame().terrain;
    tShoreFinder finder;
    if (engine != nullptr)
        finder = [engine](std::vector<std::vector<int32>>& chains) { LNDCollectShoreChains(engine, chains); };
    int32 zoom = 0, rotation = 0;
    if (QP::spViewUtilities != nullptr)
        QP::spViewUtilities->GetZoomAndRotation(zoom, rotation);
    static const tLNDRippleTuning tuning = LNDLoadRippleTuning();
    return Init(terrain, tuning, std::move(finder), zoom);
}

void cLNDWaterRipple::Shutdown() {
    if (!mInitialized)
        return;
    mInitialized = false;
    if (mSubscribed && QP::spMS2 != nullptr) {
        QP::spMS2->RemoveNotification(this, kLNDMsgHeightsChanged);
        QP::spMS2->RemoveNotification(this, kLNDMsgSeaLevelChanged);
    }
    mSubscribed = false;
    if (mTicking) {
        nJNSysServ::tAnimationTickManager ticks;
        if (ticks)
            ticks->RemoveTickableObject(this, kRippleTickPriority);
    }
    mTicking = false;
    if (mTexture != nullptr)
        mTexture->Release();
    mTexture = nullptr;
    mTextureTried = false;
    mShores.clear();
    ++mPictureChanges;
    mTerrain = nullptr;
}

bool cLNDWaterRipple::DoMessage(cIKWMessage2* message) {
    if (!mInitialized || message == nullptr)
        return true;
    auto* m = static_cast<cIKWMessage2Standard*>(message);
    switch (message->GetType()) {
    case kVX9MessageAnimationTick:
        Tick(m->GetData2());
        break;
    case kLNDMsgHeightsChanged: {
        const uint32 a = m->GetData1(), b = m->GetData2();
        TerrainEdited(LNDRect(int32(a >> 16), int32(b >> 16), int32(a & 0xFFFF), int32(b & 0xFFFF)));
        break;
    }
    case kLNDMsgSeaLevelChanged:
        SeaLevelChanged();
        break;
    default:
        break;
    }
    return true;
}

void cLNDWaterRipple::MarkReEvalNeeded() {
    mReEval = true;
    mReEvalTimer = 0;
}

void cLNDWaterRipple::SeaLevelChanged() {
    if (mTerrain == nullptr)
        return;
    const float sea = mTerrain->GetSeaLevel();
    mWaterTemplate.y = sea;
    mLandTemplate.y = sea + mTuning.landHeight;
    mShores.clear();
    DetectShores();
    CreateRipples();
}

void cLNDWaterRipple::ChangeZoom(int32 zoom) {
    zoom = std::clamp(zoom, 0, 4);
    if (zoom == mZoom)
        return;
    mZoom = zoom;
    CreateRipples();
}

void cLNDWaterRipple::TerrainEdited(const LNDRect& r) {
    const int64 area = int64(r.x1 - r.x0) * int64(r.z1 - r.z0);
    if (area <= 0)
        return;
    mEditArea += uint32(std::min<int64>(area, 0x7FFFFFFF));
    if (mEditArea <= mTuning.updateAreaThreshold)
        return;
    mEditArea = 0;
    if (IntersectsRipples(r)) {
        MarkReEvalNeeded();
        return;
    }
    if (mReEval)
        return;
    mPendingEdit.Union(r);
    if (int64(mPendingEdit.x1 - mPendingEdit.x0) * int64(mPendingEdit.z1 - mPendingEdit.z0) >
        kRipplePendingAreaLimit) {
        MarkReEvalNeeded();
        mPendingEdit = LNDRect::Empty();
    }
}

void cLNDWaterRipple::Tick(uint32 t) {
    if (!mInitialized || !mBuilt)
        return;
    if (mReEval) {
        mReEvalTimer += t;
        if (mReEvalTimer > kRippleRebuildDelay) {
            mReEval = false;
            mShores.clear();
            DetectShores();
            CreateRipples();
        }
    } else if (mTerrain != nullptr && mTerrain->NumberOfWaterVertices() >
                                          mWaterVertices + mTuning.minShoreSize * mTuning.minShoreSize / 10) {
        MarkReEvalNeeded();
    }
    const uint32 frames = FrameCount();
    std::uniform_int_distribution<uint32> duration(mTuning.MinFrameTime(), mTuning.MaxFrameTime());
    for (tShore& shore : mShores)
        for (tRipple& r : shore.ripples) {
            r.frameTime += t;
            if (r.frameTime >= r.frameDuration) {
                if (frames > 1)
                    ++mPictureChanges;
                r.frame = r.frame + 1 >= frames ? 0 : r.frame + 1;
                r.frameDuration = duration(mRandom);
                r.frameTime = 0;
            }
        }
}

uint32 cLNDWaterRipple::FrameCount() const {
    cY3DTextureBindingInfo info;
    if (mTexture != nullptr && QP::spTextureBindingFactory != nullptr &&
        QP::spTextureBindingFactory->GetBindingInfo(mTexture, &info) && info.frameCount > 0)
        return info.frameCount;
    return 1;
}

void cLNDWaterRipple::DetectShores() {
    ++mPictureChanges;
    if (!mTuning.enabled || mTerrain == nullptr)
        return;
    mEditArea = 0;
    mWaterVertices = mTerrain->NumberOfWaterVertices();
    std::vector<std::vector<int32>> chains;
    if (mFinder)
        mFinder(chains);
    const int32 vertsX = mCellsX + 1;
    const float w = mTerrain->CellWidth();
    for (const std::vector<int32>& chain : chains) {
        if (chain.size() <= mTuning.minShoreSize)
            continue;
        tShore shore;
        for (int32 v : chain)
            shore.points.emplace_back(float(v % vertsX) * w, float(v / vertsX) * w);
        mShores.push_back(std::move(shore));
    }
}

void cLNDWaterRipple::CreateRipples() {
    ++mPictureChanges;
    if (mReEval) {
        mReEval = false;
        mShores.clear();
        DetectShores();
    }
    if (!mTuning.HasZoomLists()) {
        for (tShore& s : mShores)
            s.ripples.clear();
        ComputeBoundRects();
        return;
    }
    const int32 z = mZoom;
    const uint32 steps = std::max<uint32>(mTuning.alphaSteps, 1);
    mWaterStartAlpha = uint8(0.1 * mTuning.waterAlpha[size_t(z)]);
    mLandStartAlpha = uint8(0.1 * mTuning.landAlpha[size_t(z)]);
    mWaterStep = uint8(std::max<uint32>(uint32(0.9 * mTuning.waterAlpha[size_t(z)] / steps), 1));
    mLandStep = uint8(std::max<uint32>(uint32(0.9 * mTuning.landAlpha[size_t(z)] / steps), 1));
    mWobble = mTuning.widthVariation[size_t(z)] * mTuning.waterWidth[size_t(z)];
    mPhase = 0.0f;
    mWaterTemplate.a = mTuning.waterAlpha[size_t(z)];
    mLandTemplate.a = mTuning.landAlpha[size_t(z)];
    for (tShore& shore : mShores) {
        shore.ripples.clear();
        CreateRipplesForShore(shore);
    }
    ComputeBoundRects();
}

void cLNDWaterRipple::ComputeSplinePoints(const tShore& shore, size_t i, float t, float water[2],
                                          float land[2]) {
    const auto& P = shore.points;
    const float s = 1.0f - t;
    const float b0 = s * s * s, b1 = 3 * t * t * t - 6 * t * t + 4,
                b2 = -3 * t * t * t + 3 * t * t + 3 * t + 1, b3 = t * t * t;
    const float d0 = -s * s, d1 = 3 * t * t - 4 * t, d2 = -3 * t * t + 2 * t + 1, d3 = t * t;
    float p[2], d[2];
    for (int k = 0; k < 2; ++k) {
        auto c = [&](size_t j) { return k == 0 ? P[j].first : P[j].second; };
        p[k] = (b0 * c(i) + b1 * c(i + 1) + b2 * c(i + 2) + b3 * c(i + 3)) / 6.0f;
        d[k] = (d0 * c(i) + d1 * c(i + 1) + d2 * c(i + 2) + d3 * c(i + 3)) / 2.0f;
    }
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (len > 0.0f)
        d[0] /= len, d[1] /= len;
    const float w = mTuning.waterWidth[size_t(mZoom)] + mWobble * std::sin(mPhase);
    mPhase += 0.1f;
    const float l = mTuning.landWidth[size_t(mZoom)];
    water[0] = p[0] + d[1] * w;
    water[1] = p[1] - d[0] * w;
    land[0] = p[0] - d[1] * l;
    land[1] = p[1] + d[0] * l;
}

void cLNDWaterRipple::StartNewRipple(tShore& shore, int32& current) {
    if (!mTextureTried) {
        // The ripple texture is a terrain texture, in the terrain's texture group (not the
        // factory's own).
        mTextureTried = true;
        const cKWPersistResourceKey key(cLNDTerrainView3D::kTerrainTextureType,
                                        cLNDTerrainView3D::kTerrainTextureGroup, kLNDRippleTexture);
        if (QP::spTextureBindingFactory == nullptr ||
            !QP::spTextureBindingFactory->GetBinding(key, &mTexture))
            mTexture = nullptr;
        // Said once: the shores are still found and laid, but nothing of them is drawn.
        if (mTexture == nullptr)
            MacDebug::MessageToConsole(
                "cLNDWaterRipple: the ripple texture 0x%08X,0x%08X,0x%08X cannot be bound; "
                "no shore ripples are drawn",
                key.mType, key.mGroup, key.mInstance);
    }
    if (current >= 0 && shore.ripples[size_t(current)].vertices.size() < kRippleMinVertices) {
        shore.ripples[size_t(current)].vertices.clear();
        return;
    }
    shore.ripples.emplace_back();
    current = int32(shore.ripples.size()) - 1;
}

void cLNDWaterRipple::CreateRipplesForShore(tShore& shore) {
    const size_t n = shore.points.size();
    if (n < 4)
        return;
    const int32 z = mZoom;
    const float step = mTuning.splineInterval[size_t(z)];
    const float quad2 = mTuning.quadWidthSquared[size_t(z)];
    const float maxAngle = mTuning.concavity[size_t(z)];
    bool newRipple = true, waterNext = true;
    uint32 quads = 0;
    int32 current = -1;
    float lastWater[2] = {}, lastLand[2] = {}, waterDir[2] = {}, landDir[2] = {};
    auto inside = [&](const float p[2]) {
        return p[0] >= mInset[0] && p[1] >= mInset[1] && p[0] <= mInset[2] && p[1] <= mInset[3];
    };
    auto dist2 = [](const float a[2], const float b[2]) {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
    };
    // The angle between a new direction and the previous one exceeds the concavity threshold.
    auto turns = [&](const float dir[2], const float prev[2]) {
        const float dot = std::clamp(dir[0] * prev[0] + dir[1] * prev[1], -1.0f, 1.0f);
        return std::acos(dot) > maxAngle;
    };
    auto vertex = [](const tLNDBorderPoint& t, const float p[2]) {
        tLNDBorderPoint v = t;
        v.x = p[0];
        v.z = p[1];
        return v;
    };
    size_t i = 0;
    float t = 0.0f;
    while (i + 3 < n) {
        float water[2], land[2];
        ComputeSplinePoints(shore, i, t, water, land);
        if (inside(water) && inside(land)) {
            if (newRipple) {
                StartNewRipple(shore, current);
                mWaterTemplate.u = mLandTemplate.u = 0.0f;
                auto& v = shore.ripples[size_t(current)].vertices;
                v.push_back(vertex(mWaterTemplate, water));
                v.push_back(vertex(mLandTemplate, land));
                std::copy_n(water, 2, lastWater);
                std::copy_n(land, 2, lastLand);
                newRipple = false, waterNext = true, quads = 0;
            } else {
                if (waterNext && dist2(water, lastWater) >= quad2) {
                    const float len = std::sqrt(dist2(water, lastWater));
                    const float dir[2] = {(water[0] - lastWater[0]) / len, (water[1] - lastWater[1]) / len};
                    if (quads >= 1 && turns(dir, waterDir)) {
                        newRipple = true;
                    } else {
                        shore.ripples[size_t(current)].vertices.push_back(vertex(mWaterTemplate, water));
                        std::copy_n(water, 2, lastWater);
                        std::copy_n(dir, 2, waterDir);
                        waterNext = false;
                    }
                }
                if (!newRipple && !waterNext && dist2(land, lastLand) >= quad2) {
                    const float len = std::sqrt(dist2(land, lastLand));
                    const float dir[2] = {(land[0] - lastLand[0]) / len, (land[1] - lastLand[1]) / len};
                    if (quads >= 1 && turns(dir, landDir)) {
                        newRipple = true;
                    } else {
                        shore.ripples[size_t(current)].vertices.push_back(vertex(mLandTemplate, land));
                        std::copy_n(land, 2, lastLand);
                        std::copy_n(dir, 2, landDir);
                        ++quads;
                        mWaterTemplate.u += mTuning.uIncrement[size_t(z)];
                        mLandTemplate.u += mTuning.uIncrement[size_t(z)];
                        waterNext = true;
                        if (quads > kRippleMaxQuads)
                            newRipple = true;
                    }
                }
            }
        } else {
            StartNewRipple(shore, current);
            newRipple = true;
        }
        t += step;
        if (t >= 1.0f) {
            // Whole steps move on to the next control points (a long step may pass them all).
            const float whole = std::floor(t);
            i = whole >= float(n) ? n : i + size_t(whole);
            t -= whole;
        }
    }
    if (!shore.ripples.empty() && shore.ripples.back().vertices.size() < kRippleMinVertices)
        shore.ripples.pop_back();
    for (tRipple& r : shore.ripples)
        PrepareRippleForDisplay(r);
}

void cLNDWaterRipple::PrepareRippleForDisplay(tRipple& r) {
    const uint32 frames = FrameCount();
    r.frame = std::uniform_int_distribution<uint32>(0, frames - 1)(mRandom);
    r.frameDuration =
        std::uniform_int_distribution<uint32>(mTuning.MinFrameTime(), mTuning.MaxFrameTime())(mRandom);
    r.frameTime = 0;
    if (r.vertices.size() % 2 != 0)
        r.vertices.pop_back();
    const size_t n = r.vertices.size();
    const size_t f = std::min<size_t>(n / 4, mTuning.alphaSteps) * 2;
    const uint8 waterMax = mTuning.waterAlpha[size_t(mZoom)], landMax = mTuning.landAlpha[size_t(mZoom)];
    for (size_t pair = 0; pair * 2 < f; ++pair) {
        const uint8 wa = uint8(std::min<uint32>(mWaterStartAlpha + pair * mWaterStep, waterMax));
        const uint8 la = uint8(std::min<uint32>(mLandStartAlpha + pair * mLandStep, landMax));
        r.vertices[2 * pair].a = wa;
        r.vertices[2 * pair + 1].a = la;
        r.vertices[n - 2 - 2 * pair].a = wa;
        r.vertices[n - 1 - 2 * pair].a = la;
    }
}

void cLNDWaterRipple::ComputeBoundRects() {
    const float sea = mTerrain != nullptr ? mTerrain->GetSeaLevel() : 0.0f;
    const float w = 16.0f;
    for (tShore& shore : mShores) {
        shore.bound = LNDRect::Empty();
        for (tRipple& r : shore.ripples) {
            r.subRects.clear();
            r.bound = LNDRect::Empty();
            for (size_t first = 0; first < r.vertices.size(); first += kRippleChunk) {
                float x0 = 3.4e38f, z0 = 3.4e38f, x1 = -3.4e38f, z1 = -3.4e38f;
                for (size_t k = first; k < std::min(first + kRippleChunk, r.vertices.size()); ++k) {
                    x0 = std::min(x0, r.vertices[k].x), x1 = std::max(x1, r.vertices[k].x);
                    z0 = std::min(z0, r.vertices[k].z), z1 = std::max(z1, r.vertices[k].z);
                }
                const LNDRect sub(int32(std::floor(x0 / w)), int32(std::floor(z0 / w)),
                                  int32(std::ceil(x1 / w)), int32(std::ceil(z1 / w)));
                r.subRects.push_back(sub);
                r.bound.Union(sub);
            }
            r.boxMin = cY3DVector3(float(r.bound.x0) * w, sea, float(r.bound.z0) * w);
            r.boxMax = cY3DVector3(float(r.bound.x1) * w, sea, float(r.bound.z1) * w);
            shore.bound.Union(r.bound);
        }
        if (shore.ripples.empty()) {
            shore.bound = LNDRect(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF);
            continue;
        }
        shore.boxMin = cY3DVector3(float(shore.bound.x0) * w, sea, float(shore.bound.z0) * w);
        shore.boxMax = cY3DVector3(float(shore.bound.x1) * w, sea, float(shore.bound.z1) * w);
    }
}

bool cLNDWaterRipple::IntersectsRipple(const LNDRect& rect, const tRipple& r) {
    if (!Overlaps(rect, r.bound))
        return false;
    for (const LNDRect& sub : r.subRects)
        if (Overlaps(rect, sub))
            return true;
    return false;
}

bool cLNDWaterRipple::IntersectsRipples(const LNDRect& rect) {
    bool removed = false;
    for (tShore& shore : mShores) {
        if (!Overlaps(rect, shore.bound))
            continue;
        const size_t before = shore.ripples.size();
        std::erase_if(shore.ripples, [&](const tRipple& r) { return IntersectsRipple(rect, r); });
        removed = removed || shore.ripples.size() != before;
    }
    return removed;
}

bool cLNDWaterRipple::BoxInView(VX9DrawContext* context, const cY3DVector3& lo, const cY3DVector3& hi) const {
    cY3DCamera* camera = context->GetCamera();
    const float w = float(context->viewportWidth), h = float(context->viewportHeight);
    if (camera == nullptr || w <= 0.0f || h <= 0.0f)
        return true;
    float x0 = 3.4e38f, y0 = 3.4e38f, x1 = -3.4e38f, y1 = -3.4e38f;
    for (int c = 0; c < 8; ++c) {
        cY3DVector3 p;
        camera->Project(cY3DVector3(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z), p);
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return x1 >= 0.0f && y1 >= 0.0f && x0 <= w && y0 <= h;
}

bool cLNDWaterRipple::Update(VX9DrawContext* context) {
    if (!mInitialized || context == nullptr)
        return true;
    if (!mBuilt) {
        mBuilt = true;
        // A sea-level change before this first frame found the shores already: found again here,
        // they take the place of those rather than lying twice over them.
        mShores.clear();
        DetectShores();
        CreateRipples();
    }
    if (mShores.empty() ||
        (QP::spRenderProperties != nullptr && !QP::spRenderProperties->BoolValue(kRPRenderWaterEffects)))
        return true;
    static const cVX9PackedRenderState state =
        VX9PackRenderState(true, false, true, false, true, 1, true, 3, 4, 5, -1, -1.0f, 1, -1);
    context->SetRenderState(state);
    context->ResetModelViewTransform();
    if (context->zoom != mZoom)
        ChangeZoom(context->zoom);
    if (mTexture == nullptr || QP::spTextureBindingFactory == nullptr)
        return true;
    // Each ripple shows its own frame of the animated texture (the first frame where the binding has
    // no other); a texture is bound again only when it changes from one ripple to the next.
    uint32 bound = 0xFFFFFFFFu;
    for (const tShore& shore : mShores) {
        if (shore.ripples.empty() || !BoxInView(context, shore.boxMin, shore.boxMax))
            continue;
        for (const tRipple& r : shore.ripples) {
            if (r.vertices.size() < 4 || !BoxInView(context, r.boxMin, r.boxMax))
                continue;
            uint32 texture = QP::spTextureBindingFactory->GetBindingFrameTexture(mTexture, r.frame);
            if (texture == 0)
                texture = QP::spTextureBindingFactory->GetBindingSortValue(mTexture);
            if (texture != bound) {
                context->SetTexture(texture, 0);
                bound = texture;
            }
            context->DrawPrims(kGDPrimTriangleStrip, kGDVertexFormatV3F_C4UB_T2F, uint32(r.vertices.size()),
                               r.vertices.data());
        }
    }
    return true;
}
