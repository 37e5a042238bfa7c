// The heights of the network's cell corners, and the ground under them.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "networks/pieces/vx9_network_occupant.h"
#include "networks/tool/vx9_network_tool.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr int32 kHeightCornerX[4] = {0, 0, 1, 1};
constexpr int32 kHeightCornerZ[4] = {0, 1, 1, 0};
// Offsets (x, z) of the two vertices of a drag's cross section by direction.
constexpr int32 kPlaneVert1[8][2] = {{1, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}};
constexpr int32 kPlaneVert2[8][2] = {{1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0}};

uint32 HeightsLowestType(uint32 flags) {
    for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t)
        if (flags & (1u << t))
            return t;
    return 12;
}

} // namespace

void cVX9NetworkTool::ComputeInitialSmoothingSet(int32 r) {
    mSmoothing.clear();
    mFixedVertices.clear();
    if (mSolved.empty())
        return;
    // The region: every solved cell padded by the radius.
    std::set<uint32> region;
    for (const tSolvedCell& s : mSolved) {
        if (!mCache.GetCell(s.cell))
            continue;
        const int64 x = s.cell & 0xFFFF, z = s.cell >> 16;
        for (int64 cz = z - r; cz <= z + r; ++cz)
            for (int64 cx = x - r; cx <= x + r; ++cx)
                if (InCity(cx, cz))
                    region.insert(VX9PackNetworkCellId(uint32(cx), uint32(cz)));
    }
    for (uint32 id : region) {
        const cVX9NetworkCellInfo* c = GetCellInfo(id);
        if (c && !c->tunnelInterior)
            mSmoothing.insert(id);
    }
    // Its outline stays where it is: every corner of a region cell that also belongs to a cell
    // outside the region, less the city's own border.
    for (uint32 id : region) {
        const int64 x = id & 0xFFFF, z = id >> 16;
        for (int k = 0; k < 4; ++k) {
            const int64 vx = x + kHeightCornerX[k], vz = z + kHeightCornerZ[k];
            if (vx == 0 || vz == 0 || vx == mCellsX || vz == mCellsZ)
                continue;
            bool outline = false;
            for (int64 cz = vz - 1; cz <= vz && !outline; ++cz)
                for (int64 cx = vx - 1; cx <= vx && !outline; ++cx)
                    if (!region.count(VX9PackNetworkCellId(uint32(cx), uint32(cz))))
                        outline = true;
            if (outline)
                mFixedVertices.insert(VertexId(uint32(vx), uint32(vz)));
        }
    }
}

void cVX9NetworkTool::InsertRangeConstraintsForCell(uint32 id) {
    cVX9NetworkCellInfo* c = mCache.GetCell(id);
    if (!c)
        return;
    const int32 offset = c->connectionNode ? kVX9ConnectionNodeVertexOffset : 0;
    for (int k = 0; k < 4; ++k) {
        const int32 v = int32(c->vertexIndices[k]) + offset;
        if (c->immovable || c->connectionNode || mFixedVertices.count(int32(c->vertexIndices[k]))) {
            mNetworkHeights.InsertFixedVertex(v, c->heights[k]);
            continue;
        }
        mNetworkHeights.AddVertexToSolve(v, c->heights[k]);
        mNetworkHeights.InsertRangeConstraint(v, c->ranges[k][0], c->ranges[k][1]);
        mNetworkHeights.InsertPreferredRangeConstraint(v, c->ranges[4 + k][0], c->ranges[4 + k][1]);
        if (c->fromOccupant)
            mNetworkHeights.InsertPreferredValueConstraint(v, c->heights[k]);
    }
}

bool cVX9NetworkTool::GetCrossSections(const cVX9NetworkCellInfo& cell, uint32 type, uint32 d, int32 current[2],
                                       int32 next[2], int32 previous[2], bool& diagonal) {
    const uint32 word = cell.edgeFlags[type];
    const uint32 code = (word >> (8 * d)) & 3;
    if (code == 0)
        return false;
    diagonal = (code & 1) != 0;
    const uint32 exit = code == 2 ? (d + 2) & 3 : code == 1 ? (d + 1) & 3 : (d + 3) & 3;
    const int32 V = mVertsX;
    const int32 pattern[4][2] = {{V + 1, 1}, {V, 1}, {V, V + 1}, {0, V + 1}};
    const uint32 i = (code + 2 * d + 2) & 3;
    auto section = [&](int64 x, int64 z, int32 out[2], int32 offset) {
        const int32 base = int32(x + z * V);
        out[0] = base + pattern[i][0] + offset;
        out[1] = base + pattern[i][1] + offset;
    };
    const int32 own = cell.connectionNode ? kVX9ConnectionNodeVertexOffset : 0;
    section(cell.x, cell.z, current, own);
    auto cutToCell = [&](int32 out[2]) {
        auto corner = [&](int32 v) {
            for (uint32 k = 0; k < 4; ++k)
                if (v == int32(cell.vertexIndices[k]) + own)
                    return true;
            return false;
        };
        const bool a = corner(out[0]), b = corner(out[1]);
        if (a && b)
            return;
        if (a)
            out[1] = out[0];
        else if (b)
            out[0] = out[1];
        else
            out[0] = out[1] = -1;
    };
    const int64 px = int64(cell.x) + nVX9Networks::kNextX[d], pz = int64(cell.z) + nVX9Networks::kNextZ[d];
    const cVX9NetworkCellInfo* p = InCity(px, pz) ? mCache.GetCell(VX9PackNetworkCellId(uint32(px), uint32(pz))) : nullptr;
    section(px, pz, previous, p && p->connectionNode ? kVX9ConnectionNodeVertexOffset : 0);
    if (!InCity(px, pz) || !mSmoothing.count(VX9PackNetworkCellId(uint32(px), uint32(pz))))
        cutToCell(previous);
    const int64 nx = int64(cell.x) + nVX9Networks::kNextX[exit], nz = int64(cell.z) + nVX9Networks::kNextZ[exit];
    const bool exitEdge = ((word >> (8 * exit)) & 3) != 0;
    if (exitEdge && InCity(nx, nz) && mSmoothing.count(VX9PackNetworkCellId(uint32(nx), uint32(nz)))) {
        const cVX9NetworkCellInfo* n = mCache.GetCell(VX9PackNetworkCellId(uint32(nx), uint32(nz)));
        section(nx, nz, next, n && n->connectionNode ? kVX9ConnectionNodeVertexOffset : 0);
    } else {
        section(nx, nz, next, own);
        cutToCell(next);
    }
    return true;
}

void cVX9NetworkTool::InsertSlopeAndSmoothnessConstraintsForCell(uint32 id) {
    const cVX9NetworkCellInfo* c = mCache.GetCell(id);
    if (!c || c->intersection || c->immovable)
        return;
    const int32 o = c->connectionNode ? kVX9ConnectionNodeVertexOffset : 0;
    const uint32 type = HeightsLowestType(c->networkTypes);
    const cVX9NetworkTypeInfo& row = nVX9NetworkTypes::TypeInfo(type);
    uint32 n = 0;
    for (uint32 e = 0; e < 4; ++e)
        if ((c->combinedEdgeFlags >> (8 * e)) & 3)
            ++n;
    const bool single = __builtin_popcount(c->networkTypes & 0x1FFF) == 1;
    bool flat = (n == 0 || n > 2) &&
                !(single && (c->combinedEdgeFlags == 0x03010301u || c->combinedEdgeFlags == 0x01030103u));
    if (!row.params.listAF.empty() && (c->combinedEdgeFlags & 0xF8F8F8F8u) && n == 2)
        flat = true;
    if (flat) {
        for (int k = 0; k < 3; ++k)
            mNetworkHeights.InsertEqualityConstraint(int32(c->vertexIndices[k]) + o, int32(c->vertexIndices[k + 1]) + o);
        return;
    }
    for (uint32 d = 0; d < 4; ++d) {
        int32 cur[2], nxt[2], prv[2];
        bool diagonal = false;
        if (!GetCrossSections(*c, type, d, cur, nxt, prv, diagonal))
            continue;
        const float slope = diagonal ? row.diagonalSlopeLimit : row.slopeLimit;
        const float bend = diagonal ? row.diagonalBendLimit : row.bendLimit;
        for (int32* s : {cur, nxt, prv})
            if (s[0] >= 0 && s[1] >= 0 && s[0] != s[1])
                mNetworkHeights.InsertEqualityConstraint(s[0], s[1]);
        if (nxt[0] >= 0 && cur[0] >= 0 && nxt[0] != cur[0])
            mNetworkHeights.InsertSlopeConstraint(nxt[0], cur[0], slope);
        if (cur[0] >= 0 && prv[0] >= 0 && cur[0] != prv[0])
            mNetworkHeights.InsertSlopeConstraint(cur[0], prv[0], slope);
        if (nxt[0] >= 0 && cur[0] >= 0 && prv[0] >= 0 && nxt[0] != cur[0] && cur[0] != prv[0] && nxt[0] != prv[0])
            mNetworkHeights.InsertSmoothnessConstraint(nxt[0], cur[0], prv[0], bend);
    }
}

void cVX9NetworkTool::ApplyPlaneConstraintToRegularCells() {
    if (mValidSteps <= 0 || mSteps.empty() || !mTerrain)
        return;
    // Without bridges or tunnels, one plane runs from the ground at the start's cross section to the
    // ground at the end's.
    const uint32 dir = mStraightSteps > 0 ? mStraightDir : mDiagonalDir;
    const uint32 sA = 0, sB = uint32(mValidSteps - 1);
    auto elevation = [&](int64 vx, int64 vz, bool& fixed) {
        fixed = false;
        for (int k = 0; k < 4; ++k) {
            const int64 cx = vx - (k >= 2 ? 1 : 0), cz = vz - ((k == 1 || k == 2) ? 1 : 0);
            if (InCity(cx, cz) && !mSmoothing.count(VX9PackNetworkCellId(uint32(cx), uint32(cz))) &&
                NetworkPieceAt(uint32(cx), uint32(cz)))
                fixed = true;
        }
        return TerrainAltitude(VertexId(uint32(std::clamp<int64>(vx, 0, mCellsX)), uint32(std::clamp<int64>(vz, 0, mCellsZ))));
    };
    auto crossSection = [&](uint32 step, uint32 d, float h, float out[2][3]) {
        const tPoint cell = mDraggedCells[mSteps[step].first];
        const int64 x1 = int64(cell.x) + kPlaneVert1[d][0], z1 = int64(cell.y) + kPlaneVert1[d][1];
        const int64 x2 = int64(cell.x) + kPlaneVert2[d][0], z2 = int64(cell.y) + kPlaneVert2[d][1];
        bool f1 = false, f2 = false;
        const float e1 = elevation(x1, z1, f1), e2 = elevation(x2, z2, f2);
        if (h <= 0)
            h = f1 ? e1 : f2 ? e2 : 0.5f * (e1 + e2);
        out[0][0] = float(x1) * mCellWidth, out[0][1] = h, out[0][2] = float(z1) * mCellWidth;
        out[1][0] = float(x2) * mCellWidth, out[1][1] = h, out[1][2] = float(z2) * mCellWidth;
        return h;
    };
    float a[2][3], b[2][3];
    const float hA = crossSection(sA, dir, 0, a);
    crossSection(sB, (dir + 4) & 7, 0, b);
    float plane[4];
    if (sA == sB && int32(sA) >= mStraightSteps) {
        plane[0] = 0, plane[1] = 1, plane[2] = 0, plane[3] = -hA;
    } else {
        const float u[3] = {a[1][0] - a[0][0], a[1][1] - a[0][1], a[1][2] - a[0][2]};
        const float v[3] = {b[0][0] - a[0][0], b[0][1] - a[0][1], b[0][2] - a[0][2]};
        plane[0] = u[1] * v[2] - u[2] * v[1];
        plane[1] = u[2] * v[0] - u[0] * v[2];
        plane[2] = u[0] * v[1] - u[1] * v[0];
        plane[3] = -(plane[0] * a[0][0] + plane[1] * a[0][1] + plane[2] * a[0][2]);
    }
    if (plane[1] == 0)
        return;
    const float g = mParams.valueG;
    for (int32 i = 0; i < mValidSteps; ++i) {
        if (mSteps[size_t(i)].kind != 0)
            continue;
        for (uint32 k = mSteps[size_t(i)].first; k <= mSteps[size_t(i)].last; ++k) {
            cVX9NetworkCellInfo* c = mCache.GetCell(VX9PackNetworkCellId(mDraggedCells[k].x, mDraggedCells[k].y));
            if (!c || c->fromOccupant)
                continue;
            for (int n = 0; n < 4; ++n) {
                const float X = mCellWidth * float(c->x + kHeightCornerX[n]), Z = mCellWidth * float(c->z + kHeightCornerZ[n]);
                const float p = -(plane[3] + plane[0] * X + plane[2] * Z) / plane[1];
                const float h = c->heights[n];
                const float lo = std::min(p - g, h), hi = std::max(p + g, h);
                c->ranges[n][0] = std::max(c->ranges[n][0], lo);
                c->ranges[n][1] = std::min(c->ranges[n][1], hi);
                if (c->ranges[n][1] < c->ranges[n][0] && c->ranges[n][0] - c->ranges[n][1] <= 0.01f)
                    c->ranges[n][1] = c->ranges[n][0];
                c->ranges[4 + n][0] = std::min(p, h);
                c->ranges[4 + n][1] = std::max(p, h);
            }
        }
    }
}

bool cVX9NetworkTool::SmoothenNetwork(int32 radius) {
    ComputeInitialSmoothingSet(radius);
    ApplyPlaneConstraintToRegularCells();
    mNetworkHeights.Shutdown();
    mNetworkHeights.Init(0.0f, (mTerrain ? mTerrain->MaxAllowedHeight() : 0.0f) + 20.0f);
    for (uint32 id : mSmoothing)
        InsertRangeConstraintsForCell(id);
    for (uint32 id : mSmoothing)
        InsertSlopeAndSmoothnessConstraintsForCell(id);
    return mNetworkHeights.Solve();
}

bool cVX9NetworkTool::CanTilesBeSupportedOnTerrain(uint32 type) {
    const tVX9PlacementParams& p = nVX9NetworkTypes::TypeInfo(type).params;
    mTerrainHeights.Shutdown();
    mTerrainHeights.Init(-FLT_MAX, FLT_MAX);
    for (uint32 id : mSmoothing) {
        const cVX9NetworkCellInfo* c = mCache.GetCell(id);
        if (!c || c->connectionNode)
            continue;
        for (int k = 0; k < 4; ++k) {
            const int32 v = int32(c->vertexIndices[k]);
            float n = c->heights[k];
            mNetworkHeights.GetHeight(v, n);
            const float t = TerrainAltitude(v);
            mTerrainHeights.AddVertexToSolve(v, t);
            if (mFixedVertices.count(v) || (c->immovable && c->fromOccupant)) {
                mTerrainHeights.InsertFixedVertex(v, t);
                continue;
            }
            float hi = std::min(t + p.valueD, n), lo = t - p.valueE;
            if (SupportOfCell(*c)) {
                // A piece on a support structure may stand above the ground by at most M.
                lo = std::max(lo, n - p.valueM);
                if (lo > hi)
                    return false;
            } else if (!c->immovable) {
                // No piece here carries a support structure: the ground must meet the piece, and
                // may rise by at most D and sink by at most E to do so.
                if (n > hi || n < lo)
                    return false;
                lo = hi = n;
            }
            if (lo == hi) {
                mTerrainHeights.InsertFixedVertex(v, lo);
            } else {
                mTerrainHeights.InsertRangeConstraint(v, lo, hi);
                mTerrainHeights.InsertPreferredValueConstraint(v, c->immovable ? t : n);
            }
        }
    }
    for (int32 v : mFixedVertices)
        mTerrainHeights.InsertFixedVertex(v, TerrainAltitude(v));
    return mTerrainHeights.Solve();
}

void cVX9NetworkTool::UpdateTerrainHeights(std::vector<uint32>& changed) {
    changed.clear();
    if (!mTerrain)
        return;
    int32 x0 = mVertsX, z0 = mVertsZ, x1 = -1, z1 = -1;
    mTerrainHeights.RewindSolvedVertexList();
    int32 v = 0;
    float h = 0;
    while (mTerrainHeights.GetNextSolvedVertexAndItsHeight(v, h)) {
        if (v < 0 || v >= mVertsX * mVertsZ || std::fabs(h - mTerrain->GetAltitude(v)) <= 0.001f)
            continue;
        mTerrain->SetAltitude(v, h);
        changed.push_back(uint32(v));
        const int32 x = v % mVertsX, z = v / mVertsX;
        x0 = std::min(x0, x), z0 = std::min(z0, z), x1 = std::max(x1, x), z1 = std::max(z1, z);
    }
    if (x1 < 0)
        return;
    if (x0 > 0)
        --x0;
    if (z0 > 0)
        --z0;
    if (x1 < mCellsX)
        ++x1;
    if (z1 < mCellsZ)
        ++z1;
    const LNDRect rect(x0, z0, x1, z1);
    mTerrain->BeginLongTerrainOperation();
    mTerrain->RedisplayTerrain(true, true, rect, 4);
    mTerrain->EndLongTerrainOperation();
}
