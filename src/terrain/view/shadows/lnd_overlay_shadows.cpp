// Shadows on the ground: overlays with the shadow flag, drawn by a shadow pass after the decals. A
// shadow decal lays a shadow picture flat around a centre; a projected shadow casts a model's own
// shadow texture along the light. Every shadow also carries a mask matrix placing the soft-edged mask
// texture over its texture square (the used square maps onto the middle half of the mask). The fine
// pass draws the shadow's picture times the mask, faded by the strength of the light at its place;
// the rough pass draws only the mask, in the shadow colour.
//
// Degenerate input (a texture square of no width, a lighting manager that refuses) adds nothing.
// The rough pass skips itself when the mask texture is missing, since it would draw nothing else.
#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/math/y3d_bounding_box.h"
#include "model3d/math/y3d_transform.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/context/vx9_draw_context.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "terrain/view/overlays/lnd_overlay_manager.h"

namespace {

constexpr float kShadowRectInset = 0.07f;
constexpr float kShadowHeightStep = 0.0625f;
constexpr float kShadowFarCells = 1.0e8f;
constexpr float kShadowStrengthFloor = 0.05f;
constexpr int32 kShadowDepthOffset = 3;
// Fine-pass debug mode that shows the mask alone.
constexpr int32 kShadowDebugMaskOnly = 4;
constexpr bool kModulateShadowStrength = true;

// Maps texture coordinates (u, v) of the shadow's texture onto (0.5 u + 0.25, 0.5 v + 0.25).
const cY3DMatrix4 kMaskOfUnitSquare({0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0.25f, 0.25f, 0, 1});

} // namespace

uint32 cLNDOverlayManager::AddShadowDecal(uint32 textureId, float x, float z, float size, float rotation,
                                          bool flip) {
    cY3DTextureBinding* binding = nullptr;
    if (mShadowQuality == 0 || Factory() == nullptr || !Factory()->GetBinding(textureId, &binding) ||
        binding == nullptr)
        return kLNDNoOverlay;
    return AddShadowDecal(binding, x, z, size, rotation, flip);
}

uint32 cLNDOverlayManager::AddShadowDecal(const cKWPersistResourceKey& key, float x, float z, float size,
                                          float rotation, bool flip) {
    cY3DTextureBinding* binding = nullptr;
    if (mShadowQuality == 0 || Factory() == nullptr || !Factory()->GetBinding(key, &binding) ||
        binding == nullptr)
        return kLNDNoOverlay;
    return AddShadowDecal(binding, x, z, size, rotation, flip);
}

uint32 cLNDOverlayManager::AddShadowDecal(cY3DTextureBinding* binding, float x, float z, float size,
                                          float rotation, bool flip) {
    if (!mInitialized || !std::isfinite(size) || size <= 0.0f) {
        binding->Release();
        return kLNDNoOverlay;
    }
    cDecal decal;
    decal.params.centreX = x;
    decal.params.centreZ = z;
    decal.params.size = size;
    decal.params.rotation = rotation;
    decal.aspect = TextureAspect(binding);
    cOverlay o;
    o.texture = binding; // the reference taken by GetBinding passes to the record
    o.flags = kFlagEnabled | kFlagShadow;
    const uint32 index = AddOverlay(o);
    decal.overlay = index;
    UpdateDecal(decal, false);
    cOverlay& placed = mOverlays[index];
    if (flip)
        for (int r = 0; r < 4; ++r)
            placed.textureMatrix[r][1] = placed.textureMatrix[r][3] - placed.textureMatrix[r][1];
    placed.maskMatrix = placed.textureMatrix * kMaskOfUnitSquare;
    AddOverlayIndex(index);
    return mDecals.AddSlot(decal) | kLNDDecalIdBit;
}

uint32 cLNDOverlayManager::AddShadow(cY3DTextureBinding* texture, int32 count, const cY3DVector3* points,
                                     const cY3DVector2* uvs, const cY3DBoundingBox& box,
                                     const cY3DTransform& transform) {
    if (mShadowQuality == 0 || texture == nullptr || count <= 0 || points == nullptr || uvs == nullptr)
        return kLNDNoOverlay;
    cIVX9LightingManager* lighting = Lighting();
    if (lighting == nullptr)
        return kLNDNoOverlay;
    float minU = uvs[0].x, maxU = uvs[0].x, minV = uvs[0].y, maxV = uvs[0].y;
    for (int32 i = 1; i < count; ++i) {
        minU = std::min(minU, uvs[i].x);
        maxU = std::max(maxU, uvs[i].x);
        minV = std::min(minV, uvs[i].y);
        maxV = std::max(maxV, uvs[i].y);
    }
    const float du = maxU - minU, dv = maxV - minV;
    if (!(du > 0.0f) || !(dv > 0.0f))
        return kLNDNoOverlay; // no texture square to fit the mask to
    cY3DMatrix4 projection;
    if (!lighting->CalcShadowProjection(count, points, uvs, transform, &projection))
        return kLNDNoOverlay;
    cJNRect rect;
    if (mShadowQuality < 5) {
        rect = CalcShadowTerrainRect(lighting->GetShadowDirection(), box);
    } else if (!lighting->CalcShadowTerrainRect(count, points, box, &rect)) {
        return kLNDNoOverlay;
    }
    const uint32 index = AddOverlay(texture, rect, projection, std::bitset<8>(kFlagShadow));
    if (index == kLNDNoOverlay)
        return kLNDNoOverlay;
    const cY3DMatrix4 q({1.0f / (2 * du), 0, 0, 0}, {0, 1.0f / (2 * dv), 0, 0}, {0, 0, 1, 0},
                        {0.25f - minU / (2 * du), 0.25f - minV / (2 * dv), 0, 1});
    mOverlays[index].maskMatrix = projection * q;
    return index;
}

cJNRect cLNDOverlayManager::CalcShadowTerrainRect(const cY3DVector3& direction,
                                                  const cY3DBoundingBox& box) const {
    const float cells[5] = {std::floor((box.min.x + kShadowRectInset) * mInvCellWidth),
                            std::ceil((box.max.x - kShadowRectInset) * mInvCellWidth),
                            std::floor((box.min.z + kShadowRectInset) * mInvCellWidth),
                            std::ceil((box.max.z - kShadowRectInset) * mInvCellWidth),
                            std::ceil((box.max.y - box.min.y) * kShadowHeightStep)};
    // A box that is not made of numbers (a broken model) shades nothing; one beyond any cell number
    // is held far outside the terrain, where its cell numbers still fit an integer.
    int32 c[5];
    for (int i = 0; i < 5; ++i) {
        if (std::isnan(cells[i]))
            return cJNRect(0, 0, 0, 0);
        c[i] = int32(std::clamp(cells[i], -kShadowFarCells, kShadowFarCells));
    }
    int32 left = c[0], right = c[1], top = c[2], bottom = c[3];
    const int32 reach = c[4];
    if (direction.x > 0)
        right += reach;
    else
        left -= reach;
    if (direction.z > 0)
        bottom += reach;
    else
        top -= reach;
    return ClipToTerrain(cJNRect(left, top, right, bottom));
}

void cLNDOverlayManager::DrawShadows(const cY3DMatrix4& view, VX9DrawContext* context,
                                     const std::vector<uint32>& list) {
    cIVX9LightingManager* lighting = Lighting();
    if (list.empty() || lighting == nullptr)
        return;
    context->SetRenderState(mDrawStates[kShadow]);
    float strength = 0.0f, threshold = 0.0f;
    cY3DVector3 colour;
    lighting->GetShadowParams(&strength, &threshold, &colour);
    context->SetTexColor(cY3DVector4(colour.x, colour.y, colour.z, strength), 0);
    if (threshold > 0.0f) {
        context->EnableAlphaTestFlag(true);
        context->SetAlphaFunc(kGDTestGreaterEqual, threshold * strength);
    } else {
        context->EnableAlphaTestFlag(false);
    }
    const bool twoStages = mShadowDebug != kShadowDebugMaskOnly;
    context->SetTexFiltering(1, 1, 0);
    context->SetTexCombiner(mCombiners[0], 0);
    if (mShadowMask != nullptr) {
        const int32 m = twoStages ? 1 : 0;
        context->EnableTextureStateFlag(true, m);
        context->SetTexture(Factory() != nullptr ? Factory()->GetBindingSortValue(mShadowMask) : 0, m);
        context->SetTexFiltering(0, 0, m);
        context->SetTexWrapModes(kGDTexClamp, kGDTexClamp, m);
        if (twoStages)
            context->SetTexCombiner(mCombiners[1], 1);
        else
            context->SetTexCombiner(mCombiners[2], 0);
    }
    context->SetDepthOffset(kShadowDepthOffset);
    mShadowsDrawn = 0;
    for (uint32 index : list) {
        if (!mOverlays.IsInUse(index))
            continue;
        const cOverlay& o = mOverlays[index];
        if ((o.flags & (kFlagEnabled | kFlagShadow)) != (kFlagEnabled | kFlagShadow))
            continue;
        if (twoStages) {
            context->SetTexture(TextureOf(o), 0);
            if (o.flags & kFlagTiled)
                context->SetTexWrapModes(kGDTexRepeat, kGDTexRepeat, 0);
            else
                context->SetTexWrapModes(kGDTexClamp, kGDTexClamp, 0);
            context->SetTexTransform4(view * o.textureMatrix, 0);
            context->SetTexTransform4(view * o.maskMatrix, 1);
            if (kModulateShadowStrength) {
                float s = strength;
                if (!mWater) {
                    const cY3DVector2 centre(float(o.rect.left + o.rect.right) * mCellWidth * 0.5f,
                                             float(o.rect.top + o.rect.bottom) * mCellWidth * 0.5f);
                    s *= lighting->GetShadowStrengthFromLocation(centre);
                }
                if (s < kShadowStrengthFloor)
                    continue;
                if (threshold > 0.0f)
                    context->SetAlphaFunc(kGDTestGreaterEqual, threshold * s);
                context->SetTexColor(cY3DVector4(colour.x, colour.y, colour.z, s), 0);
            }
        } else {
            context->SetTexTransform4(view * o.maskMatrix, 0);
        }
        const LNDRect r(o.rect.left, o.rect.top, o.rect.right, o.rect.bottom);
        const int64 vertices = int64(r.x1 - r.x0 + 1) * int64(r.z1 - r.z0 + 1);
        if (mWater && mTerrain != nullptr && int64(mTerrain->NumberOfWaterVertices(r)) < vertices)
            DrawMixedWaterAndLandRect(context, o.rect);
        else
            DrawRect(context, o.rect);
        ++mShadowsDrawn;
    }
    // Both stages' transforms were set here: neither is left for what draws next.
    context->ClearTexTransform(1);
    context->ClearTexTransform(0);
    context->EnableTextureStateFlag(false, 1);
}

void cLNDOverlayManager::DrawShadowsRough(const cY3DMatrix4& view, VX9DrawContext* context,
                                          const std::vector<uint32>& list) {
    cIVX9LightingManager* lighting = Lighting();
    if (list.empty() || lighting == nullptr || mShadowMask == nullptr)
        return;
    context->SetRenderState(mDrawStates[kShadow]);
    const bool wasOn = context->driver->IsEnabled(kGDStateAlwaysOn);
    context->driver->Enable(kGDStateAlwaysOn);
    float strength = 0.0f, threshold = 0.0f;
    cY3DVector3 colour;
    lighting->GetShadowParams(&strength, &threshold, &colour);
    context->SetTexColor(cY3DVector4(colour.x, colour.y, colour.z, strength), 0);
    if (threshold > 0.0f) {
        context->EnableAlphaTestFlag(true);
        context->SetAlphaFunc(kGDTestGreaterEqual, threshold * strength);
    } else {
        context->EnableAlphaTestFlag(false);
    }
    context->SetTexture(Factory() != nullptr ? Factory()->GetBindingSortValue(mShadowMask) : 0, 0);
    context->SetTexFiltering(1, 1, 0);
    context->SetTexWrapModes(kGDTexClamp, kGDTexClamp, 0);
    context->SetTexCombiner(mCombiners[0], 0);
    context->SetDepthOffset(kShadowDepthOffset);
    mShadowsDrawn = 0;
    for (uint32 index : list) {
        if (!mOverlays.IsInUse(index))
            continue;
        const cOverlay& o = mOverlays[index];
        if ((o.flags & (kFlagEnabled | kFlagShadow)) != (kFlagEnabled | kFlagShadow))
            continue;
        context->SetTexTransform4(view * o.maskMatrix, 0);
        DrawRect(context, o.rect);
        ++mShadowsDrawn;
    }
    if (!wasOn)
        context->driver->Disable(kGDStateAlwaysOn);
}
