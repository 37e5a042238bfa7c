// The height field's questions: altitudes, water levels, normals, neighbours and the small vertex
// tests. None of them allocates; each touches at most the four corners of one cell.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/water/lnd_surface_water.h"

namespace {

constexpr int32 kStepX[9] = {-1, -1, 0, 1, 1, 1, 0, -1, 0};
constexpr int32 kStepZ[9] = {0, -1, -1, -1, 0, 1, 1, 1, 0};

// floor(v / 16) limited to 0..last (v is known to lie in the terrain).
int32 QueryCell(float v, int32 last) {
    const int32 c = static_cast<int32>(std::floor(v * 0.0625f));
    return c < 0 ? 0 : c > last ? last : c;
}

tLNDVector3 Normalised(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length <= 0.0f)
        return {0.0f, 1.0f, 0.0f};
    return {x / length, y / length, z / length};
}

} // namespace

void cLNDTerrain::GetVertex(int32 index, int32& x, int32& z) const {
    if (mVertexCountX <= 0)
        return;
    z = index / mVertexCountX;
    x = index - z * mVertexCountX;
}

bool cLNDTerrain::LocationIsInBounds(float x, float z) const {
    return mVertexTotal > 0 && x >= 0.0f && x <= mWidth && z >= 0.0f && z <= mDepth;
}

float cLNDTerrain::Depth(int32 index) const {
    if (!mSurfaceWater)
        return 0.0f;
    const auto& records = static_cast<const cLNDSurfaceWater*>(mSurfaceWater)->Records();
    return index >= 0 && static_cast<size_t>(index) < records.size() ? records[index].depth : 0.0f;
}

float cLNDTerrain::GetAltitude(float x, float z) const {
    if (!LocationIsInBounds(x, z))
        return 0.0f;
    const int32 cx = QueryCell(x, mCellCountX - 1), cz = QueryCell(z, mCellCountZ - 1);
    const float fx = x - 16.0f * cx, fz = z - 16.0f * cz;
    const int32 a = GetVertIndex(cx, cz);
    const float A = mVertices[a].altitude, B = mVertices[a + 1].altitude;
    const float C = mVertices[a + mVertexCountX].altitude, D = mVertices[a + mVertexCountX + 1].altitude;
    // The height of the triangle the cell is drawn with: the A-D diagonal, or B-C where the cell's
    // triangulation is flipped (cliffs), so that what stands on the ground meets the drawn surface.
    if (mVertices[a].flags & (kVertexFlagInternalFlip | kVertexFlagExternalFlip)) {
        if (fx + fz <= 16.0f)
            return A + ((B - A) * fx + (C - A) * fz) * 0.0625f;
        return D + ((C - D) * (16.0f - fx) + (B - D) * (16.0f - fz)) * 0.0625f;
    }
    if (fx > fz)
        return A + ((B - A) * fx + (D - B) * fz) * 0.0625f;
    return A + ((C - A) * fz + (D - C) * fx) * 0.0625f;
}

float cLNDTerrain::GetAltitude(int32 index) const {
    return index >= 0 && index < mVertexTotal ? mVertices[index].altitude : 0.0f;
}

float cLNDTerrain::GetAltitudeAtVertex(int32 x, int32 z) const {
    if (static_cast<uint32>(x) >= static_cast<uint32>(mVertexCountX) ||
        static_cast<uint32>(z) >= static_cast<uint32>(mVertexCountZ))
        return 0.0f;
    return mVertices[GetVertIndex(x, z)].altitude;
}

bool cLNDTerrain::GetAltitudeAtVertex(int32 x, int32 z, float& out) const {
    if (static_cast<uint32>(x) >= static_cast<uint32>(mVertexCountX) ||
        static_cast<uint32>(z) >= static_cast<uint32>(mVertexCountZ))
        return false;
    out = mVertices[GetVertIndex(x, z)].altitude;
    return true;
}

// The bulk reads keep to the vertices of the rectangle that lie in the grid: the places of the
// others in `out` are left as they were, never read from outside the vertex array.
void cLNDTerrain::GetAltitudes(const LNDRect& r, float* out, int32 rowStep, int32 columnStep) const {
    for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, mVertexCountZ - 1); ++z)
        for (int32 x = std::max(r.x0, 0); x <= std::min(r.x1, mVertexCountX - 1); ++x)
            out[(z - r.z0) * rowStep + (x - r.x0) * columnStep] = mVertices[GetVertIndex(x, z)].altitude;
}

void cLNDTerrain::GetWaterDepths(const LNDRect& r, float* out, int32 rowStep, int32 columnStep) const {
    for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, mVertexCountZ - 1); ++z)
        for (int32 x = std::max(r.x0, 0); x <= std::min(r.x1, mVertexCountX - 1); ++x)
            out[(z - r.z0) * rowStep + (x - r.x0) * columnStep] = Depth(GetVertIndex(x, z));
}

bool cLNDTerrain::GetCellCornerAltitudes(uint32 x, uint32 z, float out[4]) const {
    if (x >= static_cast<uint32>(mCellCountX) || z >= static_cast<uint32>(mCellCountZ))
        return false;
    const int32 a = GetVertIndex(int32(x), int32(z));
    out[0] = mVertices[a].altitude;
    out[1] = mVertices[a + mVertexCountX].altitude;
    out[2] = mVertices[a + mVertexCountX + 1].altitude;
    out[3] = mVertices[a + 1].altitude;
    return true;
}

float cLNDTerrain::GetMaxSurfaceLevel(uint32 x, uint32 z) const {
    if (x >= static_cast<uint32>(mCellCountX) || z >= static_cast<uint32>(mCellCountZ))
        return 0.0f;
    const int32 a = GetVertIndex(int32(x), int32(z));
    float best = -FLT_MAX;
    for (int32 v : {a, a + mVertexCountX, a + mVertexCountX + 1, a + 1})
        best = std::max(best, mVertices[v].altitude + std::max(Depth(v), 0.0f));
    return best;
}

float cLNDTerrain::GetAltitudeAtNearestGrid(float x, float z) const {
    if (!LocationIsInBounds(x, z))
        return 0.0f;
    const int32 vx = static_cast<int32>(std::nearbyint(x * 0.0625f));
    const int32 vz = static_cast<int32>(std::nearbyint(z * 0.0625f));
    return GetAltitudeAtVertex(vx, vz);
}

float cLNDTerrain::GetAltitudeCheckSum(const LNDRect& r) const {
    if (r.x0 < 0 || r.z0 < 0 || r.x1 < 0 || r.z1 < 0 || r.x0 >= mVertexCountX || r.x1 >= mVertexCountX ||
        r.z0 >= mVertexCountZ || r.z1 >= mVertexCountZ)
        return 0.0f;
    float sum = 0.0f;
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x)
            sum += mVertices[GetVertIndex(x, z)].altitude;
    return sum;
}

float cLNDTerrain::MinAllowedHeight() const { return LNDTuning().minTerrainHeight; }
float cLNDTerrain::MaxAllowedHeight() const { return LNDTuning().maxTerrainHeight; }

int32 cLNDTerrain::GetTerrainGridIndex(float x, float z) const {
    // Truncation toward zero, unchecked: callers pass positions in the terrain. Values that no grid
    // holds give an index outside it rather than an undefined conversion.
    const auto cell = [](float v) { return std::isfinite(v) && std::fabs(v) < 1.0e8f ? int32(v / 16.0f) : 0x40000000; };
    return cell(x) + mVertexCountX * cell(z);
}

void cLNDTerrain::GetFaceNormal(float x, float z, tLNDVector3& n) const {
    if (mVertexTotal == 0 || !(x >= 0.0f && x < mWidth && z >= 0.0f && z < mDepth))
        return;
    const int32 cx = QueryCell(x, mCellCountX - 1), cz = QueryCell(z, mCellCountZ - 1);
    const float fx = x - 16.0f * cx, fz = z - 16.0f * cz;
    const int32 a = GetVertIndex(cx, cz);
    const float A = mVertices[a].altitude;
    const float dB = mVertices[a + 1].altitude - A, dC = mVertices[a + mVertexCountX].altitude - A;
    const float dD = mVertices[a + mVertexCountX + 1].altitude - A;
    if (mVertices[a].flags & (kVertexFlagInternalFlip | kVertexFlagExternalFlip)) {
        // Flipped: triangles A, B, C and B, D, C.
        if (fx + fz <= 16.0f)
            n = Normalised(-16.0f * dB, 256.0f, -16.0f * dC);
        else
            n = Normalised(16.0f * (dC - dD), 256.0f, 16.0f * (dB - dD));
        return;
    }
    if (fz < fx)
        n = Normalised(-16.0f * dB, 256.0f, 16.0f * dB - 16.0f * dD);
    else
        n = Normalised(16.0f * dC - 16.0f * dD, 256.0f, -16.0f * dC);
}

void cLNDTerrain::GetLerpedNormal(float x, float z, tLNDVector3& n) const {
    if (!LocationIsInBounds(x, z))
        return;
    const int32 cx = QueryCell(x, mCellCountX - 1), cz = QueryCell(z, mCellCountZ - 1);
    const float u = x / 16.0f - cx, v = z / 16.0f - cz;
    const int32 a = GetVertIndex(cx, cz);
    const tLNDVector3& A = mVertices[a].normal;
    const tLNDVector3& B = mVertices[a + 1].normal;
    const tLNDVector3& C = mVertices[a + mVertexCountX].normal;
    const tLNDVector3& D = mVertices[a + mVertexCountX + 1].normal;
    const auto lerp = [](float p, float q, float t) { return p + (q - p) * t; };
    const float x0 = lerp(A.x, B.x, u), y0 = lerp(A.y, B.y, u), z0 = lerp(A.z, B.z, u);
    const float x1 = lerp(C.x, D.x, u), y1 = lerp(C.y, D.y, u), z1 = lerp(C.z, D.z, u);
    n = Normalised(lerp(x0, x1, v), lerp(y0, y1, v), lerp(z0, z1, v));
}

void cLNDTerrain::GetVertexNormal(uint32 x, uint32 z, tLNDVector3& n) const {
    if (x >= static_cast<uint32>(mVertexCountX) || z >= static_cast<uint32>(mVertexCountZ))
        return;
    n = mVertices[GetVertIndex(int32(x), int32(z))].normal;
}

float cLNDTerrain::GetWaterLevel(int32 index) const {
    return index >= 0 && index < mVertexTotal ? mVertices[index].altitude + Depth(index) : 0.0f;
}

float cLNDTerrain::GetWaterLevel(float x, float z) const {
    if (!LocationIsInBounds(x, z))
        return 0.0f;
    const int32 v = GetVertIndex(QueryCell(x, mCellCountX), QueryCell(z, mCellCountZ));
    return mVertices[v].altitude + Depth(v);
}

float cLNDTerrain::GetLerpedWaterLevel(float x, float z) const {
    if (!LocationIsInBounds(x, z))
        return 0.0f;
    const int32 cx = QueryCell(x, mCellCountX - 1), cz = QueryCell(z, mCellCountZ - 1);
    const float u = x / 16.0f - cx, v = z / 16.0f - cz;
    const int32 a = GetVertIndex(cx, cz);
    const float A = GetWaterLevel(a), B = GetWaterLevel(a + 1), C = GetWaterLevel(a + mVertexCountX);
    const float D = GetWaterLevel(a + mVertexCountX + 1);
    const float top = A + (B - A) * u, bottom = C + (D - C) * u;
    return top + (bottom - top) * v;
}

float cLNDTerrain::GetWaterDepthAtVertex(int32 x, int32 z) const {
    if (static_cast<uint32>(x) >= static_cast<uint32>(mVertexCountX) ||
        static_cast<uint32>(z) >= static_cast<uint32>(mVertexCountZ))
        return 0.0f;
    return Depth(GetVertIndex(x, z));
}

float cLNDTerrain::GetWaterDepthAtVertex(int32 index) const {
    return index >= 0 && index < mVertexTotal ? Depth(index) : 0.0f;
}

bool cLNDTerrain::CellHasWater(uint32 x, uint32 z) const {
    if (x >= static_cast<uint32>(mCellCountX) || z >= static_cast<uint32>(mCellCountZ))
        return false;
    const int32 a = GetVertIndex(int32(x), int32(z));
    for (int32 v : {a, a + 1, a + mVertexCountX, a + mVertexCountX + 1})
        if (Depth(v) > 0.0f)
            return true;
    return false;
}

bool cLNDTerrain::CellHasLand(uint32 x, uint32 z) const {
    if (x >= static_cast<uint32>(mCellCountX) || z >= static_cast<uint32>(mCellCountZ))
        return false;
    const int32 a = GetVertIndex(int32(x), int32(z));
    for (int32 v : {a, a + 1, a + mVertexCountX, a + mVertexCountX + 1})
        if (Depth(v) <= 0.0f)
            return true;
    return false;
}

bool cLNDTerrain::IsLandVertex(uint32 x, uint32 z) const {
    return x < uint32(mVertexCountX) && z < uint32(mVertexCountZ) && IsLandVertex(GetVertIndex(int32(x), int32(z)));
}

bool cLNDTerrain::IsWaterVertex(uint32 x, uint32 z) const {
    return x < uint32(mVertexCountX) && z < uint32(mVertexCountZ) && IsWaterVertex(GetVertIndex(int32(x), int32(z)));
}

bool cLNDTerrain::IsSeaVertex(uint32 x, uint32 z) const {
    return x < uint32(mVertexCountX) && z < uint32(mVertexCountZ) && IsSeaVertex(GetVertIndex(int32(x), int32(z)));
}

bool cLNDTerrain::AreSeaVertices(const LNDRect& r) const {
    if (r.x0 < 0 || r.z0 < 0 || r.x1 < 0 || r.z1 < 0 || r.x0 >= mVertexCountX || r.x1 >= mVertexCountX ||
        r.z0 >= mVertexCountZ || r.z1 >= mVertexCountZ)
        return false;
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x)
            if (!(mVertices[GetVertIndex(x, z)].altitude < mSeaLevel))
                return false;
    return true;
}

uint32 cLNDTerrain::NumberOfWaterVertices(const LNDRect& r) const {
    uint32 count = 0;
    for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, mVertexCountZ - 1); ++z)
        for (int32 x = std::max(r.x0, 0); x <= std::min(r.x1, mVertexCountX - 1); ++x)
            count += Depth(GetVertIndex(x, z)) > 0.0f;
    return count;
}

int32 cLNDTerrain::GetNeighboringSeaVertex(int32 index) const {
    int32 x = 0, z = 0;
    GetVertex(index, x, z);
    for (int32 d : {0, 2, 4, 6}) {
        const int32 nx = x + kStepX[d], nz = z + kStepZ[d];
        if (nx < 0 || nz < 0 || nx >= mVertexCountX || nz >= mVertexCountZ)
            continue;
        const int32 n = index + mNeighborOffsets[d];
        if (mVertices[n].altitude < mSeaLevel)
            return n;
    }
    return -1;
}

uint8 cLNDTerrain::GetNeighbors(int32 x, int32 z) const {
    uint8 mask = 0xFF;
    const auto clear = [&mask](std::initializer_list<int> ds) {
        for (int d : ds)
            mask &= static_cast<uint8>(~(1u << d));
    };
    if (x < 1)
        clear({0, 1, 7});
    if (x >= mCellCountX)
        clear({3, 4, 5});
    if (z < 1)
        clear({1, 2, 3});
    if (z >= mCellCountZ)
        clear({5, 6, 7});
    return mask;
}

int32 cLNDTerrain::GetNeighborWithLowestWaterLevel(int32 index) const {
    int32 x = 0, z = 0;
    GetVertex(index, x, z);
    const uint8 mask = GetNeighbors(x, z);
    const float level = mVertices[index].altitude + Depth(index);
    int32 best = -1;
    float bestDrop = 0.0f;
    for (int32 d : {0, 2, 4, 6}) {
        if (!(mask & (1u << d)))
            continue;
        const int32 n = index + mNeighborOffsets[d];
        const float drop = level - (mVertices[n].altitude + Depth(n));
        if (drop > 0.0f && drop > bestDrop) {
            bestDrop = drop;
            best = d;
        }
    }
    bestDrop *= 1.41421356f;
    for (int32 d : {1, 3, 5, 7}) {
        if (!(mask & (1u << d)))
            continue;
        const int32 n = index + mNeighborOffsets[d];
        const float drop = level - (mVertices[n].altitude + Depth(n));
        if (drop > 0.0f && drop > bestDrop) {
            bestDrop = drop;
            best = d;
        }
    }
    return best;
}

void cLNDTerrain::FindMinAndMaxHeights() {
    if (mVertices.empty())
        return;
    mBlocksX = (mVertexCountX + kMinMaxBlock - 1) / kMinMaxBlock;
    mBlocksZ = (mVertexCountZ + kMinMaxBlock - 1) / kMinMaxBlock;
    mBlockMin.assign(size_t(mBlocksX) * size_t(mBlocksZ), 0.0f);
    mBlockMax.assign(mBlockMin.size(), 0.0f);
    RefreshMinAndMaxHeights({0, 0, mCellCountX, mCellCountZ});
}

void cLNDTerrain::RefreshMinAndMaxHeights(const LNDRect& rect) {
    if (mVertices.empty())
        return;
    if (mBlockMin.size() != size_t(mBlocksX) * size_t(mBlocksZ) || mBlockMin.empty() ||
        mBlocksX != (mVertexCountX + kMinMaxBlock - 1) / kMinMaxBlock) {
        FindMinAndMaxHeights();
        return;
    }
    const int32 bx0 = std::clamp(rect.x0, 0, mCellCountX) / kMinMaxBlock;
    const int32 bz0 = std::clamp(rect.z0, 0, mCellCountZ) / kMinMaxBlock;
    const int32 bx1 = std::clamp(rect.x1, 0, mCellCountX) / kMinMaxBlock;
    const int32 bz1 = std::clamp(rect.z1, 0, mCellCountZ) / kMinMaxBlock;
    for (int32 bz = bz0; bz <= bz1; ++bz)
        for (int32 bx = bx0; bx <= bx1; ++bx) {
            const LNDRect block{bx * kMinMaxBlock, bz * kMinMaxBlock,
                                std::min(bx * kMinMaxBlock + kMinMaxBlock - 1, mCellCountX),
                                std::min(bz * kMinMaxBlock + kMinMaxBlock - 1, mCellCountZ)};
            const size_t b = size_t(bz) * size_t(mBlocksX) + size_t(bx);
            FindMinAndMaxHeights(block, mBlockMin[b], mBlockMax[b]);
        }
    mMinHeight = mBlockMin[0];
    mMaxHeight = mBlockMax[0];
    for (size_t b = 1; b < mBlockMin.size(); ++b) {
        mMinHeight = std::min(mMinHeight, mBlockMin[b]);
        mMaxHeight = std::max(mMaxHeight, mBlockMax[b]);
    }
}

void cLNDTerrain::FindMinAndMaxHeights(const LNDRect& r, float& min, float& max) const {
    // Four lanes a row, so that the comparisons of neighbouring vertices do not wait on each other.
    float lo[4] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, hi[4] = {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    const int32 x0 = std::max(r.x0, 0), x1 = std::min(r.x1, mVertexCountX - 1);
    for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, mVertexCountZ - 1) && x0 <= x1; ++z) {
        const tLNDVertexInfo* row = &mVertices[size_t(GetVertIndex(x0, z))];
        const int32 n = x1 - x0 + 1;
        int32 i = 0;
        for (; i + 4 <= n; i += 4)
            for (int32 k = 0; k < 4; ++k) {
                lo[k] = std::min(lo[k], row[i + k].altitude);
                hi[k] = std::max(hi[k], row[i + k].altitude);
            }
        for (; i < n; ++i) {
            lo[0] = std::min(lo[0], row[i].altitude);
            hi[0] = std::max(hi[0], row[i].altitude);
        }
    }
    min = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    max = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
}

void cLNDTerrain::FindMinAndMaxHeights(const LNDRect& rect, const LNDRect& refreshed, float& min, float& max) const {
    const LNDRect r{std::max(rect.x0, 0), std::max(rect.z0, 0), std::min(rect.x1, mVertexCountX - 1),
                    std::min(rect.z1, mVertexCountZ - 1)};
    const bool blocksKept = mBlockMin.size() == size_t(mBlocksX) * size_t(mBlocksZ) && !mBlockMin.empty() &&
                            mBlocksX == (mVertexCountX + kMinMaxBlock - 1) / kMinMaxBlock;
    if (!blocksKept || refreshed.IsEmpty() || r.x0 > r.x1 || r.z0 > r.z1) {
        FindMinAndMaxHeights(rect, min, max);
        return;
    }
    // The blocks RefreshMinAndMaxHeights(refreshed) went over (its clamping, its block numbers) ...
    const int32 rx0 = std::clamp(refreshed.x0, 0, mCellCountX) / kMinMaxBlock;
    const int32 rz0 = std::clamp(refreshed.z0, 0, mCellCountZ) / kMinMaxBlock;
    const int32 rx1 = std::clamp(refreshed.x1, 0, mCellCountX) / kMinMaxBlock;
    const int32 rz1 = std::clamp(refreshed.z1, 0, mCellCountZ) / kMinMaxBlock;
    // ... that lie wholly inside r. A block ends at its sixteenth vertex or at the grid's last one.
    const auto end = [](int32 b, int32 last) { return std::min(b * kMinMaxBlock + kMinMaxBlock - 1, last); };
    int32 bx0 = std::max(rx0, (r.x0 + kMinMaxBlock - 1) / kMinMaxBlock);
    int32 bz0 = std::max(rz0, (r.z0 + kMinMaxBlock - 1) / kMinMaxBlock);
    int32 bx1 = rx1, bz1 = rz1;
    while (bx1 >= bx0 && end(bx1, mCellCountX) > r.x1)
        --bx1;
    while (bz1 >= bz0 && end(bz1, mCellCountZ) > r.z1)
        --bz1;
    if (bx0 > bx1 || bz0 > bz1) {
        FindMinAndMaxHeights(rect, min, max);
        return;
    }
    min = FLT_MAX;
    max = -FLT_MAX;
    for (int32 bz = bz0; bz <= bz1; ++bz)
        for (int32 bx = bx0; bx <= bx1; ++bx) {
            const size_t b = size_t(bz) * size_t(mBlocksX) + size_t(bx);
            min = std::min(min, mBlockMin[b]);
            max = std::max(max, mBlockMax[b]);
        }
    // The rest of r vertex by vertex: the rows above and below the blocks, and either side of them.
    const int32 ux0 = bx0 * kMinMaxBlock, ux1 = end(bx1, mCellCountX);
    const int32 uz0 = bz0 * kMinMaxBlock, uz1 = end(bz1, mCellCountZ);
    const auto take = [&](int32 z, int32 x0, int32 x1) {
        for (int32 x = x0; x <= x1; ++x) {
            const float a = mVertices[GetVertIndex(x, z)].altitude;
            min = std::min(min, a);
            max = std::max(max, a);
        }
    };
    for (int32 z = r.z0; z <= r.z1; ++z) {
        if (z < uz0 || z > uz1) {
            take(z, r.x0, r.x1);
        } else {
            take(z, r.x0, ux0 - 1);
            take(z, ux1 + 1, r.x1);
        }
    }
}

bool cLNDTerrain::IsTriangulationFlipped(uint32 x, uint32 z) const {
    if (x >= uint32(mCellCountX) || z >= uint32(mCellCountZ))
        return false;
    return (mVertices[GetVertIndex(int32(x), int32(z))].flags & (kVertexFlagInternalFlip | kVertexFlagExternalFlip)) != 0;
}

bool cLNDTerrain::IsEvenTriangleHidden(uint32 x, uint32 z) const {
    return x < uint32(mCellCountX) && z < uint32(mCellCountZ) &&
           (mVertices[GetVertIndex(int32(x), int32(z))].flags & kVertexFlagEvenTriangleHidden);
}

bool cLNDTerrain::IsOddTriangleHidden(uint32 x, uint32 z) const {
    return x < uint32(mCellCountX) && z < uint32(mCellCountZ) &&
           (mVertices[GetVertIndex(int32(x), int32(z))].flags & kVertexFlagOddTriangleHidden);
}

bool cLNDTerrain::IsWholeCellHidden(uint32 x, uint32 z) const {
    return IsEvenTriangleHidden(x, z) && IsOddTriangleHidden(x, z);
}

bool cLNDTerrain::IsPointHidden(float x, float z) const {
    // A position outside the terrain hides nothing (it does not wrap into the last cell).
    if (!LocationIsInBounds(x, z))
        return false;
    const int32 cx = QueryCell(x, mCellCountX - 1), cz = QueryCell(z, mCellCountZ - 1);
    const float fx = x - 16.0f * cx, fz = z - 16.0f * cz;
    const uint16 flags = mVertices[GetVertIndex(cx, cz)].flags;
    if (flags & (kVertexFlagInternalFlip | kVertexFlagExternalFlip))
        return (flags & (fx + fz <= 16.0f ? kVertexFlagEvenTriangleHidden : kVertexFlagOddTriangleHidden)) != 0;
    return (flags & (fz < fx ? kVertexFlagOddTriangleHidden : kVertexFlagEvenTriangleHidden)) != 0;
}

uint32 cLNDTerrain::GetTerrainCellFlags(uint32 x, uint32 z) const {
    if (x >= uint32(mCellCountX) || z >= uint32(mCellCountZ))
        return 0;
    const uint16 f = mVertices[GetVertIndex(int32(x), int32(z))].flags;
    return ((f & kVertexFlagEvenTriangleHidden) ? kCellFlagEvenHidden : 0) |
           ((f & kVertexFlagOddTriangleHidden) ? kCellFlagOddHidden : 0) |
           ((f & kVertexFlagReverseWinding) ? kCellFlagReverseWinding : 0) |
           ((f & kVertexFlagExternalFlip) ? kCellFlagExternalFlip : 0);
}

void cLNDTerrain::PadRectangle(LNDRect& r, int32 n) const {
    r.x0 = std::max(r.x0 - n, 0);
    r.z0 = std::max(r.z0 - n, 0);
    r.x1 = std::min(r.x1 + n, mCellCountX);
    r.z1 = std::min(r.z1 + n, mCellCountZ);
}

LNDRect cLNDTerrain::CreateVertRectAroundVertex(int32 x, int32 z, int32 r) const {
    return {std::max(x - r, 0), std::max(z - r, 0), std::min(x + r, mCellCountX), std::min(z + r, mCellCountZ)};
}
