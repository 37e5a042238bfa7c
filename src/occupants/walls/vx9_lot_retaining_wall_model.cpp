#include "occupants/walls/vx9_lot_retaining_wall_model.h"

#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

cJNFastAllocator<cVX9LotRetainingWallModel> cVX9LotRetainingWallModel::sAllocator;

bool cVX9LotRetainingWallModel::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9LotRetainingWallModelIID)
        *out = this;
    else if (iid == kIKWUnknownIID || iid == kIY3DModelInstanceIID)
        *out = static_cast<cIY3DModelInstance*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9LotRetainingWallModel::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVX9LotRetainingWallModel::SetTextureData(const uint32 textureIds[kTextureCount], float repeatLength) {
    std::copy(textureIds, textureIds + kTextureCount, mTextureIds);
    mRepeatLength = repeatLength;
}

bool cVX9LotRetainingWallModel::Init(const float boxMin[3], const float boxMax[3], int32 edge, bool& ok) {
    mWall = WallModel{};
    ok = false;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(boxMin[i]) || !std::isfinite(boxMax[i]) || std::fabs(boxMin[i]) > 1e6f ||
            std::fabs(boxMax[i]) > 1e6f)
            return false;
    if (edge < 0 || edge > 3)
        return false;
    ok = true;
    mWall.edge = edge;
    const cILNDTerrain* terrain = QP::spTerrain;
    if (!terrain)
        return false; // no ground to hold back
    // The lot's vertex rectangle: corners on the 16-unit grid.
    const int32 x0 = static_cast<int32>(std::lround(boxMin[0] / 16.0f));
    const int32 z0 = static_cast<int32>(std::lround(boxMin[2] / 16.0f));
    const int32 x1 = static_cast<int32>(std::lround(boxMax[0] / 16.0f));
    const int32 z1 = static_cast<int32>(std::lround(boxMax[2] / 16.0f));
    int32 ax = x0, az = z0, bx = x1, bz = z0; // edge 0: the row z0
    if (edge == 1) {
        ax = bx = x1;
        az = z0;
        bz = z1;
    } else if (edge == 2) {
        az = bz = z1;
    } else if (edge == 3) {
        ax = bx = x0;
        az = z0;
        bz = z1;
    }
    const float level = boxMax[1];
    bool wall = false;
    float lowest = level, highest = level;
    for (int32 x = ax; x <= bx; ++x)
        for (int32 z = az; z <= bz; ++z) {
            float ground = level;
            if (!terrain->GetAltitudeAtVertex(x, z, ground) || !std::isfinite(ground))
                ground = level;
            const Post post{x, z, std::min(ground, level), std::max(ground, level)};
            wall |= post.top - post.bottom >= kMinimumWallHeight;
            lowest = std::min(lowest, post.bottom);
            highest = std::max(highest, post.top);
            mWall.posts.push_back(post);
        }
    mMin[0] = ax * 16.0f;
    mMin[1] = lowest;
    mMin[2] = az * 16.0f;
    mMax[0] = bx * 16.0f;
    mMax[1] = highest;
    mMax[2] = bz * 16.0f;
    if (!wall)
        mWall.posts.clear();
    return wall;
}

void cVX9LotRetainingWallModel::GetWorldBounds(cY3DBoundingBox& box) const {
    box = cY3DBoundingBox(mMin[0], mMin[1], mMin[2], mMax[0], mMax[1], mMax[2]);
}

void cVX9LotRetainingWallModel::GetWorldBounds(float min[3], float max[3]) const {
    for (int i = 0; i < 3; ++i) {
        min[i] = mMin[i];
        max[i] = mMax[i];
    }
}
