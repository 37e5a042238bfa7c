// Work on marked groups of vertices: marking by a test (and around the vertices a test picks), the
// bounds of what is marked, smoothing only the marked vertices (the relaxation of wind erosion), and
// levelling a flat building area grown breadth first from one vertex.
#include <cmath>
#include <deque>

#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"

void cLNDTerrain::MarkRegion(tVertexTest test, uint16 flag) {
    for (int32 i = 0; i < mVertexTotal; ++i)
        if ((this->*test)(i))
            mVertices[i].flags |= flag;
}

void cLNDTerrain::MarkRegion(int32 radius, tVertexTest seed, tVertexTest fill, uint16 flag) {
    for (int32 i = 0; i < mVertexTotal; ++i) {
        if (!(this->*seed)(i))
            continue;
        int32 x = 0, z = 0;
        GetVertex(i, x, z);
        const LNDRect square = CreateVertRectAroundVertex(x, z, radius);
        for (int32 sz = square.z0; sz <= square.z1; ++sz)
            for (int32 sx = square.x0; sx <= square.x1; ++sx) {
                const int32 v = GetVertIndex(sx, sz);
                if ((this->*fill)(v))
                    mVertices[v].flags |= flag;
            }
    }
}

LNDRect cLNDTerrain::ComputeBoundsOfMarkedRegion(uint16 flag) const {
    LNDRect bounds = LNDRect::Empty();
    for (int32 z = 0; z < mVertexCountZ; ++z)
        for (int32 x = 0; x < mVertexCountX; ++x)
            if (mVertices[GetVertIndex(x, z)].flags & flag)
                bounds.Grow(x, z);
    return bounds;
}

void cLNDTerrain::SmoothenMarkedRegion(const LNDRect& rect, int32 iterations, uint16 flag) {
    const tLNDTerrainTuning& t = LNDTuning();
    LNDRect r = rect;
    PadRectangle(r, 0);
    if (r.IsEmpty() || t.windErosionFactor == 0.0f)
        return;
    for (int32 pass = 0; pass < iterations; ++pass)
        for (int32 z = r.z0; z <= r.z1; ++z)
            for (int32 x = r.x0; x <= r.x1; ++x) {
                const int32 v = GetVertIndex(x, z);
                const uint8 mask = GetNeighbors(x, z);
                for (int32 d = 0; d < 8; ++d) {
                    if (!(mask & (1u << d)))
                        continue;
                    const int32 n = v + mNeighborOffsets[d];
                    const bool vMarked = (mVertices[v].flags & flag) != 0;
                    const bool nMarked = (mVertices[n].flags & flag) != 0;
                    if (!vMarked && !nMarked)
                        continue;
                    const float threshold = (d & 1) ? t.diagonalHtDiffThreshold : t.crossHtDiffThreshold;
                    const float diff = mVertices[v].altitude - mVertices[n].altitude;
                    if (diff > threshold) {
                        const float amount = t.windErosionFactor * (diff - threshold);
                        if (vMarked)
                            LowerVertex(v, amount);
                        if (nMarked)
                            RaiseVertex(n, amount);
                    } else if (diff < -threshold) {
                        const float amount = t.windErosionFactor * (-diff - threshold);
                        if (vMarked)
                            RaiseVertex(v, amount);
                        if (nMarked)
                            LowerVertex(n, amount);
                    }
                }
            }
}

bool cLNDTerrain::LevelAreaStartingAt(int32 start, float maxDifference, uint16 flag) {
    if (start < 0 || start >= mVertexTotal)
        return false;
    const float h0 = mVertices[start].altitude;
    std::vector<int32> region{start};
    mVertices[start].flags |= flag;
    for (size_t i = 0; i < region.size(); ++i) {
        int32 x = 0, z = 0;
        GetVertex(region[i], x, z);
        const int32 steps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        for (const auto& s : steps) {
            const int32 nx = x + s[0], nz = z + s[1];
            if (nx < 0 || nz < 0 || nx >= mVertexCountX || nz >= mVertexCountZ)
                continue;
            const int32 n = GetVertIndex(nx, nz);
            tLNDVertexInfo& nv = mVertices[n];
            if ((nv.flags & flag) || !(nv.altitude > mSeaLevel) || !(std::fabs(nv.altitude - h0) < maxDifference))
                continue;
            nv.flags |= flag;
            region.push_back(n);
        }
    }
    if (region.size() > LNDTuning().minCellsInUsefulFlatArea) {
        for (int32 v : region)
            SetAltitude(v, h0);
        return true;
    }
    for (int32 v : region)
        mVertices[v].flags &= static_cast<uint16>(~flag);
    return false;
}
