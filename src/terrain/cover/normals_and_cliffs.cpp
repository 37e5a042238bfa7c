// Vertex normals, cliffs and lighting. Each cell is two triangles on its A-D diagonal; a triangle is
// steep when its normal leans further than the tuned limit. Where both triangles of a cell are steep
// but the other diagonal would make one of them flat, the cell's triangulation is flipped instead;
// the corners of what stays steep are marked as cliff (and textured as such by the surface cover).
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"

namespace {

tLNDVector3 Unit(const tLNDVector3& n) {
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return length > 0.0f ? tLNDVector3{n.x / length, n.y / length, n.z / length} : tLNDVector3{0.0f, 1.0f, 0.0f};
}

bool Steep(const tLNDVector3& unit) { return std::fabs(unit.y) < LNDTuning().maxNormalYForCliff; }

} // namespace

void cLNDTerrain::CalculateNormalsAndAssignCliffTextures(const LNDRect& rect) {
    if (mVertices.empty())
        return;
    LNDRect r = rect;
    PadRectangle(r, 0);
    if (r.IsEmpty())
        return;
    ClearVertexPropertyFlags(r, kVertexFlagCliff);
    // The cells whose triangles touch the vertices of r.
    const LNDRect cells{std::max(r.x0 - 1, 0), std::max(r.z0 - 1, 0), std::min(r.x1, mCellCountX - 1),
                        std::min(r.z1, mCellCountZ - 1)};
    ClearVertexCliffFlipTriangulationFlags(cells);
    const int32 width = cells.x1 - cells.x0 + 1;
    mNormalRows.resize(size_t(2) * width * (cells.z1 - cells.z0 + 1));
    for (int32 cz = cells.z0; cz <= cells.z1; ++cz)
        for (int32 cx = cells.x0; cx <= cells.x1; ++cx) {
            const int32 a = GetVertIndex(cx, cz);
            const float A = mVertices[a].altitude;
            const float hB = mVertices[a + 1].altitude - A, hC = mVertices[a + mVertexCountX].altitude - A;
            const float hD = mVertices[a + mVertexCountX + 1].altitude - A;
            const tLNDVector3 first = Unit({16.0f * (hC - hD), 256.0f, -16.0f * hC});
            const tLNDVector3 second = Unit({-16.0f * hB, 256.0f, 16.0f * (hB - hD)});
            const size_t slot = size_t(2) * (size_t(cz - cells.z0) * width + (cx - cells.x0));
            mNormalRows[slot] = first;
            mNormalRows[slot + 1] = second;
            const bool s1 = Steep(first), s2 = Steep(second);
            if (s1 || s2)
                MarkCliff(a, s1, s2);
        }
    const auto cellNormal = [&](int32 cx, int32 cz, int which) -> tLNDVector3 {
        if (cx < cells.x0 || cz < cells.z0 || cx > cells.x1 || cz > cells.z1)
            return {};
        return mNormalRows[size_t(2) * (size_t(cz - cells.z0) * width + (cx - cells.x0)) + which];
    };
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x) {
            tLNDVector3 sum;
            const auto add = [&sum](const tLNDVector3& n) {
                sum.x += n.x;
                sum.y += n.y;
                sum.z += n.z;
            };
            add(cellNormal(x - 1, z - 1, 0));
            add(cellNormal(x - 1, z - 1, 1));
            add(cellNormal(x - 1, z, 1));
            add(cellNormal(x, z - 1, 0));
            add(cellNormal(x, z, 0));
            add(cellNormal(x, z, 1));
            if (sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f)
                sum = {1.0f, 1.0f, 1.0f};
            mVertices[GetVertIndex(x, z)].normal = Unit(sum);
        }
}

void cLNDTerrain::MarkCliff(int32 a, bool firstSteep, bool secondSteep) {
    const int32 b = a + 1, c = a + mVertexCountX, d = a + mVertexCountX + 1;
    const auto mark = [this](std::initializer_list<int32> corners) {
        for (int32 v : corners)
            mVertices[v].flags |= kVertexFlagCliff;
    };
    if (firstSteep && secondSteep) {
        const float A = mVertices[a].altitude;
        const float hB = mVertices[b].altitude - A, hC = mVertices[c].altitude - A, hD = mVertices[d].altitude - A;
        const bool abcSteep = Steep(Unit({-16.0f * hB, 256.0f, -16.0f * hC}));
        const bool bdcSteep = Steep(Unit({16.0f * (hC - hD), 256.0f, 16.0f * (hB - hD)}));
        if (!abcSteep || !bdcSteep) {
            int32 x = 0, z = 0;
            GetVertex(a, x, z);
            FlipInternalTriangulation(uint32(x), uint32(z), true);
            mVertices[a].flags |= kVertexFlagCliffFlip;
            if (abcSteep)
                mark({a, c, b});
            if (bdcSteep)
                mark({b, c, d});
            return;
        }
    }
    if (firstSteep)
        mark({a, c, d});
    if (secondSteep)
        mark({a, d, b});
}

void cLNDTerrain::DoLighting(const LNDRect& rect) {
    cIVX9LightingManager* lighting = QP::spLightingManager;
    if (!lighting || mVertices.empty())
        return;
    LNDRect r = rect;
    PadRectangle(r, 0);
    const int32 count = r.x1 - r.x0 + 1;
    if (count <= 0)
        return;
    // One row at a time: the normals copied out in the renderer's vector type, six colour bytes a
    // vertex back (primary, then secondary).
    std::vector<cY3DVector3> normals(static_cast<size_t>(count));
    std::vector<uint8> colours(static_cast<size_t>(count) * 6);
    for (int32 z = r.z0; z <= r.z1; ++z) {
        for (int32 i = 0; i < count; ++i) {
            const tLNDVector3& n = mVertices[GetVertIndex(r.x0 + i, z)].normal;
            normals[static_cast<size_t>(i)] = cY3DVector3(n.x, n.y, n.z);
        }
        lighting->GetTerrainVertexColors(z, r.x0, count, normals.data(), sizeof(cY3DVector3), colours.data(), 6);
        for (int32 i = 0; i < count; ++i)
            std::memcpy(mVertices[GetVertIndex(r.x0 + i, z)].litColor, &colours[static_cast<size_t>(i) * 6], 6);
    }
}
