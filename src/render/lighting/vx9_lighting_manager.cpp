// The lighting manager's life cycle, messages, time of day, tint and per-view set-up.
#include "render/lighting/vx9_lighting_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "gfx2d/holders/qp_buffer.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/camera/vx9_camera_control.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "render/lighting/vx9_lighting_tuning.h"
#include "render/properties/vx9_render_property_ids.h"
#include "sim/services/vx9_weather_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kLightingExemplarType = 0x6534284A;
constexpr uint32 kLightingExemplarGroup = 0xA9189CF0;
constexpr uint32 kColorMapGroup = 0xA9179251;
constexpr float kDegrees = 0.017453292f;

const uint32 kMessages[] = {kVX9MsgTuningReloaded,         kVX9MsgRenderPropertiesChanged,
                            kVX9MsgCityInitialized,        kVX9MsgViewZoomRotationChanged,
                            kVX9MsgTerrainLongOperationBegin, kVX9MsgTerrainLongOperationEnd,
                            kVX9MsgTerrainAltitudesChanged};

cY3DVector3 Normalized(cY3DVector3 v) {
    v.Normalize();
    return v;
}

template <class T> T Interpolate(const std::vector<T>& keys, float f) {
    if (keys.empty())
        return T();
    if (keys.size() == 1)
        return keys[0];
    const float s = f * static_cast<float>(keys.size() - 1);
    const float floorS = std::floor(s);
    size_t i = static_cast<size_t>(floorS);
    if (i > keys.size() - 2)
        i = keys.size() - 2;
    const float r = s - floorS;
    if (!(r > 0.0f))
        return keys[i];
    return keys[i] * (1.0f - r) + keys[i + 1] * r;
}

float Distance(const cY3DVector3& a, const cY3DVector3& b) {
    const cY3DVector3 d = a - b;
    return std::sqrt(dot(d, d));
}

// The blend of a time-and-month map at day fraction f (x) and month fraction g (y). The column
// after the last one is the first: the map's day wraps at midnight.
cY3DVector3 SampleDayMap(const cVX9ColorMap& map, float f, float g) {
    const float x = f * static_cast<float>(map.width);
    const float x0f = std::floor(x);
    uint32 x0 = static_cast<uint32>(x0f);
    uint32 x1 = static_cast<uint32>(std::ceil(x));
    if (x0 >= map.width)
        x0 = map.width - 1;
    if (x1 >= map.width)
        x1 = 0;
    uint32 y = static_cast<uint32>(std::floor(g * static_cast<float>(map.height)));
    if (y >= map.height)
        y = map.height - 1;
    return lerp(map.Color(x0, y), map.Color(x1, y), x - x0f);
}

bool RenderBool(uint32 id, bool fallback) {
    return QP::spRenderProperties != nullptr ? QP::spRenderProperties->BoolValue(id) : fallback;
}

int32 RenderInt(uint32 id, int32 fallback) {
    return QP::spRenderProperties != nullptr ? QP::spRenderProperties->IntValue(id) : fallback;
}

} // namespace

// ---- Colour maps ----

cY3DVector3 cVX9ColorMap::Color(uint32 x, uint32 y) const {
    const uint8* p = image.Pixel(x, y);
    return cY3DVector3(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
}

std::unique_ptr<cVX9ColorMap> CreateColorMap(uint32 instance) {
    cQPBuffer holder(kQPImageResourceType, kColorMapGroup, instance, cKWBufferColorType::kColorTypeARGB8888);
    if (!holder.Load() || holder.Buffer() == nullptr)
        return nullptr;
    auto map = std::make_unique<cVX9ColorMap>();
    if (!ExtractImageFromBuffer(holder.Buffer(), &map->image))
        return nullptr;
    map->width = holder.Buffer()->Width();
    map->height = holder.Buffer()->Height();
    return map;
}

bool ExtractImageFromBuffer(cIKWBuffer* buffer, cImageARGB8* image) {
    if (buffer == nullptr || image == nullptr)
        return false;
    const uint32 w = buffer->Width(), h = buffer->Height();
    if (w == 0 || h == 0)
        return false;
    image->rowLength = w;
    image->pixels.resize(size_t(w) * h * 4);
    for (uint32 y = 0; y < h; ++y) {
        for (uint32 x = 0; x < w; ++x) {
            const uint32 argb = buffer->GetPixel(static_cast<int32>(x), static_cast<int32>(y));
            uint8* p = image->Pixel(x, y);
            p[0] = static_cast<uint8>(argb >> 16);
            p[1] = static_cast<uint8>(argb >> 8);
            p[2] = static_cast<uint8>(argb);
            p[3] = static_cast<uint8>(argb >> 24);
        }
    }
    return true;
}

std::unique_ptr<cVX9ColorMap> MakeTestPattern() {
    auto map = std::make_unique<cVX9ColorMap>();
    map->width = map->height = 64;
    map->image.rowLength = 64;
    map->image.pixels.resize(64 * 64 * 4);
    for (uint32 y = 0; y < 64; ++y) {
        for (uint32 x = 0; x < 64; ++x) {
            uint8* p = map->image.Pixel(x, y);
            p[0] = x > 32 ? 255 : 0;
            p[1] = y > 32 ? 255 : 0;
            p[2] = 0;
            p[3] = 255;
        }
    }
    return map;
}

// ---- Object ----

cVX9LightingManager::cVX9LightingManager() = default;

cVX9LightingManager::~cVX9LightingManager() {
    if (mTerrain != nullptr)
        mTerrain->Release();
    if (mTerrainMap != nullptr)
        mTerrainMap->Release();
    if (mTuningHolder != nullptr)
        mTuningHolder->Release();
}

bool cVX9LightingManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9LightingManagerIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9LightingManager*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9LightingManager::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVX9LightingManager::Init() {
    if (mInitialized)
        return false;
    // Marked first, so that a shutdown undoes a start that ran out of memory part way.
    mInitialized = true;
    mHillShadowsOn = RenderInt(kRPShadowQuality, 2) >= 2;
    bool tuningFound = false;
    if (QP::spRM != nullptr) {
        void* out = nullptr;
        if (QP::spRM->GetResource(cKWPersistResourceKey(kLightingExemplarType, kLightingExemplarGroup, 1),
                                  kIVXResExemplarIID, &out, 0, nullptr)) {
            auto* exemplar = static_cast<cIVXResExemplar*>(out);
            cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
            if (holder != nullptr) {
                tuningFound = true;
                holder->AddRef();
                if (mTuningHolder != nullptr)
                    mTuningHolder->Release();
                mTuningHolder = holder;
            }
            exemplar->Release();
        }
    }
    // The tuning is shared by the whole program: a manager made after another (a second city, a
    // test) starts from the built-in values, not from what the earlier one read.
    VX9ResetLightingTuning();
    ReadProperties();
    // The update threshold the player set in the render properties (their settings file, the
    // command line, or a change while an earlier city was open) came before this manager was there
    // to be told of it: it is taken here. At its built-in value it leaves the exemplar's in force.
    if (QP::spRenderProperties != nullptr) {
        const float delta = QP::spRenderProperties->FloatValue(kRPLightingUpdateDelta);
        if (delta >= 0.0f && std::isfinite(delta) && delta != sVX9LightingTuning().lightingUpdateDelta)
            VX9LightingTuning().lightingUpdateDelta = delta;
    }
    if (VX9LightingTuning().testEnvironmentMap) {
        mEnvironmentMap = MakeTestPattern();
        mModelEnvironmentMap = MakeTestPattern();
    } else {
        SetColorMap(kVX9EnvironmentMapInstance, CreateColorMap(kVX9EnvironmentMapInstance));
        SetColorMap(kVX9ModelEnvironmentMapInstance, CreateColorMap(kVX9ModelEnvironmentMapInstance));
        SetColorMap(kVX9LightMapInstance, CreateColorMap(kVX9LightMapInstance));
        SetColorMap(kVX9ScatterMapInstance, CreateColorMap(kVX9ScatterMapInstance));
    }
    ReportMissingContent(tuningFound);
    if (QP::spMS2 != nullptr) {
        for (uint32 type : kMessages)
            QP::spMS2->AddNotification(this, type);
    }
    // The light's directions for the view as it is now: without them, until the first zoom or
    // rotation change, everything would be lit by the ambient light alone.
    {
        int32 zoom, rotation;
        CurrentView(zoom, rotation);
        DoZoomAndRotationChange(zoom, rotation);
    }
    // The month of the simulation date, so that a city loaded in summer is not lit as in January
    // until its first midnight.
    ReadSeasonMonth();
    SetTimeDependentLightingValues();
    // What the night messages are measured against: the light as it is now.
    mNotifiedDaylight = mDaylight;
    mNight = mDaylight.x < VX9LightingTuning().nightThreshold;
    return true;
}

bool cVX9LightingManager::Shutdown() {
    if (!mInitialized)
        return false;
    if (QP::spMS2 != nullptr) {
        for (uint32 type : kMessages)
            QP::spMS2->RemoveNotification(this, type);
    }
    if (mTuningHolder != nullptr)
        mTuningHolder->Release();
    mTuningHolder = nullptr;
    if (mTerrainMap != nullptr)
        mTerrainMap->Release();
    mTerrainMap = nullptr;
    mEnvironmentMap.reset();
    mModelEnvironmentMap.reset();
    mLightMap.reset();
    mScatterMap.reset();
    mDarkestLight = 0.0f;
    mInitialized = false;
    return true;
}

void cVX9LightingManager::ReportMissingContent(bool tuningFound) const {
    // Without its content the view is lit by the built-in values, the same at every hour: say so
    // once, at the start, rather than leave the player to guess why night never falls.
    std::string missing;
    if (!tuningFound)
        missing += " the lighting exemplar (0x6534284A, 0xA9189CF0, 0x00000001);";
    const struct {
        const std::unique_ptr<cVX9ColorMap>& map;
        uint32 instance;
        const char* name;
    } maps[] = {{mEnvironmentMap, kVX9EnvironmentMapInstance, "environment map"},
                {mModelEnvironmentMap, kVX9ModelEnvironmentMapInstance, "model environment map"},
                {mLightMap, kVX9LightMapInstance, "light map"},
                {mScatterMap, kVX9ScatterMapInstance, "scatter map"}};
    for (const auto& m : maps) {
        if (m.map)
            continue;
        char text[96];
        std::snprintf(text, sizeof text, " the %s (image 0x%08X in group 0x%08X);", m.name, m.instance,
                      kColorMapGroup);
        missing += text;
    }
    if (missing.empty())
        return;
    missing.pop_back();
    MacDebug::MessageToConsole("Lighting: not found:%s. The built-in light stands in.", missing.c_str());
}

void cVX9LightingManager::SetColorMap(uint32 which, std::unique_ptr<cVX9ColorMap> map) {
    switch (which) {
    case kVX9EnvironmentMapInstance:
        mEnvironmentMap = std::move(map);
        break;
    case kVX9ModelEnvironmentMapInstance:
        mModelEnvironmentMap = std::move(map);
        break;
    case kVX9LightMapInstance:
        mLightMap = std::move(map);
        mDarkestLight = 0.0f;
        if (mLightMap) {
            uint8 darkest = 255;
            for (uint32 y = 0; y < mLightMap->height; ++y)
                for (uint32 x = 0; x < mLightMap->width; ++x)
                    darkest = std::min(darkest, mLightMap->image.Pixel(x, y)[0]);
            mDarkestLight = darkest / 255.0f;
        }
        break;
    case kVX9ScatterMapInstance:
        mScatterMap = std::move(map);
        break;
    default:
        break;
    }
}

void cVX9LightingManager::ReadProperties() {
    VX9ReadLightingTuning(mTuningHolder);
    const sVX9LightingTuning& t = VX9LightingTuning();
    mGlobalLight = mDaylight = t.daytimeLight;
    mFloorColor = t.daytimeLight * t.textureFloor;
    mScatterStrength = t.scatterStrength;
    const cY3DVector3& night = t.nighttimeLight;
    const cY3DVector3& day = t.daytimeLight;
    mLightKeys = {night, night, day, day, day, day, night, night};
    mScatterStrengthKeys = {0.0f, t.scatterStrength, t.scatterStrength, 0.0f};
    mScatterColorKeys = {t.scatterColor};
    const float d = t.sunDirection * kDegrees;
    const float p = t.sunPitch * kDegrees;
    mBaseSunDirection = cY3DVector3(std::cos(p) * std::sin(d), -std::sin(p), -std::cos(p) * std::cos(d));
}

void cVX9LightingManager::ReadSeasonMonth() {
    if (QP::spWeatherSim == nullptr)
        return;
    const int32 month = QP::spWeatherSim->GetCurrentSeasonMonth() - 1;
    mMonth = month < 0 ? 0 : (month > 11 ? 11 : month);
}

// ---- Time of day ----

bool cVX9LightingManager::SetTimeOfDay(float hours) {
    if (!std::isfinite(hours))
        return false;
    hours = std::fmod(hours, 24.0f);
    if (hours < 0.0f)
        hours += 24.0f;
    if (hours < mTimeOfDay)
        ReadSeasonMonth();
    mTimeOfDay = hours;
    SetTimeDependentLightingValues();
    const sVX9LightingTuning& t = VX9LightingTuning();
    if (!(Distance(mGlobalLight, mNotifiedGlobalLight) > t.lightingUpdateDelta))
        return false;
    const bool wasNight = mNotifiedDaylight.x < t.nightThreshold;
    const bool isNight = mDaylight.x < t.nightThreshold;
    // Without a terrain nobody is told, but the light counts as reported, so that the view redraws
    // when the light changes and not at every tick until a terrain exists.
    if (mTerrainMap != nullptr && QP::spMS2 != nullptr) {
        if (wasNight != isNight && !RenderBool(kRPRenderSnapshot, false))
            PostNightChange(isNight);
        float d = t.nightThreshold - mDarkestLight;
        if (d == 0.0f)
            d = 0.0001f;
        mDayShadowFactor = std::max(0.0f, (mDaylight.x - t.nightThreshold) / (1.0f - t.nightThreshold));
        mNightFactor = std::max(0.0f, 1.0f - (mDaylight.x - mDarkestLight) / d);
        SendLightingChanged();
    }
    mNotifiedGlobalLight = mGlobalLight;
    mNotifiedDaylight = mDaylight;
    mNight = isNight;
    return true;
}

void cVX9LightingManager::SetTimeDependentLightingValues() {
    const float f = mTimeOfDay / 24.0f;
    const float g = (static_cast<float>(mMonth) + 0.5f) / 12.0f;
    mDaylight = mLightMap ? SampleDayMap(*mLightMap, f, g) : Interpolate(mLightKeys, f);
    if (RenderBool(kRPRenderSnapshot, false)) {
        mScatterColor = cY3DVector3();
        mScatterStrength = 0.0f;
    } else {
        mScatterColor = mScatterMap ? SampleDayMap(*mScatterMap, f, g) : Interpolate(mScatterColorKeys, f);
        mScatterStrength = Interpolate(mScatterStrengthKeys, f);
    }
    if (mTintOn) {
        mGlobalLight = mDaylight + (mTintColor - mDaylight) * mTintAmount;
        mScatterColor = mScatterColor + (mTintColor - mScatterColor) * mTintAmount;
    } else {
        mGlobalLight = mDaylight;
    }
    mFloorColor = mGlobalLight * VX9LightingTuning().textureFloor;
}

void cVX9LightingManager::SetLightingTint(const cY3DVector3& colour, float amount) {
    mTintOn = true;
    mTintColor = colour;
    mTintAmount = amount;
    if (SetTimeOfDay(mTimeOfDay))
        ForceFullRedraw();
}

void cVX9LightingManager::ResetLightingTint() {
    mTintOn = false;
    if (SetTimeOfDay(mTimeOfDay))
        ForceFullRedraw();
}

void cVX9LightingManager::ForceFullRedraw() {
    if (QP::spRenderer != nullptr)
        QP::spRenderer->ForceFullRedraw();
}

void cVX9LightingManager::SendLightingChanged() {
    if (QP::spMS2 == nullptr)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgLightingChanged);
    message->SetData1(std::bit_cast<uint32>(mDayShadowFactor));
    message->SetData2(std::bit_cast<uint32>(mNightFactor));
    QP::spMS2->MessageSend(message);
}

void cVX9LightingManager::PostNightChange(bool nightBegan) {
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(nightBegan ? kVX9MsgLightingNightBegan : kVX9MsgLightingDayBegan);
    QP::spMS2->MessagePost(message, false);
}

// ---- The view ----

void cVX9LightingManager::CurrentView(int32& zoom, int32& rotation) const {
    zoom = 0;
    rotation = 0;
    if (QP::spViewUtilities != nullptr)
        QP::spViewUtilities->GetZoomAndRotation(zoom, rotation);
}

void cVX9LightingManager::DoZoomAndRotationChange(int32 zoom, int32 rotation) {
    rotation = ((rotation % 4) + 4) % 4;
    zoom = zoom < 0 ? 0 : (zoom > 4 ? 4 : zoom);
    mSunlightDirection = Normalized(cY3DVector3(-1.0f, 1.0f, 1.0f));
    mSkylightDirection = Normalized(cY3DVector3(1.0f, 0.5f, -1.0f));
    mShadowDirection = mBaseSunDirection;
    VX9RotateVector(mSunlightDirection, rotation);
    VX9RotateVector(mSkylightDirection, rotation);
    VX9RotateVector(mShadowDirection, rotation);

    const double theta = -1.5707963705062866 * rotation;
    mViewTurn[0][0] = static_cast<float>(std::cos(theta));
    mViewTurn[0][1] = static_cast<float>(-std::sin(theta));
    mViewTurn[1][0] = static_cast<float>(std::sin(theta));
    mViewTurn[1][1] = static_cast<float>(std::cos(theta));

    const float w = mWorldSizeX, d = mWorldSizeZ;
    cY3DVector3 origin(-w / 2.0f, 0.0f, d / 2.0f);
    VX9RotateVector(origin, rotation);
    mScatterOrigin = origin + cY3DVector3(w / 2.0f, 0.0f, d / 2.0f);
    // Before a terrain is known the depth is 0: no haze rather than a division by it.
    cY3DVector3 gradient(0.0f, 0.0f, d > 0.0f ? -mScatterStrength / (std::exp2(static_cast<float>(zoom)) * d) : 0.0f);
    VX9RotateVector(gradient, rotation);
    mScatterGradient = gradient;

    if (mTerrainMap != nullptr) {
        SetGridLayout(rotation);
        if (mHillShadowsOn && !mAltitudeGrid.empty()) {
            const int32 vx = static_cast<int32>(mVertexCountX), vz = static_cast<int32>(mVertexCountZ);
            mTerrainMap->GetAltitudes(VX9Rect<int32>(0, 0, vx - 1, vz - 1), mAltitudeGrid.data() + mGridOffset,
                                      mGridStrideZ, mGridStrideX);
            FindHillShadows();
        }
    }

    static const cY3DVector3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i)
        mAxisColors[i] = GetModelColor(kAxes[i]);
}

void cVX9LightingManager::TakeTerrain() {
    cIVX9TerrainGrid* terrain = VX9QueryTerrainGrid(QP::spTerrain);
    cIVX9TerrainGrid* map = VX9QueryTerrainGrid(QP::spTerrain);
    if (mTerrain != nullptr)
        mTerrain->Release();
    if (mTerrainMap != nullptr)
        mTerrainMap->Release();
    // A terrain without cells (a city made without a size) has no vertices to read: it is not taken.
    if (map != nullptr && (map->CellCountX() == 0 || map->CellCountZ() == 0)) {
        terrain->Release();
        map->Release();
        terrain = map = nullptr;
    }
    mTerrain = terrain;
    mTerrainMap = map;
    if (mTerrain != nullptr)
        mBatching = false;
    if (mTerrainMap == nullptr)
        return;
    mCellWidth = mTerrainMap->CellWidth();
    if (!(mCellWidth > 0.0f) || !std::isfinite(mCellWidth))
        mCellWidth = 16.0f;
    mInverseCellWidth = 1.0f / mCellWidth;
    mCellCountX = static_cast<float>(mTerrainMap->CellCountX());
    mCellCountZ = static_cast<float>(mTerrainMap->CellCountZ());
    mVertexCountX = mCellCountX + 1.0f;
    mVertexCountZ = mCellCountZ + 1.0f;
    mWorldSizeX = mCellWidth * mCellCountX;
    mWorldSizeZ = mCellWidth * mCellCountZ;
    const size_t entries = static_cast<size_t>(mVertexCountX) * static_cast<size_t>(mVertexCountZ);
    mAltitudeGrid.assign(entries, 0.0f);
    mShadowHeightGrid.assign(entries, 0.0f);
    ReadSeasonMonth();
    int32 zoom, rotation;
    CurrentView(zoom, rotation);
    DoZoomAndRotationChange(zoom, rotation);
}

// ---- Messages ----

bool cVX9LightingManager::DoMessage(cIKWMessage2* message) {
    const uint32 type = message->GetType();
    cIKWMessage2Standard* standard = nullptr;
    message->QueryInterface(kIKWMessage2StandardIID, reinterpret_cast<void**>(&standard));
    switch (type) {
    case kVX9MsgTuningReloaded:
        ReadProperties();
        break;
    case kVX9MsgRenderPropertiesChanged: {
        if (QP::spRenderProperties != nullptr) {
            const float delta = QP::spRenderProperties->FloatValue(kRPLightingUpdateDelta);
            if (delta >= 0.0f && std::isfinite(delta))
                VX9LightingTuning().lightingUpdateDelta = delta;
        }
        const bool hillShadows = RenderInt(kRPShadowQuality, 2) >= 2;
        if (hillShadows != mHillShadowsOn) {
            mHillShadowsOn = hillShadows;
            int32 zoom, rotation;
            CurrentView(zoom, rotation);
            DoZoomAndRotationChange(zoom, rotation);
            SendLightingChanged();
            ForceFullRedraw();
        }
        break;
    }
    case kVX9MsgCityInitialized:
        TakeTerrain();
        break;
    case kVX9MsgViewZoomRotationChanged:
        if (standard != nullptr && standard->GetVoid2() != nullptr) {
            const int32* pair = static_cast<const int32*>(standard->GetVoid2());
            DoZoomAndRotationChange(pair[0], pair[1]);
        }
        break;
    case kVX9MsgTerrainLongOperationBegin:
        mBatching = true;
        mPendingRect = VX9Rect<int32>(static_cast<int32>(mVertexCountX), static_cast<int32>(mVertexCountZ), 0, 0);
        break;
    case kVX9MsgTerrainLongOperationEnd:
        EndLongOperation();
        break;
    case kVX9MsgTerrainAltitudesChanged:
        if (standard != nullptr) {
            const uint32 xs = standard->GetData1(), zs = standard->GetData2();
            UpdateHillShadows(VX9Rect<int32>(static_cast<int32>(xs >> 16), static_cast<int32>(zs >> 16),
                                             static_cast<int32>(xs & 0xFFFF), static_cast<int32>(zs & 0xFFFF)));
        }
        break;
    default:
        break;
    }
    if (standard != nullptr)
        standard->Release();
    return true;
}
