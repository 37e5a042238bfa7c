#include "occupants/walls/retaining_wall_triangles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32 NearestVertex(float v) {
    return static_cast<int32>(std::nearbyint(v));
}

} // namespace

VX9WallEdge VX9WallEdgeFromBox(float x0, float z0, float x1, float z1, int32 edge) {
    const int32 west = NearestVertex(x0 / 16.0f + 0.1f), north = NearestVertex(z0 / 16.0f + 0.1f);
    const int32 east = 1 + NearestVertex(x1 / 16.0f - 0.9f), south = 1 + NearestVertex(z1 / 16.0f - 0.9f);
    VX9WallEdge e;
    e.edge = edge >= 0 && edge <= 3 ? edge : 0;
    switch (e.edge) {
    case 1: e.startX = east, e.startZ = north, e.endX = east, e.endZ = south; break;
    case 2: e.startX = west, e.startZ = south, e.endX = east, e.endZ = south; break;
    case 3: e.startX = west, e.startZ = north, e.endX = west, e.endZ = south; break;
    default: e.startX = west, e.startZ = north, e.endX = east, e.endZ = north; break;
    }
    return e;
}

void VX9WallOutsideCell(int32 edge, int32 x, int32 z, int32& cellX, int32& cellZ) {
    cellX = edge == 3 ? x - 1 : x;
    cellZ = edge == 0 ? z - 1 : z;
}

void VX9WallNormal(int32 edge, float out[3]) {
    static constexpr float kEdgeVector[4][3] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    const float* v = kEdgeVector[edge & 3];
    for (int i = 0; i < 3; ++i)
        out[i] = -v[i];
}

void VX9BuildWallTriangles(const VX9WallEdge& edge, float level, const tVX9WallAltitude& altitude,
                           const tVX9WallBesideFlatLot& besideFlatLot, VX9WallBuild& out) {
    out.vertices.clear();
    out.segments = 0;
    const bool alongX = edge.edge == 0 || edge.edge == 2;
    const int32 fixed = alongX ? edge.startZ : edge.startX;
    const int32 first = alongX ? edge.startX : edge.startZ, last = alongX ? edge.endX : edge.endZ;
    const float across = static_cast<float>(fixed) * 16.0f;
    const float big = std::numeric_limits<float>::max();
    float lo = big, hi = -big, bottom = level, top = level;
    const auto vertexAt = [&](int32 i) { return alongX ? altitude(i, fixed) : altitude(fixed, i); };
    const auto put = [&](float along, float y) {
        VX9WallVertex v{};
        v.x = alongX ? along : across + 0.001f;
        v.z = alongX ? across + 0.001f : along;
        v.y = y;
        v.a = 0xFF;
        v.u = kVX9WallTextureScale * along;
        v.v = kVX9WallTextureScale * y;
        out.vertices.push_back(v);
    };
    float a0 = vertexAt(first);
    for (int32 i = first; i < last; ++i) {
        const float s = static_cast<float>(i) * 16.0f, e = s + 16.0f;
        const float a1 = vertexAt(i + 1);
        const bool rises = level < a0 || level < a1;
        const bool flat = besideFlatLot && (alongX ? besideFlatLot(i, fixed) : besideFlatLot(fixed, i));
        if (rises && !flat) {
            const float below = level - 0.2f;
            if (a0 <= below) {
                put(s, a0 - 0.2f), put(e, level - 0.2f), put(e, a1 + 0.2f);
            } else if (a1 <= below) {
                put(s, level - 0.2f), put(e, a1 - 0.2f), put(s, a0 + 0.2f);
            } else {
                put(s, level - 0.2f), put(e, level - 0.2f), put(s, a0 + 0.2f);
                put(s, a0 + 0.2f), put(e, level - 0.2f), put(e, a1 + 0.2f);
            }
            bottom = std::min({bottom, a0, a1});
            top = std::max({top, a0, a1});
            lo = std::min(lo, s);
            hi = std::max(hi, e);
            ++out.segments;
        }
        a0 = a1;
    }
    if (out.segments == 0) {
        const float sx = static_cast<float>(edge.startX) * 16.0f, sz = static_cast<float>(edge.startZ) * 16.0f;
        const float ground = altitude(edge.startX, edge.startZ);
        const float min[3] = {sx, ground, sz};
        for (int i = 0; i < 3; ++i)
            out.min[i] = min[i], out.max[i] = min[i] + 1.0f;
        return;
    }
    lo += 0.001f;
    hi -= 0.001f;
    if (alongX) {
        out.min[0] = lo, out.max[0] = hi, out.min[2] = across + 0.001f, out.max[2] = across + 0.002f;
    } else {
        out.min[2] = lo, out.max[2] = hi, out.min[0] = across + 0.001f, out.max[0] = across + 0.002f;
    }
    out.min[1] = bottom;
    out.max[1] = top;
}

uint32 VX9WallTextureFor(const uint32 ids[5], uint32 zoom, const std::function<bool(uint32)>& available) {
    const uint32 z = std::min<uint32>(zoom, 4);
    const uint32 id = ids[z];
    if (id == 0)
        return 0; // the wall type names no texture for this zoom
    if (!available || available(id))
        return id;
    return kVX9WallFallbackTexture + z;
}
