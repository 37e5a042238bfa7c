// The ground textures of every vertex: up to three land types blended by weight. A climate table
// picks a land texture from the vertex's temperature class (its height above the sea) and moisture;
// beaches, sea beds and cliffs override it; each chosen texture spreads to nearby vertices along a
// falloff curve of its own, and a random grid picks one of its variants.
//
// A temperature range of 0 (the tuning's factor missing) would divide by zero: every land vertex then
// takes the warmest row. Texture variants are picked only where the view holds some.
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "os/alerts.h"
#include "props/vx_property_help.h"
#include "sim/services/vx9_weather_simulator_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_exemplars.h"
#include "terrain/lnd_terrain_tuning.h"

namespace {

constexpr uint32 kTextureInfoGroup = 0x89C2A517;
constexpr uint32 kTextureScaleProperty = 0x09C2AEF0;
constexpr uint32 kTextureCurveProperty = 0x09C2AEF3;

} // namespace

void cLNDTerrain::ReadTextureInfos() {
    tLNDTerrainTuning& t = LNDTuning();
    if (!QP::spRM)
        return;
    t.maxTextureId = 0;
    LNDForEachExemplar(kTextureInfoGroup, [&t](const cKWPersistResourceKey& key, const cIVXPropertyHolder& h) {
        if (key.mInstance >= kLNDMaxBaseTextureId) {
            MacDebug::MessageToConsole("cLNDTerrain: texture info 0x%08X is not a base texture id; refused",
                                       key.mInstance);
            return;
        }
        t.maxTextureId = std::max(t.maxTextureId, key.mInstance);
        tLNDSurfaceCoverInfo& info = t.textureInfos[key.mInstance];
        float scale = 0.0f;
        if (cVXPropertyHelp::GetPropertyValue(&h, kTextureScaleProperty, scale) && std::isfinite(scale))
            info.scale = scale;
        float widest = 0.0f;
        for (uint32 zoom = 0; zoom < kLNDZoomCount; ++zoom) {
            std::vector<float> pairs;
            if (!cVXPropertyHelp::GetPropertyValue(&h, kTextureCurveProperty + zoom, pairs) || pairs.size() < 2)
                continue;
            bool finite = true;
            for (float v : pairs)
                finite = finite && std::isfinite(v);
            if (!finite)
                continue;
            info.curves[zoom].Set(pairs);
            const float last = info.curves[zoom].points.back().first;
            info.maxDistance[zoom] = last;
            // Every vertex that takes the texture visits the square of its spread, and every edit
            // re-decides the ground that far around it, so the work grows with the square of the
            // radius for each vertex: a curve reaching across the city (a texture info of a
            // plug-in) held a new city of the standard size, and every brush stroke on it, for tens
            // of seconds, a larger city for far longer. The game's own textures spread 3 vertices at
            // most; a spread is kept to kLNDMaxSurfaceTextureSpread.
            const float radius = std::ceil(last * 0.0625f);
            widest = std::max(widest, radius);
            info.spreadRadius[zoom] =
                static_cast<uint32>(std::clamp(radius, 0.0f, float(kLNDMaxSurfaceTextureSpread)));
            t.maxSurfaceTextureSpread[zoom] = std::max(t.maxSurfaceTextureSpread[zoom], info.spreadRadius[zoom]);
        }
        if (widest > float(kLNDMaxSurfaceTextureSpread))
            MacDebug::MessageToConsole("cLNDTerrain: texture info 0x%08X spreads %.0f vertices; kept to %u",
                                       key.mInstance, double(widest), kLNDMaxSurfaceTextureSpread);
    });
    t.maxTextureId += 1;
}

void cLNDTerrain::AssignSurfaceTexturesAndColors(LNDRect& rect, bool heightsChanged) {
    if (mVertices.empty())
        return;
    ComputeWaterProximityValues(rect);
    PadRectangle(rect, static_cast<int32>(LNDTuning().maxSurfaceTextureSpread[mZoom]));
    if (rect.IsEmpty())
        return;
    if (heightsChanged)
        UpdateMoistureValues(rect);
    ClearSurfaceTextures(rect);
    if (cILNDTerrainView* view = GetView())
        view->InvalidateTextureSpans(std::max(rect.z0 - 1, 0), std::min(rect.z1 + 1, mCellCountZ - 1));
    DecideSurfaceCover(rect);
    SprayVolcanicAsh(rect);
    AdjustLandTypeRatios(rect);
}

void cLNDTerrain::ClearSurfaceTextures(const LNDRect& r) {
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x)
            for (tLNDLandType& slot : mVertices[GetVertIndex(x, z)].landTypes)
                slot = tLNDLandType();
}

uint32 cLNDTerrain::GetTextureFamilyMember(int32 index, uint32 base) const {
    const tLNDTerrainTuning& t = LNDTuning();
    const cILNDTerrainView* view = GetView();
    const uint32 variants = view ? view->GetTextureVariantCount(base, mZoom) : 0;
    if (variants == 0 || mZoom >= t.textureRandomizationGridSize.size() || t.textureGridCellCountX[mZoom] == 0)
        return 0;
    const uint32 g = t.textureRandomizationGridSize[mZoom];
    int32 x = 0, z = 0;
    GetVertex(index, x, z);
    const size_t cell = size_t(uint32(x) / g) + size_t(uint32(z) / g) * t.textureGridCellCountX[mZoom];
    const std::vector<uint16>& grid = t.textureFamilyMemberForGrid[mZoom];
    return cell < grid.size() ? grid[cell] % variants : 0;
}

void cLNDTerrain::DecideSurfaceCover(const LNDRect& rect) {
    const tLNDTerrainTuning& t = LNDTuning();
    if (cILNDTerrainView* view = GetView()) {
        view->SetTerrainType(mTerrainType);
        view->SetUpTexturesForCurrentTerrainTypeAndZoom();
    }
    LNDRect work = rect;
    PadRectangle(work, static_cast<int32>(t.maxSurfaceTextureSpread[mZoom]));
    const float beachTop = mSeaLevel + t.maxBeachAltitude;
    const float temperatureRange = t.temperatureRangeFactor * (t.maxTerrainHeight - beachTop);
    const cIVX9WeatherSimulator* weather = QP::spWeatherSim;
    for (int32 z = work.z0; z <= work.z1; ++z)
        for (int32 x = work.x0; x <= work.x1; ++x) {
            const int32 v = GetVertIndex(x, z);
            const float depth = Depth(v);
            const float altitude = mVertices[v].altitude;
            if (depth > t.maxWaterDepthForDeepSeaBedTexture)
                continue;
            if (mVertices[v].flags & kVertexFlagCliff) {
                // Only the target's slots were cleared and have their ratios adjusted after: a cliff
                // outside it keeps the cover it has (its weight would stay far past 250).
                if (rect.Contains(x, z))
                    AddLandTypeAtVertex(v, t.lowCliffTexture, 50.0f);
                continue;
            }
            uint32 base = 0;
            bool land = false, seaBed = false;
            if (depth <= 0.0f && (WaterProximity(x, z) > t.maxBeachWidth || altitude > beachTop)) {
                land = true;
                int32 row = 31;
                if (altitude > beachTop && temperatureRange > 0.0f) {
                    const double cls = std::floor(double(altitude - mSeaLevel) / temperatureRange * 30.0);
                    row = static_cast<int32>(31.0 - std::clamp(cls, 0.0, 31.0));
                }
                const uint32 column = weather ? std::min<uint32>(weather->GetMoistureType(16.0f * x, 16.0f * z), 15) : 0;
                base = t.surfaceCoverMap[row][column];
            } else if (depth <= 0.0f) {
                base = t.beachTexture;
                if (rect.Contains(x, z))
                    AddLandTypeAtVertex(v, static_cast<uint16>(base + GetTextureFamilyMember(v, base) * 0x1000), 1.0f);
            } else {
                seaBed = true;
                base = depth < t.minWaterDepthForDeepSeaBedTexture ? kLNDTextureShallowSeaBed : kLNDTextureDeepSeaBed;
            }
            const uint16 id = static_cast<uint16>(base + GetTextureFamilyMember(v, base) * 0x1000);
            const auto found = t.textureInfos.find(base);
            if (found == t.textureInfos.end())
                continue;
            const tLNDSurfaceCoverInfo& info = found->second;
            const LNDRect square = CreateVertRectAroundVertex(x, z, static_cast<int32>(info.spreadRadius[mZoom]));
            const LNDRect area{std::max(square.x0, rect.x0), std::max(square.z0, rect.z0),
                               std::min(square.x1, rect.x1), std::min(square.z1, rect.z1)};
            const float reach = info.maxDistance[mZoom] * info.maxDistance[mZoom] / 256.0f;
            for (int32 uz = area.z0; uz <= area.z1; ++uz)
                for (int32 ux = area.x0; ux <= area.x1; ++ux) {
                    const int32 u = GetVertIndex(ux, uz);
                    const float du = Depth(u);
                    if ((land && du > 0.0f) || (seaBed && du <= 0.0f))
                        continue;
                    if (du <= 0.0f && mVertices[u].altitude <= beachTop && WaterProximity(ux, uz) <= t.maxBeachWidth)
                        continue;
                    const float d2 = float((ux - x) * (ux - x) + (uz - z) * (uz - z));
                    if (!(d2 < reach))
                        continue;
                    const float weight =
                        (d2 < 0.00001f ? info.curves[mZoom].Value(0.0f) : info.curves[mZoom].Value(16.0f * std::sqrt(d2))) *
                        info.scale;
                    if (weight > 0.0f)
                        AddLandTypeAtVertex(u, id, weight);
                }
        }
}

void cLNDTerrain::AddLandTypeAtVertex(int32 index, uint16 id, float amount) {
    if (index < 0 || index >= mVertexTotal || !std::isfinite(amount))
        return;
    const float scaled = std::clamp(std::trunc(amount * 255.0f + 1.0f), 0.0f, 65535.0f);
    const uint16 w = static_cast<uint16>(scaled);
    tLNDLandType* slots = mVertices[index].landTypes;
    for (int i = 0; i < 3; ++i) {
        if (slots[i].id == 0) {
            slots[i] = {id, w};
            return;
        }
        if (slots[i].id == id) {
            slots[i].weight = std::max(slots[i].weight, w);
            return;
        }
    }
    int weakest = 0;
    for (int i = 1; i < 3; ++i)
        if (slots[i].weight < slots[weakest].weight)
            weakest = i;
    if (slots[weakest].weight < w)
        slots[weakest] = {id, w};
}

void cLNDTerrain::AdjustLandTypeRatios(const LNDRect& r) {
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x) {
            tLNDLandType* slots = mVertices[GetVertIndex(x, z)].landTypes;
            if (slots[0].id == 0)
                continue;
            uint32 total = 0;
            int used = 0;
            while (used < 3 && slots[used].id != 0)
                total += slots[used++].weight;
            if (total <= 250)
                continue;
            for (int i = 0; i < used; ++i)
                slots[i].weight = static_cast<uint16>(uint32(slots[i].weight) * 250u / total);
        }
}
