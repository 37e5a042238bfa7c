// The rain brush: water runs down from where it falls to the nearest water or hollow, then fills the
// basin there by the rain's amount, only as high as the basin's rim stays inside the brush.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "terrain/water/lnd_surface_water.h"

int32 cLNDSurfaceWater::FindLocalMinimumOrWater(int32 vertex) const {
    static constexpr int32 kRainDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    static constexpr int32 kRainDz[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    int32 v = vertex;
    // Each step goes strictly lower, so the walk ends within the vertex count.
    for (int32 guard = 0; guard <= mTerrain->VertexTotal(); ++guard) {
        if (GetWaterDepthAtVertex(v) > 0.0f)
            return v;
        int32 x = 0, z = 0;
        mTerrain->GetVertex(v, x, z);
        const uint8 mask = mTerrain->GetNeighbors(x, z);
        int32 best = -1;
        float lowest = mTerrain->GetAltitude(v);
        for (int32 d = 0; d < 8; ++d) {
            if (!(mask & (1u << d)))
                continue;
            const int32 n = mTerrain->GetVertIndex(x + kRainDx[d], z + kRainDz[d]);
            if (mTerrain->GetAltitude(n) < lowest) {
                lowest = mTerrain->GetAltitude(n);
                best = n;
            }
        }
        if (best < 0)
            return v;
        v = best;
    }
    return v;
}

bool cLNDSurfaceWater::GetBasinVertices(int32 v, float target, std::vector<int32>& basin, std::vector<int32>& above,
                                        std::vector<int32>& rim, cLNDTerrain::tBrushContext* brush) const {
    static constexpr int32 kBasinDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    static constexpr int32 kBasinDz[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    basin.clear();
    rim.clear();
    std::set<int32> seen, rimSeen;
    if (mTerrain->GetAltitude(v) <= target)
        basin.push_back(v);
    for (size_t i = 0; i < basin.size(); ++i) {
        const int32 u = basin[i];
        const float hu = mTerrain->GetAltitude(u);
        if (hu > target) {
            above.push_back(u);
            continue;
        }
        int32 x = 0, z = 0;
        mTerrain->GetVertex(u, x, z);
        if (brush && !WithinBrushReach(x, z, *brush))
            return false;
        const uint8 mask = mTerrain->GetNeighbors(x, z);
        for (int32 d = 0; d < 8; ++d) {
            if (!(mask & (1u << d)))
                continue;
            const int32 nx = x + kBasinDx[d], nz = z + kBasinDz[d];
            const int32 n = mTerrain->GetVertIndex(nx, nz);
            const float hn = mTerrain->GetAltitude(n);
            const int32 bx = nx + kBasinDx[d], bz = nz + kBasinDz[d];
            const bool beyond = bx >= 0 && bz >= 0 && bx <= mTerrain->CellCountX() && bz <= mTerrain->CellCountZ();
            if (hn > hu && beyond && mTerrain->GetAltitude(mTerrain->GetVertIndex(bx, bz)) < hn) {
                if (rimSeen.insert(n).second)
                    rim.push_back(n);
                continue;
            }
            if (n != v && seen.insert(n).second)
                basin.push_back(n);
        }
    }
    return true;
}

bool cLNDSurfaceWater::WithinBrushReach(int32 x, int32 z, const cLNDTerrain::tBrushContext& context) {
    // Half the side, in cells, of the square along the grid's axes that holds the footprint as it
    // is turned (half the footprint's own side unturned, up to half its diagonal), at least one.
    const float size = context.size > 0.0f ? std::min(context.size, 65536.0f) : 0.0f;
    // (A quarter turn's sine and cosine are a rounding away from 0 and 1: a hair over a whole cell
    // is that cell.)
    const float turned = std::fabs(std::cos(context.angle)) + std::fabs(std::sin(context.angle));
    const float half = std::ceil(size / 32.0f * (std::isfinite(turned) ? turned : 1.41421356f) - 1e-3f);
    const int32 reach = std::max(1, static_cast<int32>(half));
    return std::abs(x - context.brushCellX) <= reach && std::abs(z - context.brushCellZ) <= reach;
}

bool cLNDSurfaceWater::InsideBrush(int32 x, int32 z, cLNDTerrain::tBrushContext& context) const {
    return mTerrain->GetTextureValue(x, z, context) && context.component &&
           context.texel != context.component->referenceValue;
}

void cLNDSurfaceWater::Rain(int32 vertex, cLNDTerrain::tBrushContext& context, LNDRect& changed, float amount) {
    changed = LNDRect::Empty();
    if (!mTerrain || vertex < 0 || vertex >= mTerrain->VertexTotal() || mRecords.empty())
        return;
    const auto inside = [&](int32 v) {
        int32 x = 0, z = 0;
        mTerrain->GetVertex(v, x, z);
        return InsideBrush(x, z, context);
    };
    const int32 v = FindLocalMinimumOrWater(vertex);
    if (!inside(v))
        return;
    const float level = mTerrain->GetAltitude(v) + std::max(GetWaterDepthAtVertex(v), 0.0f);
    float target = level + amount;
    std::vector<int32> basin, above, rim;
    // A basin that would hold water past the brush's reach (a plain, the sea, a lake much larger
    // than the brush) is not the brush's to fill: without this, one drop on flat ground flooded the
    // whole city, and every application walked all of it. It is taken at its present level instead,
    // as a basin whose rim leaves the brush is, and left alone when even that spreads past the reach.
    const bool contained = GetBasinVertices(v, target, basin, above, rim, &context);
    if (!contained || std::any_of(rim.begin(), rim.end(), [&](int32 r) { return !inside(r); })) {
        target = level;
        if (!GetBasinVertices(v, level, basin, above, rim, &context))
            return;
    }
    for (int32 b : basin)
        if (mTerrain->GetAltitude(b) + GetWaterDepthAtVertex(b) < target) {
            SetWaterHeight(b, target);
            int32 x = 0, z = 0;
            mTerrain->GetVertex(b, x, z);
            changed.Grow(x, z);
        }
}
