// The lighting manager's answers to "what colour has this surface": colours for a normal (from the
// environment map, or analytic sun and sky light), for a normal at a map position (bent towards the
// sky inside hill shadows), terrain vertex colours with haze, model vertex colours through the six
// axis colours of the view (an ambient cube), and the light of a model instance or of a point on
// the terrain. None changes the manager's state.
//
// The colours for normals do not hold the daylight: the model light multiplies by the global light,
// the terrain's secondary colour carries it through the floor and haze colours, and other callers
// apply the global light themselves.
//
// A float channel becomes a byte as channel x 256 rounded (1.0 gives 255), clamped to 0..255 first,
// so a far haze never wraps a dark colour round to a bright one.
#include <algorithm>
#include <cmath>

#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/lighting/vx9_lighting_tuning.h"

namespace {

const cY3DVector3 kLightAmbient(0.05f, 0.05f, 0.05f);
const cY3DVector3 kSunlightDiffuse(1.0f, 1.0f, 0.8f);
const cY3DVector3 kSkylightDiffuse(0.0f, 0.1f, 0.5f);
const cY3DVector3 kWhite(1.0f, 1.0f, 1.0f);
constexpr float kCornerSampleSize = 50.0f;

constexpr uint32 kOccupantTypeFlora = 0x74758926;
constexpr uint32 kOccupantTypeVehicle = 0xC7CC75F1;
constexpr uint32 kOccupantTypePedestrian = 0x496E5783;
constexpr uint32 kOccupantTypeAircraft = 0x480E6151;
constexpr uint32 kOccupantTypeWatercraft = 0x897F7EC2;
constexpr uint32 kOccupantGroupFlora = 0x5004;
constexpr uint32 kNetworkFlagFlatLit = 0x40000;

cY3DVector3 ClampOne(cY3DVector3 c) {
    c.x = c.x > 1.0f ? 1.0f : c.x;
    c.y = c.y > 1.0f ? 1.0f : c.y;
    c.z = c.z > 1.0f ? 1.0f : c.z;
    return c;
}

void ToBytes(const cY3DVector3& c, uint8& r, uint8& g, uint8& b) {
    r = nY3D::ColorComponentToByte(c.x);
    g = nY3D::ColorComponentToByte(c.y);
    b = nY3D::ColorComponentToByte(c.z);
}

template <class T> const T& At(const void* base, int32 stride, int32 i) {
    return *reinterpret_cast<const T*>(static_cast<const uint8*>(base) + static_cast<ptrdiff_t>(stride) * i);
}

} // namespace

// ---- Helpers ----

cY3DVector3 cVX9LightingManager::EnvironmentLookup(const cVX9ColorMap& map, float a, float b) const {
    const double w = map.width, h = map.height;
    double column = std::floor(w * (1.0 + a) / 2.0);
    double row = std::floor(h * (1.0 + b) / 2.0);
    // A normal longer than 1 (or not a number) must not read outside the map.
    column = column >= w ? w - 1.0 : (column >= 0.0 ? column : 0.0);
    row = row >= h ? h - 1.0 : (row >= 0.0 ? row : 0.0);
    return map.Color(static_cast<uint32>(column), static_cast<uint32>(row));
}

int32 cVX9LightingManager::GridIndex(int32 x, int32 z) const {
    const int32 vx = static_cast<int32>(mVertexCountX), vz = static_cast<int32>(mVertexCountZ);
    if (x < 0 || z < 0 || x >= vx || z >= vz)
        return -1;
    const int32 index = x * mGridStrideX + z * mGridStrideZ + mGridOffset;
    if (index < 0 || static_cast<size_t>(index) >= mShadowHeightGrid.size())
        return -1;
    return index;
}

bool cVX9LightingManager::GetHillShadowAt(int32 x, int32 z, float& shadowHeight, float& altitude) const {
    const int32 i = GridIndex(x, z);
    if (i < 0)
        return false;
    shadowHeight = mShadowHeightGrid[static_cast<size_t>(i)];
    altitude = mAltitudeGrid[static_cast<size_t>(i)];
    return true;
}

bool cVX9LightingManager::HillDepthAt(float x, float z, float height, float& depth) const {
    const float gx = std::floor(x * mInverseCellWidth), gz = std::floor(z * mInverseCellWidth);
    if (!(gx >= 0.0f && gz >= 0.0f && gx < mVertexCountX && gz < mVertexCountZ))
        return false; // off the map: not in a hill shadow
    const int32 i = GridIndex(static_cast<int32>(gx), static_cast<int32>(gz));
    if (i < 0)
        return false;
    depth = mShadowHeightGrid[static_cast<size_t>(i)] - height;
    return true;
}

bool cVX9LightingManager::HillDepthAtVertex(int32 x, int32 z, float& depth) const {
    float shadow, altitude;
    if (!GetHillShadowAt(x, z, shadow, altitude))
        return false;
    depth = shadow - altitude;
    return true;
}

cY3DVector3 cVX9LightingManager::Bent(const cY3DVector3& n, float depth) const {
    const float k = 0.01f * depth * VX9LightingTuning().hillShadowStrength;
    cY3DVector3 bent = n + mSkylightDirection * k;
    if (dot(bent, bent) > 0.0f)
        bent.Normalize();
    return bent;
}

bool cVX9LightingManager::HillDepthAtCellOf(float x, float z, float& depth) const {
    const float cx = std::floor(x * mInverseCellWidth), cz = std::floor(z * mInverseCellWidth);
    // (Also false for NaN.)
    if (!(std::fabs(cx) < 2.0e9f && std::fabs(cz) < 2.0e9f))
        return false;
    return HillDepthAtVertex(static_cast<int32>(cx), static_cast<int32>(cz), depth);
}

float cVX9LightingManager::HazeSquared(const cY3DVector3& position) const {
    const float s = dot(position - mScatterOrigin, mScatterGradient);
    return s * s;
}

// ---- Colours for normals ----

cY3DVector3 cVX9LightingManager::GetColor(const cY3DVector3& normal) {
    const float a = mViewTurn[0][0] * normal.x + mViewTurn[0][1] * normal.z;
    const float b = mViewTurn[1][0] * normal.x + mViewTurn[1][1] * normal.z;
    if (VX9LightingTuning().useEnvironmentMap && mEnvironmentMap)
        return EnvironmentLookup(*mEnvironmentMap, a, b);
    const cY3DVector3 turned(a, normal.y, b);
    cY3DVector3 c = kLightAmbient;
    const float d = dot(turned, mSunlightDirection);
    if (d > 0.0f)
        c += kSunlightDiffuse * d;
    const float e = dot(turned, mSkylightDirection);
    if (e > 0.0f)
        c += kSkylightDiffuse * e;
    return ClampOne(c);
}

cY3DVector3 cVX9LightingManager::GetModelColor(const cY3DVector3& normal) {
    if (VX9LightingTuning().useEnvironmentMap && mModelEnvironmentMap) {
        const float a = mViewTurn[0][0] * normal.x + mViewTurn[0][1] * normal.z;
        const float b = mViewTurn[1][0] * normal.x + mViewTurn[1][1] * normal.z;
        return EnvironmentLookup(*mModelEnvironmentMap, a, b);
    }
    return GetColor(normal);
}

cY3DVector3 cVX9LightingManager::GetColor(const cY3DVector3& normal, const cY3DVector3& position) {
    float depth;
    if (mHillShadowsOn && HillDepthAt(position.x, position.z, position.y, depth) && depth > 0.0f)
        return GetColor(Bent(normal, depth));
    return GetColor(normal);
}

void cVX9LightingManager::GetColor(uint8& r, uint8& g, uint8& b) {
    ToBytes(GetColor(cY3DVector3(0, 1, 0)), r, g, b);
}

void cVX9LightingManager::GetColor(const cY3DVector3& normal, uint8& r, uint8& g, uint8& b) {
    ToBytes(GetColor(normal), r, g, b);
}

void cVX9LightingManager::GetColor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r, uint8& g,
                                   uint8& b) {
    ToBytes(GetColor(normal, position), r, g, b);
}

// ---- Terrain ----

void cVX9LightingManager::GetTerrainColor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r,
                                          uint8& g, uint8& b) {
    const float q = HazeSquared(position);
    cY3DVector3 c;
    float depth;
    if (mHillShadowsOn && HillDepthAtCellOf(position.x, position.z, depth) && depth > 0.0f)
        c = GetColor(Bent(normal, depth));
    else
        c = GetColor(normal);
    ToBytes(c * (1.0f - q), r, g, b);
}

void cVX9LightingManager::GetTerrainColorFloor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r,
                                               uint8& g, uint8& b) {
    const float q = HazeSquared(position);
    const cY3DVector3 c = GetColor(normal);
    ToBytes(mFloorColor * c + mScatterColor * q, r, g, b);
}

void cVX9LightingManager::GetTerrainVertexColors(int32 z, int32 x, int32 count, const cY3DVector3* normals,
                                                 int32 normalStride, uint8* out, int32 outStride) {
    for (int32 i = 0; i < count; ++i) {
        const cY3DVector3& n = At<cY3DVector3>(normals, normalStride, i);
        uint8* o = out + static_cast<ptrdiff_t>(outStride) * i;
        if (mHillShadowsOn) {
            const cY3DVector3 p(static_cast<float>(x + i) * mCellWidth, 0.0f, static_cast<float>(z) * mCellWidth);
            const float q = HazeSquared(p);
            float depth;
            const cY3DVector3 c =
                HillDepthAtVertex(x + i, z, depth) && depth > 0.0f ? GetColor(Bent(n, depth)) : GetColor(n);
            ToBytes(c * (1.0f - q), o[0], o[1], o[2]);
            ToBytes(mFloorColor * c + mScatterColor * q, o[3], o[4], o[5]);
        } else {
            const cY3DVector3 c = GetColor(n);
            ToBytes(c, o[0], o[1], o[2]);
            ToBytes(mFloorColor * c, o[3], o[4], o[5]);
        }
    }
}

void cVX9LightingManager::GetTerrainNormalClamped(float x, float z, cY3DVector3& out) {
    if (mTerrainMap == nullptr) {
        out = cY3DVector3(0, 1, 0);
        return;
    }
    const float maxX = mWorldSizeX - 0.001f, maxZ = mWorldSizeZ - 0.001f;
    x = x > 0.0f ? (x < maxX ? x : maxX) : 0.0f;
    z = z > 0.0f ? (z < maxZ ? z : maxZ) : 0.0f;
    mTerrainMap->GetLerpedNormal(x, z, out);
}

void cVX9LightingManager::GetTerrainLighting(const cY3DVector3& position, uint8& r, uint8& g, uint8& b) {
    cY3DVector3 n;
    GetTerrainNormalClamped(position.x, position.z, n);
    float depth;
    if (mHillShadowsOn && HillDepthAt(position.x, position.z, position.y, depth) && depth > 0.0f)
        n = Bent(n, depth);
    const cY3DVector3 c = GetColor(n);
    ToBytes(c + (kWhite - c) * (1.0f - VX9LightingTuning().terrainShadowAmount), r, g, b);
}

// ---- Models ----

void cVX9LightingManager::GetVertexColors(int32 count, const cY3DVector3* normals, int32 normalStride,
                                          cY3DColorARGB8* out, int32 outStride, const cY3DMatrix3& m) {
    const cY3DVector3* axis = mAxisColors;
    for (int32 i = 0; i < count; ++i) {
        const cY3DVector3 t = m * At<cY3DVector3>(normals, normalStride, i);
        cY3DVector3 c = (t.x >= 0.0f ? axis[0] * t.x : axis[1] * -t.x);
        c += (t.y >= 0.0f ? axis[2] * t.y : axis[3] * -t.y);
        c += (t.z >= 0.0f ? axis[4] * t.z : axis[5] * -t.z);
        c = ClampOne(c);
        auto* o = reinterpret_cast<cY3DColorARGB8*>(reinterpret_cast<uint8*>(out) + static_cast<ptrdiff_t>(outStride) * i);
        ToBytes(c, o->r, o->g, o->b);
        o->a = 255;
    }
}

bool cVX9LightingManager::GetModelLight(cIY3DModelInstance* instance, cY3DVector3* out) {
    const sVX9LightingTuning& t = VX9LightingTuning();
    cY3DBoundingBox box;
    cIKWUnknown* owner = nullptr;
    if (instance != nullptr) {
        instance->GetWorldBounds(box);
        owner = instance->GetOwner();
    }
    float amount = t.modelTerrainShadowAmount;
    void* face = nullptr;
    if (owner != nullptr && owner->QueryInterface(kIVX9OccupantIID, &face)) {
        auto* occupant = static_cast<cIVX9Occupant*>(face);
        void* networkFace = nullptr;
        bool flatLit = false;
        if (owner->QueryInterface(kIVX9NetworkOccupantIID, &networkFace)) {
            auto* network = static_cast<cIVX9NetworkOccupant*>(networkFace);
            flatLit = network->HasNetworkPieceFlag(kNetworkFlagFlatLit);
            network->Release();
        }
        const uint32 type = occupant->GetType();
        const bool flora = type == kOccupantTypeFlora || occupant->IsOccupantGroup(kOccupantGroupFlora);
        occupant->Release();
        if (flatLit) {
            const cY3DVector3 c = GetModelColor(cY3DVector3(0, 1, 0));
            *out = (c + (kWhite - c) * (1.0f - t.modelTerrainShadowAmount)) * mGlobalLight;
            return true;
        }
        if (flora)
            amount = t.floraTerrainShadowAmount;
        else if (type == kOccupantTypeVehicle || type == kOccupantTypePedestrian || type == kOccupantTypeAircraft ||
                 type == kOccupantTypeWatercraft)
            amount = t.automataTerrainShadowAmount;
    }
    if (t.testTerrainShadowing) {
        *out = cY3DVector3(std::fmod((box.min.x + box.max.x) / 2.0f, 256.0f) / 256.0f,
                           std::fmod((box.min.z + box.max.z) / 2.0f, 256.0f) / 256.0f, 1.0f);
        return true;
    }
    cY3DVector3 n(0, 1, 0);
    const float cx = (box.min.x + box.max.x) / 2.0f, cz = (box.min.z + box.max.z) / 2.0f;
    if (!mHillShadowsOn) {
        const float extent = std::max(box.max.x - box.min.x, box.max.z - box.min.z);
        if (extent < kCornerSampleSize) {
            GetTerrainNormalClamped(cx, cz, n);
        } else {
            cY3DVector3 a, b, c, d;
            GetTerrainNormalClamped(box.min.x, box.min.z, a);
            GetTerrainNormalClamped(box.min.x, box.max.z, b);
            GetTerrainNormalClamped(box.max.x, box.min.z, c);
            GetTerrainNormalClamped(box.max.x, box.max.z, d);
            n = (a + b + c + d) * 0.25f;
        }
    } else if (cx >= 0.0f && cx < mWorldSizeX && cz >= 0.0f && cz < mWorldSizeZ) {
        float depth;
        if (HillDepthAt(cx, cz, (box.min.y + box.max.y) / 2.0f, depth) && depth > 0.0f)
            n = Bent(n, depth);
    }
    const cY3DVector3 c = GetModelColor(n);
    *out = (c + (kWhite - c) * (1.0f - amount)) * mGlobalLight;
    return true;
}
