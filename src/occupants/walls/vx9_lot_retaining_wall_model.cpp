#include "occupants/walls/vx9_lot_retaining_wall_model.h"

#include <algorithm>
#include <cmath>

#include <cstddef>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/math/y3d_vector.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

cJNFastAllocator<cVX9LotRetainingWallModel> cVX9LotRetainingWallModel::sAllocator;

namespace {

constexpr uint32 kWallTextureType = 0x7AB50E44;
constexpr uint32 kWallTextureGroup = 0x891B0E1A;
constexpr uint32 kWallUntexturedSortValue = 0xC9862A86;
// The flat-lot flag of a lot.
constexpr uint32 kWallFlatLotFlag = 0x1;

static_assert(sizeof(VX9WallVertex) == sizeof(VX9ColouredVertex));
static_assert(offsetof(VX9WallVertex, r) == offsetof(VX9ColouredVertex, r));
static_assert(offsetof(VX9WallVertex, u) == offsetof(VX9ColouredVertex, u));

// Solid and depth-tested, both sides, depth "less or equal".
uint64 WallState(cIVX93DRender* renderer) {
    static uint64 state = 0;
    static bool made = false;
    if (!made) {
        constexpr int32 opaque[14] = {1, 1, 1, 0, 0, 1, 0, 3, -1, -1, -1, 0, 1, -1};
        made = renderer->PackRenderState(opaque, -1.0f, state);
    }
    return state;
}

} // namespace

cVX9LotRetainingWallModel::~cVX9LotRetainingWallModel() {
    if (mTexture)
        mTexture->Release();
}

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
    BuildTriangles(boxMin, boxMax, edge);
    return wall;
}

void cVX9LotRetainingWallModel::BuildTriangles(const float boxMin[3], const float boxMax[3], int32 edge) {
    const cILNDTerrain* terrain = QP::spTerrain;
    const cIVX9LotManager* lots = QP::spLotManager;
    const float level = boxMax[1];
    const VX9WallEdge wallEdge = VX9WallEdgeFromBox(boxMin[0], boxMin[2], boxMax[0], boxMax[2], edge);
    const auto altitude = [&](int32 x, int32 z) {
        float ground = level;
        if (!terrain || !terrain->GetAltitudeAtVertex(x, z, ground) || !std::isfinite(ground))
            ground = level;
        return ground;
    };
    const auto besideFlatLot = [&](int32 x, int32 z) {
        int32 cx = 0, cz = 0;
        VX9WallOutsideCell(edge, x, z, cx, cz);
        if (!terrain || !lots || cx < 0 || cz < 0 || cx >= terrain->CellCountX() || cz >= terrain->CellCountZ())
            return false;
        const cIVX9Lot* lot = lots->GetLot(cx, cz, false);
        return lot != nullptr && (lot->GetFlags() & kWallFlatLotFlag) != 0;
    };
    VX9BuildWallTriangles(wallEdge, level, altitude, besideFlatLot, mTriangles);
    mIndices.resize(mTriangles.vertices.size());
    for (size_t i = 0; i < mIndices.size(); ++i)
        mIndices[i] = static_cast<uint16>(i);
    mRotation = -1;
}

bool cVX9LotRetainingWallModel::FacesCamera(int32 edge, int32 rotation) {
    return edge == (rotation + 3) % 4 || edge == rotation % 4;
}

void cVX9LotRetainingWallModel::BindTexture(int32 zoom) {
    mZoom = zoom;
    if (mTexture)
        mTexture->Release();
    mTexture = nullptr;
    mBoundTexture = 0;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (!factory)
        return;
    const auto bind = [&](uint32 id) {
        cY3DTextureBinding* binding = nullptr;
        const bool found =
            factory->GetBinding(cKWPersistResourceKey(kWallTextureType, kWallTextureGroup, id), &binding) && binding;
        if (!found && binding)
            binding->Release();
        return found ? binding : nullptr;
    };
    const uint32 id = mTextureIds[zoom];
    if (id == 0)
        return;
    mTexture = bind(id);
    if (!mTexture) {
        // The wall type's texture is missing: the stone every wall can show takes its place.
        mTextureIds[zoom] = kVX9WallFallbackTexture + static_cast<uint32>(zoom);
        mTexture = bind(mTextureIds[zoom]);
    }
    if (mTexture)
        mBoundTexture = mTextureIds[zoom];
}

void cVX9LotRetainingWallModel::Light(int32 rotation) {
    mRotation = rotation;
    cIVX9LightingManager* lighting = QP::spLightingManager;
    if (!lighting)
        return;
    float n[3];
    VX9WallNormal(mWall.edge & 3, n);
    const cY3DVector3 normal(n[0], n[1], n[2]);
    for (VX9WallVertex& v : mTriangles.vertices) {
        lighting->GetColor(cY3DVector3(v.x, v.y, v.z), normal, v.r, v.g, v.b);
        v.a = 0xFF;
    }
}

bool cVX9LotRetainingWallModel::Draw(VX9DrawContext* context, bool highlightPass) {
    cIVX93DRender* renderer = QP::spRenderer;
    if (highlightPass || !renderer)
        return true;
    const int32 zoom = std::clamp(renderer->GetZoomLevel(context), 0, 4);
    const int32 rotation = renderer->GetRotationLevel(context) & 3;
    if (zoom != mZoom)
        BindTexture(zoom);
    if (rotation != mRotation)
        Light(rotation);
    if (mTriangles.segments == 0 || mTriangles.vertices.empty() || !FacesCamera(mWall.edge, rotation) || !mTexture)
        return true;
    renderer->SetRenderState(context, WallState(renderer));
    renderer->ResetShade(context);
    renderer->DrawTriangles(context, mTexture, reinterpret_cast<const VX9ColouredVertex*>(mTriangles.vertices.data()),
                            static_cast<uint32>(mTriangles.vertices.size()), mIndices.data(),
                            static_cast<uint32>(mIndices.size()), kVX9WrapRepeat);
    return true;
}

void cVX9LotRetainingWallModel::GetSortValue(uint32& value) const {
    value = mBoundTexture != 0 ? (mBoundTexture | 0x2A86u) : kWallUntexturedSortValue;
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
