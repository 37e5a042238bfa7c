// Volcanic ash: the regions that ash brushes leave, aged by the animation ticks, re-textured at
// intervals while the ash fades and cleared when their lifetime has passed; and the ash texture
// (base id 224) sprayed over their vertices while the surface cover is decided.
#include <algorithm>
#include <cmath>

#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"

namespace {

bool Overlap(const LNDRect& a, const LNDRect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.z0 <= b.z1 && b.z0 <= a.z1;
}

} // namespace

void cLNDTerrain::AddVolcanicAshRegion(const LNDRect& rect) {
    if (rect.IsEmpty())
        return;
    LNDRect merged = rect;
    for (size_t i = 0; i < mAshRegions.size();) {
        if (Overlap(mAshRegions[i].rect, merged)) {
            merged.Union(mAshRegions[i].rect);
            mAshRegions.erase(mAshRegions.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    mAshRegions.push_back({merged, 0, 0});
}

void cLNDTerrain::TickVolcanicAshRegions(uint32 elapsed) {
    if (mAshRegions.empty())
        return;
    const tLNDTerrainTuning& t = LNDTuning();
    LNDRect dirty = LNDRect::Empty();
    for (size_t i = 0; i < mAshRegions.size();) {
        tVolcanicAshRegion& region = mAshRegions[i];
        region.age = elapsed > 0xFFFFFFFFu - region.age ? 0xFFFFFFFFu : region.age + elapsed;
        if (region.age < t.volcanicAshLifeTime) {
            region.sinceUpdate += std::min(elapsed, t.volcanicAshLifeTime);
            if (region.sinceUpdate >= t.volcanicAshUpdateInterval) {
                region.sinceUpdate = 0;
                dirty.Union(region.rect);
            }
            ++i;
            continue;
        }
        const LNDRect gone = region.rect;
        dirty.Union(gone);
        mAshRegions.erase(mAshRegions.begin() + static_cast<std::ptrdiff_t>(i));
        // Merged regions may overlap: where another region lies, its ash stays until it goes too.
        for (int32 z = std::max(gone.z0, 0); z <= std::min(gone.z1, mCellCountZ); ++z)
            for (int32 x = std::max(gone.x0, 0); x <= std::min(gone.x1, mCellCountX); ++x) {
                const bool covered =
                    std::any_of(mAshRegions.begin(), mAshRegions.end(), [&](const auto& other) {
                        return Overlap(other.rect, LNDRect{x, z, x, z});
                    });
                if (!covered)
                    mVertices[GetVertIndex(x, z)].flags &= static_cast<uint16>(~kVertexFlagVolcanicAsh);
            }
    }
    if (!dirty.IsEmpty()) {
        // Re-texturing reaches the spread of the textures around the regions, where the ash was
        // sprayed: all of it is redrawn, or the ring around a region keeps its old ash on screen.
        LNDRect textured = dirty;
        AssignSurfaceTexturesAndColors(textured);
        if (!textured.IsEmpty())
            dirty.Union(textured);
        RedisplayTerrain(false, false, dirty, 0);
    }
}

void cLNDTerrain::SprayVolcanicAsh(const LNDRect& rect) {
    const tLNDTerrainTuning& t = LNDTuning();
    const auto found = t.textureInfos.find(kLNDTextureVolcanicAsh);
    if (mAshRegions.empty() || found == t.textureInfos.end() || t.volcanicAshLifeTime == 0)
        return;
    const tLNDSurfaceCoverInfo& info = found->second;
    const int32 r = static_cast<int32>(info.spreadRadius[mZoom]);
    LNDRect reach = rect;
    PadRectangle(reach, r);
    for (tVolcanicAshRegion& region : mAshRegions) {
        const LNDRect cut{std::max(reach.x0, region.rect.x0), std::max(reach.z0, region.rect.z0),
                          std::min(reach.x1, region.rect.x1), std::min(reach.z1, region.rect.z1)};
        if (cut.IsEmpty())
            continue;
        if (cut == region.rect)
            region.sinceUpdate = 0;
        const float fade = 1.0f - static_cast<float>(region.age) / static_cast<float>(t.volcanicAshLifeTime);
        for (int32 wz = cut.z0; wz <= cut.z1; ++wz)
            for (int32 wx = cut.x0; wx <= cut.x1; ++wx) {
                if (!(mVertices[GetVertIndex(wx, wz)].flags & kVertexFlagVolcanicAsh))
                    continue;
                const LNDRect square = CreateVertRectAroundVertex(wx, wz, r);
                for (int32 uz = std::max(square.z0, rect.z0); uz <= std::min(square.z1, rect.z1); ++uz)
                    for (int32 ux = std::max(square.x0, rect.x0); ux <= std::min(square.x1, rect.x1); ++ux) {
                        const float distance = std::sqrt(float((ux - wx) * (ux - wx) + (uz - wz) * (uz - wz)));
                        const float weight = info.curves[mZoom].Value(16.0f * distance) * info.scale * fade;
                        if (weight > 0.0f)
                            AddLandTypeAtVertex(GetVertIndex(ux, uz), kLNDTextureVolcanicAsh, weight);
                    }
            }
    }
}
