// Levelled cells: a cell drawn flat at a height of its own (under a lot, for a debug command) in
// place of the ground's two triangles, which are hidden meanwhile. Each cell row keeps its levelled
// cells sorted by column with a quad of four surface items each, and a counter per column (how many
// levelled cells of the row lie left of it), so the levelled cells of any column range are one run.
#include <algorithm>

#include "framework/core/qp_pointers.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/view/lnd_terrain_view_3d.h"

bool cLNDTerrainView3D::IsCellLevelled(int32 x, int32 z) const {
    if (x < 0 || z < 0 || x >= mCellsX || z >= mCellsZ)
        return false;
    const uint16* counters = &mLevelCellCounters[size_t(z) * size_t(mCellsX + 1)];
    return counters[x] != counters[x + 1];
}

void cLNDTerrainView3D::LevelCell(int32 x, int32 z, float height) {
    // Cells, not vertices: the row arrays hold a counter per cell column plus one, and a row per cell row.
    if (x < 0 || z < 0 || x >= mCellsX || z >= mCellsZ)
        return;
    uint16* counters = &mLevelCellCounters[size_t(z) * size_t(mCellsX + 1)];
    const size_t k = counters[x];
    if (counters[x] == counters[x + 1]) {
        for (int32 c = x + 1; c <= mCellsX; ++c)
            ++counters[c];
        mLevelCellQuads[size_t(z)].insert(mLevelCellQuads[size_t(z)].begin() + ptrdiff_t(k), tLNDCellQuad());
        mLevelCellInfos[size_t(z)].insert(mLevelCellInfos[size_t(z)].begin() + ptrdiff_t(k), tLNDLevelCellInfo{x, 0.0f});
    }
    mLevelCellInfos[size_t(z)][k].height = height;
    UpdateLevelCellsFromTerrain(z, k, k + 1);
    UpdateLevelCellLighting(z, k, k + 1);
    if (mTerrainImpl) {
        mTerrainImpl->Vertex(x + z * mVertsX).flags |= uint16(kVertexFlagEvenTriangleHidden | kVertexFlagOddTriangleHidden);
        SetTriangleIndicesForCell(uint32(z), uint32(x));
    }
}

void cLNDTerrainView3D::RemoveCellLevelling(int32 x, int32 z) {
    if (!IsCellLevelled(x, z))
        return;
    uint16* counters = &mLevelCellCounters[size_t(z) * size_t(mCellsX + 1)];
    const size_t k = counters[x];
    for (int32 c = x + 1; c <= mCellsX; ++c)
        --counters[c];
    mLevelCellQuads[size_t(z)].erase(mLevelCellQuads[size_t(z)].begin() + ptrdiff_t(k));
    mLevelCellInfos[size_t(z)].erase(mLevelCellInfos[size_t(z)].begin() + ptrdiff_t(k));
    if (mTerrainImpl) {
        mTerrainImpl->Vertex(x + z * mVertsX).flags &=
            uint16(~(kVertexFlagEvenTriangleHidden | kVertexFlagOddTriangleHidden));
        SetTriangleIndicesForCell(uint32(z), uint32(x));
    }
}

void cLNDTerrainView3D::UpdateLevelCellsFromTerrain(int32 z, size_t first, size_t end) {
    std::vector<tLNDCellQuad>& quads = mLevelCellQuads[size_t(z)];
    const std::vector<tLNDLevelCellInfo>& infos = mLevelCellInfos[size_t(z)];
    end = std::min(end, quads.size());
    for (size_t k = first; k < end; ++k) {
        const int32 x = infos[k].x;
        const size_t corners[4] = {size_t(x + z * mVertsX), size_t(x + (z + 1) * mVertsX),
                                   size_t(x + 1 + (z + 1) * mVertsX), size_t(x + 1 + z * mVertsX)};
        for (int32 i = 0; i < 4; ++i) {
            quads[k].v[i] = mPoints[corners[i]];
            quads[k].v[i].y = infos[k].height;
        }
    }
}

void cLNDTerrainView3D::UpdateLevelCellLighting(int32 z, size_t first, size_t end) {
    cIVX9LightingManager* lighting = QP::spLightingManager;
    if (lighting == nullptr)
        return;
    std::vector<tLNDCellQuad>& quads = mLevelCellQuads[size_t(z)];
    end = std::min(end, quads.size());
    for (size_t k = first; k < end; ++k) {
        const tLNDSurfaceItem& a = quads[k].v[0];
        const tLNDSurfaceItem& c = quads[k].v[2];
        const cY3DVector3 middle((a.x + c.x) * 0.5f, (a.y + c.y) * 0.5f, (a.z + c.z) * 0.5f);
        // The lighting manager's own bytes, as the ground around the cell is lit with.
        uint8 r = 0, g = 0, b = 0;
        lighting->GetColor(middle, cY3DVector3(0.0f, 1.0f, 0.0f), r, g, b);
        for (tLNDSurfaceItem& v : quads[k].v) {
            v.r = r;
            v.g = g;
            v.b = b;
            v.a = 255;
        }
    }
}
