// The per-vertex brush functions. Each takes the vertex and the brush context (t: the texel under the
// vertex, r: the component's reference value, s: the context strength) and answers whether the vertex
// changed. Decals and effects count per vertex within one scrub and stop at the component's maximum.
#include <algorithm>
#include <cmath>

#include "city/city/vx9_city_interface.h"
#include "effects/interfaces/vx9_effects_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "sim/services/vx9_aura_simulator_interface.h"
#include "sim/services/vx9_flora_simulator_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_seams.h"
#include "terrain/lnd_terrain_tuning.h"

namespace {

constexpr uint32 kFloraSplashSound = 0xAA62C9D5;

// A brush's target altitude within the heights raising and lowering keep to: a brush that sets a
// vertex to its target ends where it would have stepped to.
float WithinTerrainHeights(float altitude) {
    const tLNDTerrainTuning& t = LNDTuning();
    return std::min(std::max(altitude, t.minTerrainHeight), t.maxTerrainHeight);
}

} // namespace

bool cLNDTerrain::BrushFnRaiseLower(int32 v, const tBrushContext& c) {
    const int32 t = c.texel, r = c.component->referenceValue;
    if (t == r)
        return false;
    if (t > r)
        RaiseVertex(v, c.strength * float(t - r));
    else
        LowerVertex(v, c.strength * float(r - t));
    return true;
}

bool cLNDTerrain::BrushFnSmoothen(int32 v, const tBrushContext& c) {
    if (c.texel == 0)
        return false;
    const tLNDTerrainTuning& t = LNDTuning();
    int32 x = 0, z = 0;
    GetVertex(v, x, z);
    const uint8 mask = GetNeighbors(x, z);
    bool moved = false;
    for (int32 d = 0; d < 8; ++d) {
        if (!(mask & (1u << d)))
            continue;
        const int32 n = v + mNeighborOffsets[d];
        const float threshold = (d & 1) ? t.diagonalHtDiffThreshold : t.crossHtDiffThreshold;
        const float excess = mVertices[v].altitude - mVertices[n].altitude - threshold;
        if (excess > 0.0f) {
            const float amount = excess * float(c.texel) * c.strength / 256.0f;
            LowerVertex(v, amount);
            RaiseVertex(n, amount);
            moved = true;
        }
    }
    return moved;
}

bool cLNDTerrain::BrushFnLevel(int32 v, const tBrushContext& c) {
    if (c.texel == 0)
        return false;
    const float target = WithinTerrainHeights(c.targetAltitude);
    const float d = mVertices[v].altitude - target;
    const float step = c.strength * float(c.texel) / 256.0f;
    if (d == 0.0f)
        return false;
    if (std::fabs(d) <= step)
        SetAltitude(v, target);
    else if (d > 0.0f)
        LowerVertex(v, step);
    else
        RaiseVertex(v, step);
    return true;
}

bool cLNDTerrain::BrushFnLakeBed(int32 v, const tBrushContext& c) {
    const float delta = float(int32(c.texel) - int32(c.component->referenceValue)) * c.component->strengths[c.zoom];
    if (delta == 0.0f)
        return false;
    const float target = WithinTerrainHeights(c.targetAltitude + delta);
    const float step = std::fabs(delta * 0.0625f);
    const float d = target - mVertices[v].altitude;
    if (d > 0.0f && Depth(v) <= 0.0f) {
        if (d < step)
            SetAltitude(v, target);
        else
            RaiseVertex(v, step);
        return true;
    }
    if (d < 0.0f) {
        if (-d < step)
            SetAltitude(v, target);
        else
            LowerVertex(v, step);
        return true;
    }
    return false;
}

bool cLNDTerrain::BrushFnVolcanoAsh(int32 v, const tBrushContext& c) {
    if (c.texel == 0)
        return false;
    mVertices[v].flags |= kVertexFlagVolcanicAsh;
    return true;
}

bool cLNDTerrain::CountDecalAtVertex(int32 v, const tBrushContext& c) {
    uint32& count = mDecalCounts[static_cast<uint32>(v)];
    // At most the component's maximum per vertex within one scrub.
    if (count >= c.component->maxPerVertex)
        return false;
    ++count;
    return true;
}

void cLNDTerrain::RandomPointInCell(int32 v, float& x, float& z) {
    int32 column = 0, row = 0;
    GetVertex(v, column, row);
    cJNRandom& random = LNDTerrainRandom();
    x = static_cast<float>(random.RandomDoubleRangeUniform(16.0 * column, std::min(16.0 * column + 16.0, double(mWidth))));
    z = static_cast<float>(random.RandomDoubleRangeUniform(16.0 * row, std::min(16.0 * row + 16.0, double(mDepth))));
}

bool cLNDTerrain::BrushFnPaint(int32 v, const tBrushContext& c) {
    cILNDTerrainView* view = GetView();
    cILNDOverlayManager* overlays = view ? view->GetOverlayManager(cILNDTerrainView::kStaticOverlay) : nullptr;
    if (!overlays || !c.component || c.texel == 0)
        return false;
    int32 column = 0, row = 0;
    GetVertex(v, column, row);
    if (column >= mCellCountX || row >= mCellCountZ || !CountDecalAtVertex(v, c))
        return false;
    float centre[2];
    RandomPointInCell(v, centre[0], centre[1]);
    const float rotation = c.component->maxRotation > 0.0f
                               ? static_cast<float>(LNDTerrainRandom().RandomDoubleRangeUniform(0.0, c.component->maxRotation))
                               : 0.0f;
    overlays->AddDecal(cKWPersistResourceKey(kLNDTextureType, kLNDTextureGroup, c.component->decalTexture), centre,
                       c.strength, rotation);
    return false;
}

bool cLNDTerrain::BrushFnPlaceEffect(int32 v, const tBrushContext& c) {
    if (!c.component || c.texel == c.component->referenceValue)
        return false;
    cIVX9EffectsManager* effects = QP::spEffectsManager;
    if (!effects || mDecalCounts[static_cast<uint32>(v)] >= c.component->maxPerVertex)
        return false;
    cJNAutoRefCount<cIVX9VisualEffect> effect;
    if (!effects->CreateVisualEffect(c.component->effectId[0], c.component->effectId[1], effect.AsPPTypeParam()) ||
        !effect)
        return false;
    ++mDecalCounts[static_cast<uint32>(v)];
    VX9EffectTransform transform;
    float x = 0.0f, z = 0.0f;
    RandomPointInCell(v, x, z);
    transform.translation[0] = x;
    transform.translation[1] = std::max(GetAltitude(x, z), mSeaLevel);
    transform.translation[2] = z;
    effect->SetEffectTransform(transform);
    effect->Start(0);
    return false;
}

void cLNDTerrain::InitFloraBrushInfo() {
    if (mFloraListBuilt)
        return;
    mFloraListBuilt = true;
    const cIVX9FloraSimulator* flora = QP::spFloraSim;
    if (!flora)
        return;
    uint32 count = 0;
    flora->GetAllFloraTypes(nullptr, count);
    std::vector<uint32> types(std::min<uint32>(count, 65536));
    count = static_cast<uint32>(types.size());
    flora->GetAllFloraTypes(types.data(), count);
    types.resize(std::min<size_t>(count, types.size()));
    for (uint32 type : types) {
        const uint8 flags = flora->GetFloraBrushFlags(type);
        if ((flags & 0x40) && !(flags & 0x80))
            mFloraTypes.push_back(type);
    }
}

bool cLNDTerrain::BrushFnFlora(int32 v, const tBrushContext& c) {
    if (c.texel < 10 || LNDTerrainRandom().RandomUint32Uniform(100) > 30)
        return false;
    if (IsWaterVertex(v)) {
        if (cILNDSoundEvents* sound = LNDGetSoundEvents())
            sound->PostEvent(1, kFloraSplashSound, 0, 0, 0);
        return false;
    }
    int32 column = 0, row = 0;
    GetVertex(v, column, row);
    cIVX9FloraSimulator* flora = QP::spFloraSim;
    if (!flora || column >= mCellCountX || row >= mCellCountZ)
        return false;
    float x = 0.0f, z = 0.0f;
    RandomPointInCell(v, x, z);
    const float position[3] = {x, GetAltitude(x, z), z};
    flora->AddNewFloraOccupant(0, position, false);
    if (QP::spCity && QP::spCity->GetEstablished())
        if (cIVX9AuraSimulator* aura = QP::spAuraSim)
            aura->AddTransientEffect(x, z, 1);
    return false;
}
