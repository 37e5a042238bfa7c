#include "occupants/construction/scaffold_model.h"

#include <algorithm>
#include <cmath>

#include "occupants/construction/construction_tuning.h"

namespace {

constexpr int kVertexToCorner[4][4] = {{0, 0, 1, 1}, {2, 2, 3, 3}, {3, 3, 1, 1}, {0, 0, 2, 2}};
constexpr int kLowerVertex[4] = {1, 0, 0, 1};
// The post top takes the square's corners in this order.
constexpr int kTopCorner[4] = {2, 0, 1, 3};

struct Corner {
    float x, z;
};

void Corners(float x0, float z0, float x1, float z1, Corner out[4]) {
    out[0] = {x0, z0};
    out[1] = {x1, z0};
    out[2] = {x0, z1};
    out[3] = {x1, z1};
}

void Quad(VX9ScaffoldVertex* q, const float (&xz)[4][2], float y, float uvScale) {
    for (int i = 0; i < 4; ++i)
        q[i] = {xz[i][0], y, xz[i][1], xz[i][0] * uvScale, xz[i][1] * uvScale};
}

} // namespace

void cVX9ScaffoldModel::Build(const VX9ConstructionTuning& tuning, const cY3DBoundingBox& building, float ground) {
    const float g = tuning.scaffoldGap, w = tuning.plankWidth, p = tuning.postWidth;
    const float top = building.max.y;
    mGround = std::min(ground, building.min.y);
    mBaseHeight = building.min.y + 0.1f;
    const float x0 = building.min.x - g, z0 = building.min.z - g;
    const float x1 = building.max.x + g, z1 = building.max.z + g;
    const float segments = std::floor((top - mBaseHeight) / tuning.segmentHeight) + 1.0f;
    // A building lower than its base, or a box that is no number, still has one segment; a tower
    // taller than any city allows is held to a count the stored form keeps.
    mSegments = segments >= 1.0f ? static_cast<uint32>(std::min(segments, 100000.0f)) : 1;
    mExtent = static_cast<float>(mSegments) * tuning.segmentHeight;

    Corner c[4];
    Corners(x0, z0, x1, z1, c);
    for (int f = 0; f < kFaces; ++f)
        for (int v = 0; v < 4; ++v) {
            const Corner& k = c[kVertexToCorner[f][v]];
            mFaces[f][v] = {k.x, kLowerVertex[v] ? mGround : top, k.z, 0.0f, 0.0f};
        }
    const float planks[4][4][2] = {
        {{x0, z0 + w}, {x0, z0}, {x1, z0}, {x1, z0 + w}},
        {{x1 - w, z1 - w}, {x1 - w, z0 + w}, {x1, z0 + w}, {x1, z1 - w}},
        {{x0, z1}, {x0, z1 - w}, {x1, z1 - w}, {x1, z1}},
        {{x0, z1 - w}, {x0, z0 + w}, {x0 + w, z0 + w}, {x0 + w, z1 - w}},
    };
    for (int i = 0; i < 4; ++i)
        Quad(mPlanks + 4 * i, planks[i], top, tuning.plankTextureScale);
    const float roof[4][2] = {{x0 + w, z1 - w}, {x0 + w, z0 + w}, {x1 - w, z0 + w}, {x1 - w, z1 - w}};
    Quad(mRoof, roof, top, 0.0f);

    for (int k = 0; k < 4; ++k) {
        Corner s[4];
        Corners(c[k].x - p * 0.5f, c[k].z - p * 0.5f, c[k].x + p * 0.5f, c[k].z + p * 0.5f, s);
        VX9ScaffoldColorVertex* post = mPosts + 20 * k;
        for (int f = 0; f < 4; ++f)
            for (int v = 0; v < 4; ++v) {
                const Corner& q = s[kVertexToCorner[f][v]];
                post[4 * f + v] = {q.x, kLowerVertex[v] ? mGround : top + p, q.z, 0x80, 0x80, 0x80, 0xFF};
            }
        for (int v = 0; v < 4; ++v)
            post[16 + v] = {s[kTopCorner[v]].x, top + p, s[kTopCorner[v]].z, 0x80, 0x80, 0x80, 0xFF};
    }
    mScaffoldBounds = cY3DBoundingBox(x0, mGround, z0, x1, top, z1);
    mOccupiedBounds = cY3DBoundingBox(x0 - p, mGround, z0 - p, x1 + p, top, z1 + p);
    mBuilt = true;
}

void cVX9ScaffoldModel::SetHeight(const VX9ConstructionTuning& tuning, float height) {
    mScaffoldBounds.max.y = height;
    for (auto& face : mFaces) {
        face[1].y = height;
        face[2].y = height;
    }
    for (auto& v : mPlanks)
        v.y = height;
    for (auto& v : mRoof)
        v.y = height;
    for (int k = 0; k < 4; ++k) {
        VX9ScaffoldColorVertex* post = mPosts + 20 * k;
        for (int f = 0; f < 4; ++f) {
            post[4 * f + 1].y = height + tuning.postWidth;
            post[4 * f + 2].y = height + tuning.postWidth;
        }
        for (int v = 16; v < 20; ++v)
            post[v].y = height + tuning.postWidth;
    }
}

void VX9DivideLot(float wx0, float wz0, float wx1, float wz1, const cY3DBoundingBox& building, float gap,
                  cY3DBoundingBox rects[8]) {
    const float sx0 = std::max(wx0, building.min.x - gap), sx1 = std::min(wx1, building.max.x + gap);
    const float sz0 = std::max(wz0, building.min.z - gap), sz1 = std::min(wz1, building.max.z + gap);
    const float r[8][4] = {
        {sx0, wz0, sx1, sz0}, {sx1, sz0, wx1, sz1}, {sx0, sz1, sx1, wz1}, {wx0, sz0, sx0, sz1},
        {wx0, wz0, sx0, sz0}, {sx1, wz0, wx1, sz0}, {sx1, sz1, wx1, wz1}, {wx0, sz1, sx0, wz1},
    };
    for (int i = 0; i < 8; ++i)
        rects[i] = cY3DBoundingBox(r[i][0], 0.0f, r[i][1], r[i][2], 1.0f, r[i][3]);
}

void VX9RemoveRectangle(cY3DBoundingBox& rect, const cY3DBoundingBox& cut) {
    const float width = rect.max.x - rect.min.x, depth = rect.max.z - rect.min.z;
    const float areas[4] = {
        width * (cut.min.z - rect.min.z),
        (rect.max.x - cut.max.x) * depth,
        width * (rect.max.z - cut.max.z),
        (cut.min.x - rect.min.x) * depth,
    };
    int best = -1;
    for (int i = 0; i < 4; ++i)
        if (areas[i] > 0.0f && (best < 0 || areas[i] > areas[best]))
            best = i;
    switch (best) {
    case 0: rect.max.z = cut.min.z; break;
    case 1: rect.min.x = cut.max.x; break;
    case 2: rect.min.z = cut.max.z; break;
    case 3: rect.max.x = cut.min.x; break;
    default:
        rect.max.x = rect.min.x;
        rect.max.z = rect.min.z;
        break;
    }
}
