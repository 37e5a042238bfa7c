// Decals, ring decals and height maps: a texture laid flat on the ground around a centre, turned
// about the vertical axis, following the terrain because its overlay re-draws the cells under it.
// A decal keeps its placement in a record of its own and turns it into its overlay's texture matrix
// and cell rectangle; a ring decal splits the cells into eight rectangles around an untouched
// middle; a height map colours the whole terrain by altitude.
//
// A decal needs a positive, finite size and length: the texture matrix divides by both. A texture
// whose size the factory cannot tell is taken as square.
#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "props/rules/vx9_render_properties.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/interfaces/vx9_glyph_texture_records.h"
#include "terrain/view/overlays/lnd_overlay_manager.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// The ring's band: the inner radius is (1 - kRingWidth) of the outer; the caps and side bands
// start kRingInset0 and kRingInset1 of the half height in from the top and bottom.
constexpr float kRingWidth = 0.1f;
constexpr float kRingInset0 = 0.2f;
constexpr float kRingInset1 = 0.4f;
constexpr float kMoveEpsilon = 0.0001f;

// Cell numbers a decal's rectangle is held within: far beyond any terrain.
constexpr float kFarCells = 1.0e8f;

bool PositiveFinite(float v) {
    return std::isfinite(v) && v > 0.0f;
}

float HalfChord(float radius, float dz) {
    return std::sqrt(radius * radius - std::min(radius * radius, dz * dz));
}

} // namespace

float cLNDOverlayManager::TextureAspect(cY3DTextureBinding* texture) const {
    cY3DTextureBindingInfo info;
    if (texture == nullptr || Factory() == nullptr || !Factory()->GetBindingInfo(texture, &info) ||
        info.width == 0 || info.height == 0)
        return 1.0f;
    return float(info.height) / float(info.width);
}

uint32 cLNDOverlayManager::AddDecal(uint32 textureId, float x, float z, float size, float rotation) {
    cY3DTextureBinding* binding = nullptr;
    if (Factory() == nullptr || !Factory()->GetBinding(textureId, &binding) || binding == nullptr)
        return kLNDNoOverlay;
    const uint32 id = AddDecal(nullptr, binding, x, z, size, rotation);
    binding->Release();
    return id;
}

uint32 cLNDOverlayManager::AddDecal(const cKWPersistResourceKey& key, const float centre[2], float size,
                                    float rotation) {
    cY3DTextureBinding* binding = nullptr;
    if (Factory() == nullptr || !Factory()->GetBinding(key, &binding) || binding == nullptr)
        return kLNDNoOverlay;
    const uint32 id = AddDecal(nullptr, binding, centre[0], centre[1], size, rotation);
    binding->Release();
    return id;
}

uint32 cLNDOverlayManager::AddDecal(cY3DTextureBinding* texture, float x, float z, float size,
                                    float rotation) {
    return AddDecal(nullptr, texture, x, z, size, rotation);
}

uint32 cLNDOverlayManager::AddDecal(cIVX9CachedStringTexture* text, float x, float z, float size,
                                    float rotation) {
    return AddDecal(text, nullptr, x, z, size, rotation);
}

uint32 cLNDOverlayManager::AddDecal(cIVX9CachedStringTexture* text, cY3DTextureBinding* texture, float x,
                                    float z, float size, float rotation) {
    if ((text == nullptr && texture == nullptr) || !mInitialized || !PositiveFinite(size))
        return kLNDNoOverlay;
    cDecal decal;
    decal.params.centreX = x;
    decal.params.centreZ = z;
    decal.params.size = size;
    decal.params.rotation = rotation;
    if (texture != nullptr) {
        decal.aspect = TextureAspect(texture);
    } else {
        uint32 w = 0, h = 0;
        text->GetTextureSize(w, h);
        decal.aspect = w != 0 && h != 0 ? float(h) / float(w) : 1.0f;
    }
    cOverlay o;
    o.texture = texture;
    o.stringTexture = text;
    if (texture != nullptr)
        texture->AddRef();
    if (text != nullptr)
        text->AddRef();
    o.flags = kFlagEnabled | kFlagDecal | kFlagInSnapshots;
    decal.overlay = AddOverlay(o);
    UpdateDecal(decal, false);
    AddOverlayIndex(decal.overlay);
    return mDecals.AddSlot(decal) | kLNDDecalIdBit;
}

uint32 cLNDOverlayManager::AddRingDecal(uint32 textureId, float x, float z, float size, float rotation) {
    if (!mInitialized || !PositiveFinite(size))
        return kLNDNoOverlay;
    cY3DTextureBinding* binding = nullptr;
    if (Factory() == nullptr || !Factory()->GetBinding(textureId, &binding) || binding == nullptr)
        return kLNDNoOverlay;
    cDecal decal;
    decal.params.centreX = x;
    decal.params.centreZ = z;
    decal.params.size = size;
    decal.params.rotation = rotation;
    decal.aspect = TextureAspect(binding);
    cRingDecal ring;
    for (uint32& index : ring.overlays) {
        cOverlay o;
        o.texture = binding;
        binding->AddRef();
        o.flags = kFlagEnabled | kFlagDecal;
        index = AddOverlay(o);
    }
    binding->Release();
    decal.overlay = mRings.AddSlot(ring) | kLNDDecalIdBit;
    UpdateDecal(decal, false);
    for (uint32 index : ring.overlays)
        AddOverlayIndex(index);
    return mDecals.AddSlot(decal) | kLNDDecalIdBit;
}

void cLNDOverlayManager::UpdateDecal(const cDecal& decal, bool update) {
    const tDecalParams& p = decal.params;
    const float length = p.size * decal.aspect * p.lengthScale;
    float hw = p.size * 0.5f;
    float hl = length * 0.5f;

    cY3DMatrix4 m({p.uScale / p.size, 0, 0, 0}, {0, 0, 0, 0}, {0, p.vScale / length, 1, 0},
                  {(hw - p.centreX) * p.uScale / p.size + p.textureOffset,
                   (hl - p.centreZ) * p.vScale / length + p.textureOffset, 0, 1});
    if (p.rotation != 0.0f) {
        const float a = p.rotation * kTwoPi;
        const float c = std::cos(a), s = std::sin(a);
        const cY3DMatrix4 r({c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0},
                            {(1 - c) * p.centreX + s * p.centreZ, 0, (1 - c) * p.centreZ - s * p.centreX, 1});
        m = r * m;
        if (p.uScale == 1.0f && p.vScale == 1.0f) {
            // An untiled decal's rectangle grows to hold the turned picture; a tiled one keeps its
            // extents and the pattern turns inside them.
            const float ratio = decal.aspect * p.lengthScale;
            const float nhw = hw * (std::fabs(c) + std::fabs(s) * ratio);
            const float nhl = hl * (std::fabs(c) + std::fabs(s) / ratio);
            hw = nhw;
            hl = nhl;
        }
    }
    VX9Rect<float> cells((p.centreX - hw) * mInvCellWidth, (p.centreZ - hl) * mInvCellWidth,
                         (p.centreX + hw) * mInvCellWidth, (p.centreZ + hl) * mInvCellWidth);
    // A place (or turn) that is not a number lies on no cell; one beyond any cell number is held
    // far outside the terrain, where its cell numbers still fit an integer.
    if (std::isnan(cells.left) || std::isnan(cells.top) || std::isnan(cells.right) ||
        std::isnan(cells.bottom))
        cells = VX9Rect<float>(-2.0f, -2.0f, -1.0f, -1.0f);
    for (float* v : {&cells.left, &cells.top, &cells.right, &cells.bottom})
        *v = std::clamp(*v, -kFarCells, kFarCells);
    const bool tiled = p.uScale != 1.0f || p.vScale != 1.0f;
    auto setMatrix = [&](uint32 index) {
        if (!mOverlays.IsInUse(index))
            return;
        cOverlay& o = mOverlays[index];
        o.textureMatrix = m;
        if (tiled)
            o.flags |= kFlagTiled;
        else
            o.flags &= ~uint32(kFlagTiled);
    };
    if (decal.overlay & kLNDDecalIdBit) {
        const uint32 r = decal.overlay & ~kLNDDecalIdBit;
        if (!mRings.IsInUse(r))
            return;
        const cRingDecal ring = mRings[r];
        for (uint32 index : ring.overlays)
            setMatrix(index);
        UpdateRingDecalOverlays(ring, cells, update);
        return;
    }
    setMatrix(decal.overlay);
    const cJNRect rect(int32(std::floor(cells.left)), int32(std::floor(cells.top)),
                       int32(std::ceil(cells.right)), int32(std::ceil(cells.bottom)));
    PlaceOverlay(decal.overlay, rect, update);
}

void cLNDOverlayManager::UpdateRingDecalOverlays(const cRingDecal& ring, const VX9Rect<float>& r,
                                                 bool update) {
    const float cx = (r.left + r.right) / 2, cz = (r.top + r.bottom) / 2;
    const float ro = (r.right - r.left) / 2;
    const float ri = ro * (1 - kRingWidth);
    const float h = r.bottom - r.top;
    const int32 L = int32(std::floor(r.left)), T = int32(std::floor(r.top));
    const int32 R = int32(std::ceil(r.right)), B = int32(std::ceil(r.bottom));
    const int32 i0 = int32(std::ceil(kRingInset0 * 0.5f * h));
    const int32 i1 = int32(std::ceil(kRingInset1 * 0.5f * h));
    const int32 zA = T + i0, zB = T + i1, zC = B - i1, zD = B - i0;
    auto wo = [&](int32 zk) { return HalfChord(ro, cz - float(zk)); };
    auto wi = [&](int32 zk) { return HalfChord(ri, cz - float(zk)); };
    auto fl = [](float v) { return int32(std::floor(v)); };
    auto ce = [](float v) { return int32(std::ceil(v)); };
    int32 ml = std::max(ce(cx - wi(zB)), ce(cx - wi(zC)));
    const int32 mr = std::min(fl(cx + wi(zB)), fl(cx + wi(zC)));
    if (mr < ml)
        ml = mr;
    const cJNRect rects[8] = {
        {fl(cx - wo(zA)), T, ce(cx + wo(zA)), zA},
        {fl(cx - wo(zD)), zD, ce(cx + wo(zD)), B},
        {L, zB, ml, zC},
        {mr, zB, R, zC},
        {fl(cx - wo(zB)), zA, ce(cx - wi(zA)), zB},
        {fl(cx - wo(zC)), zC, ce(cx - wi(zD)), zD},
        {fl(cx + wi(zA)), zA, ce(cx + wo(zB)), zB},
        {fl(cx + wi(zD)), zC, ce(cx + wo(zC)), zD},
    };
    for (int i = 0; i < 8; ++i)
        PlaceOverlay(ring.overlays[i], rects[i], update);
}

uint32 cLNDOverlayManager::AddHeightMap(uint32 textureId) {
    const float k = mCellsX > 0 ? 2.0f / float(mCellsX) : 0.0f;
    const cY3DMatrix4 m({0, 0, 0, 0}, {0, k, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    return AddOverlay(textureId, cJNRect(0, 0, mCellsX, mCellsZ), m, std::bitset<8>(kFlagTiled | kFlagDecal));
}

void cLNDOverlayManager::SetHeightMapParams(uint32 id, float interval, float base) {
    if (!PositiveFinite(interval))
        return;
    uint32 index = Resolve(id);
    if (index == kLNDNoOverlay || (index & kLNDDecalIdBit))
        return;
    const float k = 1.0f / interval;
    cOverlay& o = mOverlays[index];
    o.textureMatrix = cY3DMatrix4({k, 0, 0, 0}, {0, -k, 0, 0}, {k, 0, 1, 0}, {0, base * k + 1, 0, 1});
    o.flags |= kFlagHeightMap;
    Redisplay(index);
}

void cLNDOverlayManager::MoveDecal(uint32 id, float x, float z) {
    if (id == kLNDNoOverlay || !(id & kLNDDecalIdBit) || !mDecals.IsInUse(id & ~kLNDDecalIdBit))
        return;
    cDecal& d = mDecals[id & ~kLNDDecalIdBit];
    if (std::fabs(x - d.params.centreX) < kMoveEpsilon && std::fabs(z - d.params.centreZ) < kMoveEpsilon)
        return;
    d.params.centreX = x;
    d.params.centreZ = z;
    UpdateDecal(d, !mDynamic);
}

bool cLNDOverlayManager::UpdateDecalParams(uint32 id, const tDecalParams& params) {
    if (id == kLNDNoOverlay || !(id & kLNDDecalIdBit) || !mDecals.IsInUse(id & ~kLNDDecalIdBit))
        return false;
    cDecal& d = mDecals[id & ~kLNDDecalIdBit];
    if (!PositiveFinite(params.size) || !PositiveFinite(params.size * d.aspect * params.lengthScale))
        return false;
    d.params = params;
    UpdateDecal(d, !mDynamic);
    return true;
}

bool cLNDOverlayManager::DecalParams(uint32 id, tDecalParams* out) const {
    if (out == nullptr || id == kLNDNoOverlay || !(id & kLNDDecalIdBit) ||
        !mDecals.IsInUse(id & ~kLNDDecalIdBit))
        return false;
    *out = mDecals[id & ~kLNDDecalIdBit].params;
    return true;
}

bool cLNDOverlayManager::DecalInfo(uint32 id, cDecalInfo* out) const {
    tDecalParams p;
    if (out == nullptr || !DecalParams(id, &p))
        return false;
    out->centre[0] = p.centreX;
    out->centre[1] = p.centreZ;
    out->size = p.size;
    out->rotation = p.rotation;
    return true;
}

bool cLNDOverlayManager::UpdateDecalInfo(uint32 id, const cDecalInfo& info) {
    tDecalParams p;
    if (!DecalParams(id, &p))
        return false;
    p.centreX = info.centre[0];
    p.centreZ = info.centre[1];
    p.size = info.size;
    p.rotation = info.rotation;
    return UpdateDecalParams(id, p);
}

void cLNDOverlayManager::DrawDecals(const cY3DMatrix4& view, VX9DrawContext* context,
                                    const std::vector<uint32>& list) {
    if (list.empty())
        return;
    context->SetDepthOffset(2);
    uint32 required = kFlagEnabled | kFlagDecal;
    if (RenderBool(kRPRenderSnapshot, false))
        required |= kFlagInSnapshots;
    mDecalsDrawn = 0;
    for (uint32 index : list) {
        if (!mOverlays.IsInUse(index))
            continue;
        const cOverlay& o = mOverlays[index];
        if ((o.flags & required) != required)
            continue;
        context->SetTransparency(o.alpha);
        if (o.flags & kFlagSelfLit) {
            context->SetSelfLitShade(o.colour);
            context->driver->EnableVertexColors(false, false);
        } else {
            context->SetShade(o.colour);
            context->driver->EnableVertexColors(true, false);
        }
        context->SetRenderState(mDrawStates[std::min<uint32>(o.drawMode, kDrawModeCount - 1)]);
        context->SetTexture(TextureOf(o), 0);
        context->SetTexFiltering(1, 7, 0);
        if (o.flags & kFlagHeightMap)
            context->SetTexWrapModes(kGDTexRepeat, kGDTexClamp, 0);
        else if (o.flags & kFlagTiled)
            context->SetTexWrapModes(kGDTexRepeat, kGDTexRepeat, 0);
        else
            context->SetTexWrapModes(kGDTexClamp, kGDTexClamp, 0);
        context->SetTexTransform4(view * o.textureMatrix, 0);
        DrawRect(context, o.rect);
        ++mDecalsDrawn;
    }
    context->ResetTransparency();
    context->ResetShade();
    context->driver->EnableVertexColors(true, true);
}
