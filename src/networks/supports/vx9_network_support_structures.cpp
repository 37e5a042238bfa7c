#include "networks/supports/vx9_network_support_structures.h"

#include <algorithm>
#include <cfloat>

#include "networks/pieces/vx9_network_occupant.h"
#include "networks/supports/vx9_network_support_struct_info.h"
#include "networks/tool/rules/vx9_tile_neighborhood_compact.h"
#include "networks/tool/vx9_network_cell_info.h"

namespace {

constexpr float kAboveGround = 0.01f;
constexpr float kLipRise = 1.5f, kLipDrop = 3.0f;
constexpr float kTextureScale = 1.0f / 16.0f;
constexpr float kColumnBelowSurface = 1.3f;

constexpr int32 kQuadVertMap[4][5] = {{0, 1, 2, 3, 4}, {3, 0, 1, 2, 4}, {2, 3, 0, 1, 4}, {1, 2, 3, 0, 4}};
constexpr int32 kFlippedQuadVertMap[4][5] = {{3, 2, 1, 0, 4}, {0, 3, 2, 1, 4}, {1, 0, 3, 2, 4}, {2, 1, 0, 3, 4}};
// Both windings of the quad's two triangles.
constexpr uint32 kQuadBothWays[4][3] = {{0, 2, 1}, {1, 2, 3}, {0, 1, 2}, {1, 3, 2}};
constexpr uint32 kColumnTriangle[3] = {0, 1, 2};
constexpr uint32 kFlippedColumnTriangle[3] = {0, 2, 1};

// Corner k's offset in cells from the cell's own corner.
constexpr int32 kCornerDX[4] = {0, 0, 1, 1}, kCornerDZ[4] = {0, 1, 1, 0};

void QuadPoint(const cVX9NetworkCellInfo& c, const tVX9SupportGround& g, int32 point, float out[3], float& ground) {
    if (point == 4) {
        out[0] = (float(c.x) + 0.5f) * g.cellWidth;
        out[2] = (float(c.z) + 0.5f) * g.cellWidth;
        out[1] = (c.heights[0] + c.heights[1] + c.heights[2] + c.heights[3]) * 0.25f;
        ground = (g.corners[0] + g.corners[1] + g.corners[2] + g.corners[3]) * 0.25f;
        return;
    }
    out[0] = float(int32(c.x) + kCornerDX[point]) * g.cellWidth;
    out[2] = float(int32(c.z) + kCornerDZ[point]) * g.cellWidth;
    out[1] = c.heights[point];
    ground = g.corners[point];
}

uint32 LowestTypeOf(uint32 flags) {
    for (uint32 t = 0; t < kVX9NetworkCellTypeCount; ++t)
        if (flags & (1u << t))
            return t;
    return kVX9NetworkCellTypeCount - 1;
}

void AddQuadBothWays(cVX9NetworkOccupant& piece, const float v[4][3], const float uv[4][2], uint32 texture) {
    for (const auto& triangle : kQuadBothWays)
        piece.AddPart(v, uv, triangle, texture);
}

// Texture u along the segment: by x, or by z when the segment runs along z.
float AlongU(const float p[3], bool alongZ) { return (alongZ ? p[2] : p[0]) * kTextureScale; }

} // namespace

int32 VX9DetermineSupportType(const cVX9NetworkCellInfo& c, const tVX9SupportGround& g, float lowestSupport) {
    int32 kind = kVX9SupportNone;
    for (int k = 0; k < 4; ++k) {
        const float d = c.heights[k] - g.corners[k];
        if (d > kAboveGround)
            kind = std::max(kind, d < lowestSupport ? int32(kVX9SupportWalls) : int32(kVX9SupportColumn));
    }
    return kind;
}

void VX9AddNetworkSideLip(cVX9NetworkOccupant& piece, const float p1[3], const float p2[3]) {
    const float v[4][3] = {{p1[0], p1[1] + kLipRise, p1[2]},
                           {p2[0], p2[1] + kLipRise, p2[2]},
                           {p1[0], p1[1] - kLipDrop, p1[2]},
                           {p2[0], p2[1] - kLipDrop, p2[2]}};
    const bool alongZ = p1[0] == p2[0];
    const float uv[4][2] = {{AlongU(v[0], alongZ), 0}, {AlongU(v[1], alongZ), 0}, {AlongU(v[2], alongZ), 1},
                            {AlongU(v[3], alongZ), 1}};
    AddQuadBothWays(piece, v, uv, kVX9SideLipTexture);
}

void VX9AddRetainingWall(cVX9NetworkOccupant& piece, const float pa[3], const float pb[3], float groundA,
                         float groundB, float drop) {
    const float v[4][3] = {{pa[0], pa[1] - drop, pa[2]},
                           {pb[0], pb[1] - drop, pb[2]},
                           {pa[0], groundA, pa[2]},
                           {pb[0], groundB, pb[2]}};
    const bool alongZ = pa[0] == pb[0];
    float uv[4][2];
    for (int k = 0; k < 4; ++k) {
        uv[k][0] = AlongU(v[k], alongZ);
        uv[k][1] = v[k][1] * kTextureScale; // anchored to the world, so neighbouring walls line up
    }
    AddQuadBothWays(piece, v, uv, kVX9RetainingWallTexture);
}

void VX9AddSupportColumnToOccupant(cVX9NetworkOccupant& piece, const float top[4][3], const float bottom[4][3],
                                   bool flip) {
    const uint32* indices = flip ? kFlippedColumnTriangle : kColumnTriangle;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const float t0[2] = {0, top[i][1] * kTextureScale}, t1[2] = {0, bottom[i][1] * kTextureScale};
        const float t2[2] = {1, bottom[j][1] * kTextureScale}, t3[2] = {1, top[j][1] * kTextureScale};
        const float a[4][3] = {{top[i][0], top[i][1], top[i][2]},
                               {bottom[i][0], bottom[i][1], bottom[i][2]},
                               {bottom[j][0], bottom[j][1], bottom[j][2]},
                               {0, 0, 0}};
        const float auv[4][2] = {{t0[0], t0[1]}, {t1[0], t1[1]}, {t2[0], t2[1]}, {0, 0}};
        piece.AddPart(a, auv, indices, kVX9ColumnSideTexture);
        const float b[4][3] = {{top[i][0], top[i][1], top[i][2]},
                               {bottom[j][0], bottom[j][1], bottom[j][2]},
                               {top[j][0], top[j][1], top[j][2]},
                               {0, 0, 0}};
        const float buv[4][2] = {{t0[0], t0[1]}, {t2[0], t2[1]}, {t3[0], t3[1]}, {0, 0}};
        piece.AddPart(b, buv, indices, kVX9ColumnSideTexture);
    }
    const float capUV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const float cap[4][3] = {{top[0][0], top[0][1], top[0][2]},
                             {top[1][0], top[1][1], top[1][2]},
                             {top[2][0], top[2][1], top[2][2]},
                             {top[3][0], top[3][1], top[3][2]}};
    static constexpr uint32 kFirst[3] = {0, 1, 2}, kSecond[3] = {0, 2, 3};
    piece.AddPart(cap, capUV, kFirst, kVX9ColumnTopTexture);
    piece.AddPart(cap, capUV, kSecond, kVX9ColumnTopTexture);
}

void VX9AddSupportPylon(cVX9NetworkOccupant& piece, const cVX9NetworkCellInfo& c,
                        const cVX9NetworkSupportStructInfo& info, const tVX9SupportGround& g) {
    if (info.footprint.size() < 32)
        return;
    const bool flip = piece.GetFlip();
    const uint32 rotation = piece.GetRotation() & 3u;
    const float cx = (float(c.x) + 0.5f) * g.cellWidth, cz = (float(c.z) + 0.5f) * g.cellWidth;
    float ground = FLT_MAX;
    for (float t : g.corners)
        ground = std::min(ground, t);
    float top[4][3], bottom[4][3];
    for (uint32 k = 0; k < 4; ++k) {
        const float fx = info.footprint[8 * rotation + 2 * k], fz = info.footprint[8 * rotation + 2 * k + 1];
        top[k][0] = flip ? cx - fx : cx + fx;
        top[k][2] = cz + fz;
        float y = 0;
        if (!piece.GetAltitude(top[k][0], top[k][2], y))
            y = (c.heights[0] + c.heights[1] + c.heights[2] + c.heights[3]) * 0.25f;
        top[k][1] = y - kColumnBelowSurface;
        bottom[k][0] = top[k][0];
        bottom[k][1] = ground;
        bottom[k][2] = top[k][2];
    }
    VX9AddSupportColumnToOccupant(piece, top, bottom, flip);
}

void VX9AddSupportStructures(cVX9NetworkOccupant& piece, const cVX9NetworkCellInfo& c,
                             const cVX9NetworkSupportStructInfo& info, int32 kind, const tVX9SupportGround& g) {
    const uint32 rotation = piece.GetRotation() & 3u;
    const bool flip = piece.GetFlip();
    const uint32 word = c.edgeFlags[LowestTypeOf(c.networkTypes)];
    // Only whole pairs of points that lie on the quad.
    for (size_t i = 0; i + 1 < info.segments.size(); i += 2) {
        const uint32 s = info.segments[i], t = info.segments[i + 1];
        if (s > 4 || t > 4)
            continue;
        const int32 a = flip ? kFlippedQuadVertMap[rotation][t] : kQuadVertMap[rotation][s];
        const int32 b = flip ? kFlippedQuadVertMap[rotation][s] : kQuadVertMap[rotation][t];
        float pa[3], pb[3], groundA = 0, groundB = 0;
        QuadPoint(c, g, a, pa, groundA);
        QuadPoint(c, g, b, pb, groundB);
        if (!(pa[1] - groundA > kAboveGround) && !(pb[1] - groundB > kAboveGround))
            continue;
        bool lip = true;
        if (a != 4 && b != 4) {
            int32 edge = -1;
            if (a == (b + 1) % 4)
                edge = (4 - b) % 4;
            else if (b == (a + 1) % 4)
                edge = (4 - a) % 4;
            if (edge >= 0 && cVX9TileNeighborhoodCompact::HasConnectionOnEdge(word, uint32(edge)))
                lip = false;
        }
        if (lip)
            VX9AddNetworkSideLip(piece, pa, pb);
        if (kind == kVX9SupportWalls)
            VX9AddRetainingWall(piece, pa, pb, groundA, groundB, lip ? kLipDrop : kAboveGround);
    }
    if (kind == kVX9SupportColumn)
        VX9AddSupportPylon(piece, c, info, g);
}
