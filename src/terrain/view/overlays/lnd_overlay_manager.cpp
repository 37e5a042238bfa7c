// The overlay manager's own half: the overlay records, id resolution, the setters and getters, the
// static cell index, the draw states and the frame's pass over the overlays. Decals and shadows add
// their records and passes in the two files beside this one.
#include "terrain/view/overlays/lnd_overlay_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "props/rules/vx9_render_properties.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/interfaces/vx9_glyph_texture_records.h"
#include "terrain/view/overlays/lnd_view_overlay_surface.h"
#include "util/text/jn_string.h"

namespace {

// The list of overlays to draw, shared by every manager and reused frame after frame.
std::vector<uint32> sOverlaysToDraw;

template <class T> void Hold(T* p) {
    if (p != nullptr)
        p->AddRef();
}
template <class T> void Drop(T*& p) {
    if (p != nullptr)
        p->Release();
    p = nullptr;
}

} // namespace

// ---- Overlay records ----

cLNDOverlayManager::cOverlay::cOverlay(const cOverlay& o)
    : slot(o.slot), flags(o.flags), drawMode(o.drawMode), visitStamp(o.visitStamp), rect(o.rect),
      textureMatrix(o.textureMatrix), maskMatrix(o.maskMatrix), alpha(o.alpha), colour(o.colour),
      texture(o.texture), stringTexture(o.stringTexture) {
    Hold(texture);
    Hold(stringTexture);
}

cLNDOverlayManager::cOverlay& cLNDOverlayManager::cOverlay::operator=(const cOverlay& o) {
    if (this == &o)
        return *this;
    Hold(o.texture);
    Hold(o.stringTexture);
    Drop(texture);
    Drop(stringTexture);
    slot = o.slot;
    flags = o.flags;
    drawMode = o.drawMode;
    visitStamp = o.visitStamp;
    rect = o.rect;
    textureMatrix = o.textureMatrix;
    maskMatrix = o.maskMatrix;
    alpha = o.alpha;
    colour = o.colour;
    texture = o.texture;
    stringTexture = o.stringTexture;
    return *this;
}

cLNDOverlayManager::cOverlay::~cOverlay() {
    Drop(texture);
    Drop(stringTexture);
}

// ---- Life cycle ----

cLNDOverlayManager::cLNDOverlayManager() : mDrawStates(kDrawModeCount) {}

cLNDOverlayManager::~cLNDOverlayManager() {
    delete mViewSurface;
    if (mSubscribed && QP::spMS2 != nullptr)
        QP::spMS2->RemoveNotification(this, kLNDMsgRenderPropertiesChanged);
    mBuckets.clear();
    Drop(mShadowMask);
    mRings.Clear();
    mDecals.Clear();
    mOverlays.Clear();
}

bool cLNDOverlayManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kILNDOverlayManagerIID) {
        *out = static_cast<cILNDOverlayManager*>(this);
        AddRef();
        return true;
    }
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

cIY3DTextureBindingFactory* cLNDOverlayManager::Factory() const {
    return QP::spTextureBindingFactory;
}

cIVX9LightingManager* cLNDOverlayManager::Lighting() const {
    return mLighting != nullptr ? mLighting : QP::spLightingManager;
}

bool cLNDOverlayManager::Init(cILNDTerrain* terrain, cILNDOverlaySurface* surface, bool dynamic, bool water) {
    if (terrain == nullptr)
        return false;
    mTerrain = terrain;
    mSurface = surface;
    mDynamic = dynamic;
    mWater = water;
    mInitialized = true;
    mCellsX = std::max(terrain->CellCountX(), 0);
    mCellsZ = std::max(terrain->CellCountZ(), 0);
    mCellWidth = terrain->CellWidth() > 0.0f ? terrain->CellWidth() : 16.0f;
    mInvCellWidth = 1.0f / mCellWidth;
    mTerrainCells = cJNRect(0, 0, mCellsX, mCellsZ);
    mDecalsDrawn = mShadowsDrawn = 0;
    Drop(mShadowMask);
    if (cIY3DTextureBindingFactory* f = Factory();
        f != nullptr && !f->GetBinding(kLNDShadowMaskTexture, &mShadowMask))
        mShadowMask = nullptr;
    InitDrawStates();
    if (!mDynamic)
        IndexInit();
    if (!mSubscribed && QP::spMS2 != nullptr)
        mSubscribed = QP::spMS2->AddNotification(this, kLNDMsgRenderPropertiesChanged);
    if (QP::spRenderProperties != nullptr) {
        mShadowQuality = QP::spRenderProperties->IntValue(kRPShadowQuality);
        mShadowDebug = QP::spRenderProperties->IntValue(kRPShadowDebug);
    }
    return true;
}

void cLNDOverlayManager::Shutdown() {
    if (mSubscribed && QP::spMS2 != nullptr)
        QP::spMS2->RemoveNotification(this, kLNDMsgRenderPropertiesChanged);
    mSubscribed = false;
    mSurface = nullptr;
    mTerrain = nullptr;
    mOverlays.Clear();
    mDecals.Clear();
    // The rings name overlays that are gone now; a ring kept past here would act on whatever
    // later takes those slots.
    mRings.Clear();
    for (auto& bucket : mBuckets)
        bucket.clear();
    mInitialized = false;
    delete mViewSurface;
    mViewSurface = nullptr;
}

bool cLNDOverlayManager::Init(cLNDTerrainView3D* view, eLNDTerrainViewPart kind) {
    if (view == nullptr || kind < kLNDPartOverlayStaticTerrain || kind > kLNDPartOverlayDynamicWater)
        return false;
    const int32 type = kind - kLNDPartOverlayStaticTerrain; // 0 to 3
    cILNDOverlaySurface* surface = LNDMakeViewOverlaySurface(view);
    if (!Init(LNDViewTerrain(view), surface, type >= 2, (type & 1) != 0)) {
        delete surface;
        return false;
    }
    delete mViewSurface;
    mViewSurface = surface;
    return true;
}

bool cLNDOverlayManager::DoMessage(cIKWMessage2* message) {
    if (message != nullptr && message->GetType() == kLNDMsgRenderPropertiesChanged)
        ReadRenderProperties();
    return true;
}

void cLNDOverlayManager::ReadRenderProperties() {
    cIVX9RenderProperties* p = QP::spRenderProperties;
    if (p == nullptr)
        return;
    mShadowQuality = p->IntValue(kRPShadowQuality);
    mShadowDebug = p->IntValue(kRPShadowDebug);
    mOverlayCulling = p->BoolValue(kRPUseOverlayCulling);
}

bool cLNDOverlayManager::RenderBool(uint32 id, bool fallback) const {
    return QP::spRenderProperties != nullptr ? QP::spRenderProperties->BoolValue(id) : fallback;
}

// ---- Draw states ----

void cLNDOverlayManager::InitDrawStates() {
    mDrawStates.resize(kDrawModeCount);
    const float keep = kVX9PackedRenderStateAlphaRefDontCare;
    mDrawStates[kAlphaBlend].PackRenderState(true, false, true, false, true, 1, false, 3, 4, 5, -1, keep, 1,
                                             -1);
    mDrawStates[kAdditive].PackRenderState(true, false, true, false, true, 1, false, 3, 4, 1, -1, keep, 1,
                                           -1);
    mDrawStates[kMultiply].PackRenderState(true, false, true, false, true, 1, false, 3, 0, 2, -1, keep, 1,
                                           -1);
    mDrawStates[kBehind].PackRenderState(true, false, true, false, true, 1, false, 4, 4, 5, -1, keep, 1, -1);
    mDrawStates[kShadow].PackRenderState(true, true, true, true, true, 1, false, 1, 4, 5, 4, 0.5f, -1, -1);

    // Sources: 0 texture, 1 previous stage, 2 constant colour, 3 vertex colour.
    cGDCombiner& c0 = mCombiners[0];
    c0.colorOp = cGDCombiner::kSelectArg1;
    c0.colorArg[0] = 2;
    c0.alphaOp = cGDCombiner::kModulate;
    c0.alphaArg[0] = 0;
    c0.alphaArg[1] = 2;
    cGDCombiner& c1 = mCombiners[1];
    c1.colorOp = cGDCombiner::kSelectArg1;
    c1.colorArg[0] = 1;
    c1.alphaOp = cGDCombiner::kModulate;
    c1.alphaArg[0] = 0;
    c1.alphaArg[1] = 1;
    cGDCombiner& c2 = mCombiners[2];
    c2.colorOp = cGDCombiner::kSelectArg1;
    c2.colorArg[0] = 0;
    c2.alphaOp = cGDCombiner::kSelectArg1;
    c2.alphaArg[0] = 0;
}

// ---- Ids ----

uint32 cLNDOverlayManager::Resolve(uint32 id) const {
    if (id == kLNDNoOverlay)
        return kLNDNoOverlay;
    if (id & kLNDDecalIdBit) {
        const uint32 d = id & ~kLNDDecalIdBit;
        if (!mDecals.IsInUse(d))
            return kLNDNoOverlay;
        const uint32 o = mDecals[d].overlay;
        if (o & kLNDDecalIdBit)
            return mRings.IsInUse(o & ~kLNDDecalIdBit) ? o : kLNDNoOverlay;
        return mOverlays.IsInUse(o) ? o : kLNDNoOverlay;
    }
    return mOverlays.IsInUse(id) ? id : kLNDNoOverlay;
}

template <class F> void cLNDOverlayManager::ForEachOverlay(uint32 id, F&& f) {
    const uint32 o = Resolve(id);
    if (o == kLNDNoOverlay)
        return;
    if (o & kLNDDecalIdBit) {
        const cRingDecal ring = mRings[o & ~kLNDDecalIdBit];
        for (uint32 index : ring.overlays)
            if (mOverlays.IsInUse(index))
                f(index);
        return;
    }
    f(o);
}

const cLNDOverlayManager::cOverlay* cLNDOverlayManager::FirstOverlay(uint32 id) const {
    uint32 o = Resolve(id);
    if (o == kLNDNoOverlay)
        return nullptr;
    if (o & kLNDDecalIdBit)
        o = mRings[o & ~kLNDDecalIdBit].overlays[0];
    return mOverlays.IsInUse(o) ? &mOverlays[o] : nullptr;
}

uint32 cLNDOverlayManager::DecalOverlayIndex(uint32 id) const {
    if (id == kLNDNoOverlay || !(id & kLNDDecalIdBit) || !mDecals.IsInUse(id & ~kLNDDecalIdBit))
        return kLNDNoOverlay;
    return mDecals[id & ~kLNDDecalIdBit].overlay;
}

const cLNDOverlayManager::cRingDecal* cLNDOverlayManager::RingDecal(uint32 id) const {
    const uint32 o = DecalOverlayIndex(id);
    if (o == kLNDNoOverlay || !(o & kLNDDecalIdBit) || !mRings.IsInUse(o & ~kLNDDecalIdBit))
        return nullptr;
    return &mRings[o & ~kLNDDecalIdBit];
}

// ---- Adding, redisplaying, removing ----

uint32 cLNDOverlayManager::AddOverlay(uint32 textureId, const cJNRect& rect, const cY3DMatrix4& matrix,
                                      std::bitset<8> flags) {
    cIY3DTextureBindingFactory* f = Factory();
    cY3DTextureBinding* binding = nullptr;
    if (f == nullptr || !f->GetBinding(textureId, &binding) || binding == nullptr)
        return kLNDNoOverlay;
    const uint32 id = AddOverlay(binding, rect, matrix, flags);
    binding->Release();
    return id;
}

uint32 cLNDOverlayManager::AddOverlay(cY3DTextureBinding* texture, const cJNRect& rect,
                                      const cY3DMatrix4& matrix, std::bitset<8> flags) {
    if (texture == nullptr || !mInitialized)
        return kLNDNoOverlay;
    cOverlay o;
    o.texture = texture;
    texture->AddRef();
    o.rect = rect;
    o.textureMatrix = matrix;
    o.flags = kFlagEnabled | static_cast<uint32>(flags.to_ulong());
    const uint32 index = AddOverlay(o);
    AddOverlayIndex(index);
    return index;
}

uint32 cLNDOverlayManager::AddOverlay(const cOverlay& overlay) {
    return mOverlays.AddSlot(overlay);
}

void cLNDOverlayManager::AddOverlayIndex(uint32 index) {
    if (index == kLNDNoOverlay || mDynamic || !mOverlays.IsInUse(index))
        return;
    IndexAdd(index, mOverlays[index].rect);
    Redisplay(index);
}

void cLNDOverlayManager::Redisplay(uint32 index) {
    if (mDynamic || mTerrain == nullptr || !mOverlays.IsInUse(index))
        return;
    const cJNRect& r = mOverlays[index].rect;
    if (r.right > r.left && r.bottom > r.top)
        mTerrain->RedisplayTerrain(false, mWater, LNDRect(r.left, r.top, r.right, r.bottom), 0);
}

cJNRect cLNDOverlayManager::ClipToTerrain(const cJNRect& r) const {
    if (r.right < 0 || r.left > mCellsX || r.bottom < 0 || r.top > mCellsZ)
        return cJNRect(0, 0, 0, 0);
    return cJNRect(std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, mCellsX),
                   std::min(r.bottom, mCellsZ));
}

void cLNDOverlayManager::UpdateStaticOverlayRect(uint32 index, const cJNRect& rect) {
    if (!mOverlays.IsInUse(index))
        return;
    const cJNRect clipped = ClipToTerrain(rect);
    cOverlay& o = mOverlays[index];
    if (!(clipped == o.rect)) {
        IndexRemove(index, o.rect);
        Redisplay(index);
        o.rect = clipped;
        IndexAdd(index, clipped);
    }
    Redisplay(index);
}

void cLNDOverlayManager::PlaceOverlay(uint32 index, const cJNRect& rect, bool update) {
    if (!mOverlays.IsInUse(index))
        return;
    if (update)
        UpdateStaticOverlayRect(index, rect);
    else
        mOverlays[index].rect = ClipToTerrain(rect);
}

void cLNDOverlayManager::RemoveOverlayIndex(uint32 index) {
    if (!mOverlays.IsInUse(index))
        return;
    if (!mDynamic) {
        IndexRemove(index, mOverlays[index].rect);
        Redisplay(index);
    }
    mOverlays.RemoveSlot(index);
}

bool cLNDOverlayManager::RemoveOverlay(uint32 id) {
    if (id == kLNDNoOverlay)
        return false;
    if (id & kLNDDecalIdBit) {
        const uint32 d = id & ~kLNDDecalIdBit;
        if (!mDecals.IsInUse(d))
            return false;
        const uint32 o = mDecals[d].overlay;
        mDecals.RemoveSlot(d);
        if (o & kLNDDecalIdBit) {
            const uint32 r = o & ~kLNDDecalIdBit;
            if (mRings.IsInUse(r)) {
                const cRingDecal ring = mRings[r];
                for (uint32 index : ring.overlays)
                    RemoveOverlayIndex(index);
                mRings.RemoveSlot(r);
            }
            return true;
        }
        RemoveOverlayIndex(o);
        return true;
    }
    if (!mOverlays.IsInUse(id))
        return false;
    RemoveOverlayIndex(id);
    return true;
}

// ---- Setters and getters ----

bool cLNDOverlayManager::SetOverlayEnabled(uint32 id, bool enabled) {
    bool any = false;
    ForEachOverlay(id, [&](uint32 i) {
        any = true;
        if (enabled)
            mOverlays[i].flags |= kFlagEnabled;
        else
            mOverlays[i].flags &= ~uint32(kFlagEnabled);
        Redisplay(i);
    });
    return any;
}

bool cLNDOverlayManager::SetOverlayAlpha(uint32 id, float alpha) {
    bool any = false;
    ForEachOverlay(id, [&](uint32 i) {
        any = true;
        cOverlay& o = mOverlays[i];
        if (mDynamic) {
            o.alpha = alpha;
            return;
        }
        // The static picture is redrawn only for a visible step: small moves towards a value
        // between the ends wait until they add up.
        if (alpha == o.alpha)
            return;
        if (alpha == 0.0f || alpha == 1.0f || std::fabs(alpha - o.alpha) > 0.05f) {
            o.alpha = alpha;
            Redisplay(i);
        }
    });
    return any;
}

void cLNDOverlayManager::SetOverlayColor(uint32 id, const cY3DVector3& colour) {
    ForEachOverlay(id, [&](uint32 i) {
        mOverlays[i].colour = colour;
        Redisplay(i);
    });
}

void cLNDOverlayManager::SetOverlayDrawMode(uint32 id, tDrawMode mode) {
    if (static_cast<uint32>(mode) >= kDrawModeCount)
        return;
    ForEachOverlay(id, [&](uint32 i) {
        mOverlays[i].drawMode = mode;
        Redisplay(i);
    });
}

void cLNDOverlayManager::SetOverlayFlags(uint32 id, uint32 flags) {
    if (!(flags & 1u))
        return;
    ForEachOverlay(id, [&](uint32 i) { mOverlays[i].flags |= kFlagSelfLit; });
}

bool cLNDOverlayManager::OverlayIsEnabled(uint32 id) const {
    const cOverlay* o = FirstOverlay(id);
    return o != nullptr && (o->flags & kFlagEnabled);
}

float cLNDOverlayManager::OverlayAlpha(uint32 id) const {
    const cOverlay* o = FirstOverlay(id);
    return o != nullptr ? o->alpha : 0.0f;
}

cY3DVector3 cLNDOverlayManager::OverlayColor(uint32 id) const {
    const cOverlay* o = FirstOverlay(id);
    return o != nullptr ? o->colour : cY3DVector3(0.0f, 0.0f, 0.0f);
}

cLNDOverlayManager::tDrawMode cLNDOverlayManager::OverlayDrawMode(uint32 id) const {
    const cOverlay* o = FirstOverlay(id);
    return o != nullptr ? static_cast<tDrawMode>(o->drawMode) : kAlphaBlend;
}

uint32 cLNDOverlayManager::OverlayFlags(uint32 id) const {
    const cOverlay* o = FirstOverlay(id);
    return o != nullptr && (o->flags & kFlagSelfLit) ? 1u : 0u;
}

void cLNDOverlayManager::GetStatsString(std::string& out) const {
    char text[64];
    std::snprintf(text, sizeof text, "%d decals, %d shadows", mDecalsDrawn, mShadowsDrawn);
    out = text;
}

void cLNDOverlayManager::GetStatsString(cJNString& out) {
    std::string text;
    GetStatsString(text);
    out.FromChar(text.data(), uint32(text.size()));
}

// ---- The static overlays' cell index ----

void cLNDOverlayManager::IndexInit() {
    mStamp = 0;
    mIndexWidth = mCellsX;
    mIndexHeight = mCellsZ;
    mBuckets.assign(size_t(mIndexWidth) * size_t(mIndexHeight), {});
}

void cLNDOverlayManager::IndexAdd(uint32 index, const cJNRect& r) {
    const int32 x0 = std::max(r.left, 0), x1 = std::min(r.right, mIndexWidth);
    const int32 z0 = std::max(r.top, 0), z1 = std::min(r.bottom, mIndexHeight);
    for (int32 z = z0; z < z1; ++z)
        for (int32 x = x0; x < x1; ++x)
            mBuckets[size_t(x) + size_t(mIndexWidth) * size_t(z)].push_back(index);
}

void cLNDOverlayManager::IndexRemove(uint32 index, const cJNRect& r) {
    const int32 x0 = std::max(r.left, 0), x1 = std::min(r.right, mIndexWidth);
    const int32 z0 = std::max(r.top, 0), z1 = std::min(r.bottom, mIndexHeight);
    for (int32 z = z0; z < z1; ++z)
        for (int32 x = x0; x < x1; ++x) {
            auto& b = mBuckets[size_t(x) + size_t(mIndexWidth) * size_t(z)];
            b.erase(std::remove(b.begin(), b.end(), index), b.end());
        }
}

void cLNDOverlayManager::FindOverlaysToDraw(std::vector<uint32>& out) {
    out.clear();
    tLNDCullingRows rows;
    if (mSurface == nullptr || !mSurface->GetCullingInfo(rows) || rows.columnStart == nullptr ||
        rows.columnEnd == nullptr)
        return;
    if (++mStamp == 0) {
        // The stamp wrapped: an overlay last listed 65,536 frames ago would look listed already.
        for (uint32 i = 0; i < mOverlays.Size(); ++i)
            mOverlays[i].visitStamp = 0;
        mStamp = 1;
    }
    const int32 zEnd = std::min(rows.rowBound - 1, mIndexHeight);
    for (int32 z = std::max(rows.firstRow, 0); z < zEnd; ++z) {
        const int32 xEnd = std::min(rows.columnEnd[z] - 1, mIndexWidth);
        for (int32 x = std::max(rows.columnStart[z], 0); x < xEnd; ++x) {
            const auto& b = mBuckets[size_t(x) + size_t(mIndexWidth) * size_t(z)];
            for (auto it = b.rbegin(); it != b.rend(); ++it) {
                cOverlay& o = mOverlays[*it];
                if (o.visitStamp != mStamp) {
                    o.visitStamp = mStamp;
                    out.push_back(*it);
                }
            }
        }
    }
}

// ---- Drawing ----

bool cLNDOverlayManager::Update(VX9DrawContext* context) {
    if (context != nullptr && mInitialized)
        DrawOverlays(context);
    return true;
}

bool cLNDOverlayManager::GetPictureStamp(uint32& stamp) {
    stamp = 0;
    return !mInitialized || mOverlays.InUseCount() == 0;
}

uint32 cLNDOverlayManager::TextureOf(const cOverlay& o) const {
    if (o.texture != nullptr)
        return Factory() != nullptr ? Factory()->GetBindingSortValue(o.texture) : 0;
    return o.stringTexture != nullptr ? o.stringTexture->GetTextureId() : 0;
}

void cLNDOverlayManager::DrawOverlays(VX9DrawContext* context) {
    if (mDynamic && RenderBool(kRPRenderSnapshot, false))
        return;
    if (mSurface == nullptr)
        return;
    context->ResetModelViewTransform();
    float mv[16];
    context->GetModelViewMatrix(mv);
    const cY3DMatrix4 modelView({mv[0], mv[1], mv[2], mv[3]}, {mv[4], mv[5], mv[6], mv[7]},
                                {mv[8], mv[9], mv[10], mv[11]}, {mv[12], mv[13], mv[14], mv[15]});
    cY3DMatrix4 view = cY3DMatrix4::Identity();
    if (!modelView.Invert(view))
        return;
    const int32 depthOffset = context->GetDepthOffset();

    std::vector<uint32>& list = sOverlaysToDraw;
    if (!mDynamic && mOverlayCulling) {
        FindOverlaysToDraw(list);
    } else {
        list.clear();
        for (uint32 i = 0; i < mOverlays.Size(); ++i)
            if (mOverlays.IsInUse(i))
                list.push_back(i);
    }
    if (!list.empty() && RenderBool(kRPRenderDecals, true))
        DrawDecals(view, context, list);
    if (!list.empty() && RenderBool(kRPRenderShadows, true)) {
        if (mShadowQuality > 2 && RenderBool(kRPUseSecondStage, true))
            DrawShadows(view, context, list);
        else
            DrawShadowsRough(view, context, list);
    }
    context->ClearTexTransform(0);
    context->SetDepthOffset(depthOffset);
}

void cLNDOverlayManager::DrawRect(VX9DrawContext* context, const cJNRect& r) {
    const cJNRect vertices(r.left, r.top, r.right + 1, r.bottom + 1);
    if (mWater)
        mSurface->DrawWaterSurfaceSubset(vertices, mDynamic, context);
    else
        mSurface->DrawTerrainMeshSubset(vertices, mDynamic, context);
}

void cLNDOverlayManager::DrawMixedWaterAndLandRect(VX9DrawContext* context, const cJNRect& r) {
    mSurface->DrawMixedMeshSubset(cJNRect(r.left, r.top, r.right + 1, r.bottom + 1), mDynamic, context);
}
