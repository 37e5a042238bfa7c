// One application of a brush at a point: for each component, the vertices under its rotated square
// footprint, each with the texel of the component's falloff texture under it, handed to the
// component's brush function; then the changed rectangle redrawn. And the scrub bracket (mouse down
// to mouse up) with its sounds, and the queries of the tools.
//
// Brush rotations and scatter draw from the terrain's generator (its seed seam): the same seed and
// the same strokes give the same terrain. A falloff texture that cannot be loaded leaves its
// component and the ones after it out of that application, which fails; the rest of the game goes
// on.
#include <cmath>
#include <cstdio>
#include <string>

#include "os/alerts.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_seams.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/water/lnd_surface_water.h"

namespace {

constexpr float kBrushTwoPi = 6.2831855f;
constexpr uint32 kSoundStart = 0xEA451903;
constexpr uint32 kSoundStop = 0x6A451908;
// The water erosion brush runs once per whole unit of strength, at most this often and at most this
// many flow steps in all.
constexpr int32 kMaxErosionRepeats = 64;
constexpr int32 kMaxErosionFlowSteps = 10000;

bool LoadFalloff(tLNDBrushComponent& c) {
    if (c.texture || c.textureFailed)
        return c.texture != nullptr;
    cILNDFalloffTextures* textures = LNDGetFalloffTextures();
    auto texture = std::make_shared<tLNDFalloffTexture>();
    if (textures && textures->Load(c.textureInstance, *texture) && texture->width > 0 && texture->height > 0 &&
        texture->texels.size() == size_t(texture->width) * texture->height) {
        c.texture = std::move(texture);
        return true;
    }
    // Said once: the brush is left without effect, and nothing on screen tells why.
    MacDebug::MessageToConsole("cLNDTerrain: the brush falloff texture 0x%08X cannot be loaded as one byte per "
                               "texel; the brush's components from this one on do nothing",
                               c.textureInstance);
    c.textureFailed = true;
    return false;
}

std::string FormatHex(uint32 value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// A step of more than a turn (or a negative one) leaves the angle outside one turn after the single
// wrap above; held long enough it would grow past every number and leave the footprint without a
// direction. Brought back within [0, 2 pi): the same direction.
float WithinOneTurn(float angle) {
    if (angle >= 0.0f && angle < kBrushTwoPi)
        return angle;
    angle = std::fmod(angle, kBrushTwoPi);
    if (angle < 0.0f)
        angle += kBrushTwoPi;
    return angle < kBrushTwoPi ? angle : 0.0f;
}

} // namespace

bool cLNDTerrain::GetBrushExemplarID(eLNDBrushType type, uint32& id) const {
    id = LNDBrushExemplarID(type);
    return id != 0;
}

float cLNDTerrain::BrushRadius(uint32 brushId) const {
    const auto& map = LNDBrushDescriptions();
    const auto found = map.find(brushId);
    return found == map.end() ? 32.0f : found->second.footprintSize[mZoom];
}

uint64 cLNDTerrain::GetCostPerBrushApplication(uint32 brushId) const {
    const auto& map = LNDBrushDescriptions();
    const auto found = map.find(brushId);
    if (found == map.end())
        return 32;
    // Truncated to whole units; a cost past what the count holds is the most it holds (a brush
    // priced out of reach stays out of reach), not nothing.
    const float cost = found->second.costs[mZoom];
    if (!(cost > 0.0f))
        return 0;
    return cost < 18446744073709551616.0f ? static_cast<uint64>(cost) : UINT64_MAX;
}

bool cLNDTerrain::GetUIElementsForBrush(uint32 brushId, tLNDBrushUIElements& out) const {
    const auto& map = LNDBrushDescriptions();
    const auto found = map.find(brushId);
    if (found == map.end())
        return false;
    for (int i = 0; i < 4; ++i) {
        out.elements[i][0] = found->second.uiElements[i][0];
        out.elements[i][1] = found->second.uiElements[i][1];
    }
    out.ids[0] = found->second.uiIds[0];
    out.ids[1] = found->second.uiIds[1];
    return true;
}

void cLNDTerrain::BeginBrushScrub(uint32 brushId, uint32) {
    mDecalCounts.clear();
    const auto& map = LNDBrushDescriptions();
    const auto found = map.find(brushId);
    if (found != map.end() && LNDGetSoundEvents() && found->second.scrubSound)
        LNDGetSoundEvents()->PostEvent(kSoundStart, found->second.scrubSound, brushId, 0, 0);
    BeginLongTerrainOperation();
}

void cLNDTerrain::EndBrushScrub(uint32 brushId, uint32 extra) {
    mDecalCounts.clear();
    const auto& map = LNDBrushDescriptions();
    const auto found = map.find(brushId);
    if (found != map.end() && LNDGetSoundEvents()) {
        if (found->second.scrubSound)
            LNDGetSoundEvents()->PostEvent(kSoundStop, brushId, 0, 0, 0);
        if (found->second.endSound)
            LNDGetSoundEvents()->PostEvent(kSoundStart, found->second.endSound, brushId + 1, 0, 0);
    }
    if (mSurfaceWater)
        mSurfaceWater->EndBrushScrub(brushId, extra);
    EndLongTerrainOperation();
}

bool cLNDTerrain::ApplyBrush(uint32 brushId, tLNDBrushParameters& parameters) {
    std::string reason;
    return ApplyBrushOrSayWhy(brushId, parameters, reason);
}

// A brush cell off the grid applies nothing and is no failure (a stroke may leave the map); a falloff
// texture that cannot be loaded is: the brush did not do what it was asked to.
bool cLNDTerrain::ApplyBrushOrSayWhy(uint32 brushId, tLNDBrushParameters& parameters, std::string& reason) {
    reason.clear();
    auto& map = LNDBrushDescriptions();
    const auto found = map.find(brushId);
    if (found == map.end()) {
        reason = "no brush 0x" + FormatHex(brushId);
        return false;
    }
    parameters.changed = LNDRect::Empty();
    uint32 missingFalloff = 0;
    ApplyBrushComponents(found->second, parameters, missingFalloff);
    if (parameters.redisplay && !parameters.changed.IsEmpty())
        RedisplayTerrain(true, true, parameters.changed, parameters.redisplayFlags);
    if (missingFalloff != 0) {
        reason = "the falloff texture 0x" + FormatHex(missingFalloff) + " of brush 0x" + FormatHex(brushId) +
                 " cannot be loaded";
        return false;
    }
    return true;
}

bool cLNDTerrain::ApplyBrushComponents(tLNDBrushDescription& d, tLNDBrushParameters& p, uint32& missingFalloff) {
    missingFalloff = 0;
    if (mVertices.empty() || !std::isfinite(p.currentX) || !std::isfinite(p.currentZ) ||
        !std::isfinite(p.previousX) || !std::isfinite(p.previousZ) || !std::isfinite(p.strength) ||
        !std::isfinite(p.size))
        return false;
    const float fx = std::trunc(p.currentX * 0.0625f), fz = std::trunc(p.currentZ * 0.0625f);
    if (!(fx >= 0.0f && fx < float(mVertexCountX) && fz >= 0.0f && fz < float(mVertexCountZ)))
        return false;
    const int32 bx = static_cast<int32>(fx), bz = static_cast<int32>(fz);
    const int32 zoom = p.zoom < 0 ? static_cast<int32>(mZoom) : std::min(p.zoom, int32(kLNDZoomCount) - 1);
    cJNRandom& random = LNDTerrainRandom();
    if (d.rotates) {
        if (random.RandomUint32Uniform(5) != 0) {
            d.rotationAngle += d.rotationStep;
            if (d.rotationAngle >= kBrushTwoPi)
                d.rotationAngle -= kBrushTwoPi;
        } else {
            d.rotationAngle -= d.rotationStep;
            if (d.rotationAngle < 0.0f)
                d.rotationAngle += kBrushTwoPi;
        }
        d.rotationAngle = WithinOneTurn(d.rotationAngle);
    } else {
        d.rotationAngle = 0.0f;
    }
    if (p.currentX != p.previousX || p.currentZ != p.previousZ)
        d.dragAngle = std::atan2(p.currentZ - p.previousZ, p.currentX - p.previousX) + 1.5707963f;

    for (tLNDBrushComponent& c : d.components) {
        if (c.textureInstance != 0 && !LoadFalloff(c)) {
            missingFalloff = c.textureInstance;
            return false;
        }
        tBrushContext context;
        context.currentX = p.currentX;
        context.currentZ = p.currentZ;
        context.previousX = p.previousX;
        context.previousZ = p.previousZ;
        context.zoom = zoom;
        context.strength = p.strength * c.strengths[zoom];
        context.size = p.size * c.sizes[zoom];
        context.targetAltitude = p.targetAltitude;
        context.component = &c;
        context.parameters = &p;
        context.description = &d;
        context.brushCellX = bx;
        context.brushCellZ = bz;
        context.angle = c.useDragDirection ? d.dragAngle : d.rotationAngle;
        // A footprint must have a size: none, or one past every number (a huge size times a huge
        // multiplier), leaves the component out.
        if (!(context.size > 0.0f) || !std::isfinite(context.size) || !std::isfinite(context.strength))
            continue;
        // Smoothing and levelling have no direction of their own: a strength below zero (the sign
        // that turns raising into lowering) works by its size, or smoothing would roughen the
        // ground and levelling drive it away from its target until the height limits.
        if (c.functionType == kBrushFnFlora)
            InitFloraBrushInfo();
        else if (c.functionType == kBrushFnSmoothen)
            context.strength = std::min(std::fabs(context.strength), 1.0f);
        else if (c.functionType == kBrushFnLevel)
            context.strength = std::fabs(context.strength);

        LNDRect rect{bx, bz, bx, bz};
        tBrushFn fn = nullptr;
        switch (c.functionType) {
        case kBrushFnRaiseLower: fn = &cLNDTerrain::BrushFnRaiseLower; break;
        case kBrushFnSmoothen: fn = &cLNDTerrain::BrushFnSmoothen; break;
        case kBrushFnPaint: fn = &cLNDTerrain::BrushFnPaint; break;
        case kBrushFnPlaceEffect: fn = &cLNDTerrain::BrushFnPlaceEffect; break;
        case kBrushFnLevel: fn = &cLNDTerrain::BrushFnLevel; break;
        case kBrushFnVolcanoAsh: fn = &cLNDTerrain::BrushFnVolcanoAsh; break;
        case kBrushFnLakeBed: fn = &cLNDTerrain::BrushFnLakeBed; break;
        case kBrushFnFlora:
            if (!mFloraTypes.empty())
                fn = &cLNDTerrain::BrushFnFlora;
            break;
        case kBrushFnWaterErosion:
            ApplyWaterErosionBrush(context, static_cast<int32>(std::min(context.size * 0.0625f, 4096.0f)), rect);
            break;
        case kBrushFnRain:
            if (mSurfaceWater)
                mSurfaceWater->Rain(GetVertIndex(bx, bz), context, rect, context.strength);
            break;
        case kBrushFnSpring:
            if (mSurfaceWater)
                mSurfaceWater->CreateSpring(GetVertIndex(bx, bz));
            break;
        default:
            break;
        }
        if (fn)
            ApplyBrushAtLocation(fn, context, rect, c.texture != nullptr);
        if (c.functionType == kBrushFnVolcanoAsh)
            AddVolcanicAshRegion(rect);
        else if (c.functionType == kBrushFnSmoothen && !rect.IsEmpty())
            PadRectangle(rect, 1);
        p.changed.Union(rect);
    }
    return true;
}

bool cLNDTerrain::GetTextureValue(int32 x, int32 z, tBrushContext& context) const {
    const tLNDBrushComponent* c = context.component;
    if (!c || !c->texture || !(context.size > 0.0f))
        return false;
    const tLNDFalloffTexture& t = *c->texture;
    const float k = 16.0f * static_cast<float>(t.width) / context.size;
    const float dx = static_cast<float>(x - context.brushCellX), dz = static_cast<float>(z - context.brushCellZ);
    const float ca = std::cos(context.angle), sa = std::sin(context.angle);
    const float column = std::trunc(k * (dx * ca + dz * sa) + static_cast<float>(t.width) / 2.0f);
    const float row = std::trunc(k * (dz * ca - dx * sa) + static_cast<float>(t.height) / 2.0f);
    if (!(column >= 0.0f && column < static_cast<float>(t.width) && row >= 0.0f && row < static_cast<float>(t.height)))
        return false;
    context.texel = t.texels[size_t(row) * t.width + size_t(column)];
    return true;
}

void cLNDTerrain::ApplyBrushAtLocation(tBrushFn fn, tBrushContext& context, LNDRect& rect, bool textured) {
    rect = LNDRect::Empty();
    float pts[4][2];
    ComputeRectAroundPt(pts, 16.0f * context.brushCellX, 16.0f * context.brushCellZ, context.size, context.size,
                        context.angle);
    std::vector<int32> minX, maxX;
    int32 zMin = 0, zMax = -1;
    ComputeSpansForRectangle(pts, minX, maxX, zMin, zMax);
    for (int32 z = zMin; z <= zMax; ++z)
        for (int32 x = minX[z]; x <= maxX[z]; ++x) {
            if (textured && !GetTextureValue(x, z, context))
                continue;
            if ((this->*fn)(GetVertIndex(x, z), context))
                rect.Grow(x, z);
        }
}

void cLNDTerrain::ApplyWaterErosionBrush(tBrushContext& context, int32 radius, LNDRect& rect) {
    rect = LNDRect{context.brushCellX, context.brushCellZ, context.brushCellX, context.brushCellZ};
    PadRectangle(rect, radius / 2);
    const auto& steps = LNDTuning().numFlowStepsPerWaterErosionBrushApplication;
    const int32 flowSteps =
        static_cast<size_t>(context.zoom) < steps.size() ? static_cast<int32>(std::min<uint32>(steps[context.zoom], 10000)) : 0;
    int32 repeats = static_cast<int32>(std::clamp(std::trunc(context.strength), 0.0f, float(kMaxErosionRepeats)));
    if (flowSteps > 0)
        repeats = std::min(repeats, std::max(kMaxErosionFlowSteps / flowSteps, 1));
    for (int32 i = 0; i < repeats; ++i)
        DoWaterErosion(rect, flowSteps);
}
