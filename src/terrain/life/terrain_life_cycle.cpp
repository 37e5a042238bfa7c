// The terrain's life with its city: made by class id, started (sizes from the city, subscriptions,
// commands, clock agent and animation ticks, a new terrain when nothing was loaded), the first frames
// after the city is up (its view, textures, the start of edge reconciliation), messages and ticks,
// and the stop that gives everything back.
#include <algorithm>
#include <cmath>

#include "city/city/vx9_city_interface.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "sim/services/vx9_weather_simulator_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_seams.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/water/lnd_surface_water.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kMsgCityPostInit = 0x26D31EC1;
constexpr uint32 kMsgWeatherWeekly = 0x6716A4E6;
constexpr uint32 kMsgViewZoomChanged = 0xA6B79602;
constexpr uint32 kMsgMonthly = 0x66956816;
constexpr uint32 kTickPriority = 0xC0;
constexpr uint32 kFirstCommand = 0x0C4A6AF0;
constexpr uint32 kCommandCount = 7;
constexpr const char* kCommandNames[kCommandCount] = {"GetAltitude",     "SetAltitude", "GetCellAltitude",
                                                      "SetCellAltitude", "GetSeaLevel", "SetSeaLevel",
                                                      "ApplyTerrainBrush"};
constexpr uint32 kSubscriptions[] = {kMsgCityPostInit, kLNDMessageErodeTerrain, kMsgWeatherWeekly,
                                     kMsgViewZoomChanged};

} // namespace

// What the city asks of its components, answered by the terrain.
cLNDTerrain::cLNDTerrain() : mTarget(this) {}

cLNDTerrain::~cLNDTerrain() {
    Shutdown();
    ReleaseCityServices();
    if (mView) {
        cILNDTerrainView* view = mView;
        mView = nullptr;
        view->Release();
    }
}

bool cLNDTerrain::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kILNDTerrainMapIID || iid == kILNDTerrainIID)
        *out = static_cast<cILNDTerrain*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kIVX9ObliterationSourceIID)
        *out = static_cast<cIVX9ObliterationSource*>(this);
    else if (iid == kIVX9SavedSizeCheckIID)
        *out = static_cast<cIVX9SavedSizeCheck*>(this);
    else if (iid == kIVX9TerrainGridIID)
        *out = static_cast<cIVX9TerrainGrid*>(&mGridFace);
    else if (iid == kLNDTerrainImplIID)
        *out = this;
    else
        return false;
    AddRef();
    return true;
}

uint32 cLNDTerrain::AddRef() { return ++mRefCount; }

uint32 cLNDTerrain::Release() {
    if (mRefCount < 2) {
        mRefCount = 1; // Shutdown may hand the terrain around; it must not come back here
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cLNDTerrain::GetKWCLSID() const { return kLNDTerrainCLSID; }

void cLNDTerrain::TakeCityServices() {
    // The city owns the terrain: the terrain keeps a plain pointer to it (a counted one would keep a
    // city that is let go without being shut down alive for ever).
    if (!mCity && QP::spCity)
        mCity = QP::spCity;
    if (!mSurfaceWater && mCity && mCity->GetSurfaceWater()) {
        void* impl = nullptr;
        if (mCity->GetSurfaceWater()->QueryInterface(kLNDSurfaceWaterImplIID, &impl))
            mSurfaceWater = static_cast<cLNDSurfaceWater*>(impl);
    }
    if (mSurfaceWater)
        mSurfaceWater->SetTerrain(this);
}

void cLNDTerrain::AttachSurfaceWater(cLNDSurfaceWater* water) {
    if (water == mSurfaceWater)
        return;
    if (water)
        water->AddRef();
    if (mSurfaceWater)
        mSurfaceWater->Release();
    mSurfaceWater = water;
    if (mSurfaceWater)
        mSurfaceWater->SetTerrain(this);
}

void cLNDTerrain::ReleaseCityServices() {
    if (mSurfaceWater) {
        cLNDSurfaceWater* water = mSurfaceWater;
        mSurfaceWater = nullptr;
        water->SetTerrain(nullptr);
        water->Release();
    }
    mCity = nullptr;
}

void cLNDTerrain::Subscribe() {
    if (cIKWMessageServer2* server = QP::spMS2) {
        for (uint32 type : kSubscriptions)
            server->AddNotification(mTarget, type);
        for (uint32 i = 0; i < kCommandCount; ++i)
            server->AddNotification(mTarget, kFirstCommand + i);
    }
    nJNSysServ::tCommandServer commands;
    if (commands)
        for (uint32 i = 0; i < kCommandCount; ++i)
            commands->RegisterCommand(kFirstCommand + i, kCommandNames[i], nullptr);
    if (!mSimulator && mCity && mCity->GetSimulator()) {
        mSimulator = mCity->GetSimulator();
        mSimulator->AddRef();
        mSimulator->AddAgent(mTarget, 6, cJNString("cLNDTerrain"), 2);
    }
    nJNSysServ::tAnimationTickManager ticks;
    if (ticks)
        ticks->AddTickableObject(mTarget, kTickPriority);
}

void cLNDTerrain::Unsubscribe() {
    nJNSysServ::tAnimationTickManager ticks;
    if (ticks)
        ticks->RemoveTickableObject(mTarget, kTickPriority);
    if (mSimulator) {
        mSimulator->RemoveAgent(mTarget);
        cIVX9Simulator* simulator = mSimulator;
        mSimulator = nullptr;
        simulator->Release();
    }
    if (cIKWMessageServer2* server = QP::spMS2) {
        for (uint32 type : kSubscriptions)
            server->RemoveNotification(mTarget, type);
        for (uint32 i = 0; i < kCommandCount; ++i)
            server->RemoveNotification(mTarget, kFirstCommand + i);
    }
    nJNSysServ::tCommandServer commands;
    if (commands)
        for (uint32 i = 0; i < kCommandCount; ++i)
            commands->UnregisterCommand(kFirstCommand + i);
}

void cLNDTerrain::AllocateVertices() {
    mVertices.assign(static_cast<size_t>(mVertexTotal), tLNDVertexInfo());
    FindMinAndMaxHeights();
}

bool cLNDTerrain::Init() {
    StaticInit();
    if (mInitialized)
        Shutdown();
    TakeCityServices();
    if (!mCity) {
        ReleaseCityServices();
        return false;
    }
    const int32 cellsX = mCity->CellCountX(), cellsZ = mCity->CellCountZ();
    if (cellsX < 1 || cellsZ < 1 || cellsX > kLNDMaxCellCount || cellsZ > kLNDMaxCellCount) {
        MacDebug::MessageToConsole("cLNDTerrain: the city's size (%d x %d cells) has no terrain", cellsX, cellsZ);
        ReleaseCityServices();
        return false;
    }
    mInitialized = true;
    const tLNDTerrainTuning& t = LNDTuning();
    mCellCountX = cellsX;
    mCellCountZ = cellsZ;
    mVertexCountX = cellsX + 1;
    mVertexCountZ = cellsZ + 1;
    mVertexTotal = mVertexCountX * mVertexCountZ;
    mWidth = static_cast<float>(cellsX) * 16.0f;
    mDepth = static_cast<float>(cellsZ) * 16.0f;
    mCitySizeType = mCity->GetCitySizeType();
    // A tuning without a value for this size of city falls back on the highest allowed altitude.
    mMaxNormalHeight = mCitySizeType < t.maxNormalTerrainHeight.size() ? t.maxNormalTerrainHeight[mCitySizeType]
                                                                         : t.maxTerrainHeight;
    const float range = std::trunc(t.waterProximityRangeFactor * 64.0f);
    mWaterProximityRange = static_cast<uint8>(std::isfinite(range) ? std::clamp(range, 0.0f, 255.0f) : 0.0f);
    mWaterProximity.assign(static_cast<size_t>(mVertexTotal), 0);
    mWaterProximityCap = 0; // computed over the whole map first
    mSeaLevel = t.seaLevel;
    const int32 s = mVertexCountX;
    const int32 offsets[8] = {-1, -1 - s, -s, 1 - s, 1, s + 1, s, s - 1};
    std::copy(offsets, offsets + 8, mNeighborOffsets);

    // What a saved city brought is taken when it fits this city; anything else is refused.
    if (mHasLoadedGrid)
        mLoaded = AdoptLoadedGrid();
    mFromSave = mLoaded;
    if (!mLoaded || mVertices.size() != static_cast<size_t>(mVertexTotal))
        AllocateVertices();
    mNormalRows.assign(static_cast<size_t>(2 * mCellCountX), tLNDVector3());
    mSavedDepths.assign(static_cast<size_t>(mVertexTotal), 0.0f);
    Subscribe();
    if (!mLoaded) {
        if (mSurfaceWater)
            mSurfaceWater->Init();
        Create();
    } else {
        FindMinAndMaxHeights();
        if (mSurfaceWater)
            mSurfaceWater->MatchTerrain(*this);
    }
    return true;
}

bool cLNDTerrain::FitsCitySize(int32 cellsX, int32 cellsZ) const {
    return !mHasLoadedGrid || (cellsX >= 0 && cellsZ >= 0 && mLoadedGrid.vertexCountX == uint32(cellsX) + 1 &&
                               mLoadedGrid.vertexCountZ == uint32(cellsZ) + 1);
}

bool cLNDTerrain::AdoptLoadedGrid() {
    tLoadedGrid& g = mLoadedGrid;
    mHasLoadedGrid = false;
    const bool fits = g.vertexCountX == static_cast<uint32>(mVertexCountX) &&
                      g.vertexCountZ == static_cast<uint32>(mVertexCountZ) &&
                      g.altitudes.size() == static_cast<size_t>(mVertexTotal) &&
                      (!g.hasFlags || g.flags.size() == static_cast<size_t>(mVertexTotal));
    if (!fits) {
        MacDebug::MessageToConsole("cLNDTerrain: the saved terrain (%u x %u vertices) does not fit this city "
                                   "(%d x %d); a new terrain is made",
                                   g.vertexCountX, g.vertexCountZ, mVertexCountX, mVertexCountZ);
        g = tLoadedGrid();
        return false;
    }
    AllocateVertices();
    for (int32 i = 0; i < mVertexTotal; ++i) {
        mVertices[i].altitude = g.altitudes[i];
        mVertices[i].flags = g.hasFlags ? g.flags[i] : 0;
    }
    mTerrainType = g.terrainType;
    mMaxNormalHeight = g.maxNormalHeight;
    // The saved sea level, when it is one the sea can be set to here.
    const tLNDTerrainTuning& t = LNDTuning();
    if (g.hasSeaLevel && g.seaLevel >= t.minSeaLevel && g.seaLevel <= t.maxSeaLevel)
        mSeaLevel = g.seaLevel;
    mLoadedWater = std::move(g.water);
    const bool complete = g.hasFlags;
    g = tLoadedGrid();
    return complete;
}

bool cLNDTerrain::Shutdown() {
    if (!mInitialized)
        return true;
    mInitialized = false;
    Unsubscribe();
    if (mView) {
        cILNDTerrainView* view = mView;
        mView = nullptr;
        mViewPresent = false;
        view->Shutdown();
        view->Release();
    }
    ReleaseCityServices();
    mVertices.clear();
    mVertices.shrink_to_fit();
    mSavedDepths.clear();
    mLoadedWater.clear();
    mWaterProximity.clear();
    mAshRegions.clear();
    mDecalCounts.clear();
    mFlooding = false;
    mPostCityInitDone = false;
    mStartupTicks = 0;
    // A terrain started again makes a new ground: what was loaded went with the vertex array.
    mLoaded = false;
    // No grid is left: every count readers keep to is 0, so none of them reads the freed vertices.
    mVertexTotal = 0;
    mVertexCountX = mVertexCountZ = 0;
    mCellCountX = mCellCountZ = 0;
    mWaterVertexCount = 0;
    return true;
}

void cLNDTerrain::SetView(cILNDTerrainView* view) {
    if (view)
        view->AddRef();
    if (mView)
        mView->Release();
    mView = view;
    mViewPresent = view != nullptr;
}

void cLNDTerrain::DoPostCityInit() {
    mPostCityInitDone = true;
    // The camera's zoom picks the texture spread and the brush sizes from here on.
    if (const cIVX9ViewUtilities* utilities = QP::spViewUtilities) {
        int32 zoom = 0, rotation = 0;
        utilities->GetZoomAndRotation(zoom, rotation);
        SetZoomIndex(static_cast<uint32>(std::max(zoom, 0)));
    }
    if (!mView) {
        void* made = nullptr;
        cIKWCOM* com = KWCOM();
        if (com && com->GetClassObject(kLNDTerrainView3DCLSID, kILNDTerrainViewIID, &made) && made) {
            mView = static_cast<cILNDTerrainView*>(made);
        }
    }
    if (mView) {
        mView->Init(this);
        mViewPresent = true;
    }
    if (QP::spWeatherSim)
        QP::spWeatherSim->DoPostCityInit();
    CalculateNormalsAndAssignCliffTextures(CityRect());
    LNDRect all = CityRect();
    AssignSurfaceTexturesAndColors(all);
}

void cLNDTerrain::DoAnimationTick(uint32 elapsed) {
    if (GetView() && mStartupTicks < 2) {
        if (++mStartupTicks == 2) {
            cILNDTerrainDialogs* dialogs = LNDGetTerrainDialogs();
            if (dialogs && dialogs->GetReconcileEdgesAtStart())
                PostToSelf(kLNDMessageReconcileEdges);
            else
                Post(kLNDMessageEdgeReconciliationDone);
        }
    }
    if (mFlooding)
        DoFloodFlowStep();
    TickVolcanicAshRegions(elapsed);
    mWaterProximityTimer += std::min<uint32>(elapsed, 0xFFFFFFFFu - mWaterProximityTimer);
    if (mWaterProximityTimer >= 10000000 && !mPendingProximity.IsEmpty())
        ComputeWaterProximityValues(CityRect());
}

bool cLNDTerrain::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    const uint32 type = message->GetType();
    switch (type) {
    case kLNDMessageReconcileEdges: {
        cILNDTerrainDialogs* dialogs = LNDGetTerrainDialogs();
        if (dialogs && dialogs->IsModalWindowUp())
            PostToSelf(kLNDMessageReconcileEdges);
        else
            ReconcileEdgesWithNeighboringCities(false, true, true);
        break;
    }
    case kMsgViewZoomChanged:
        if (const auto* settings = static_cast<const uint32*>(standard->GetVoid2())) {
            const uint32 zoom = std::min<uint32>(settings[0], kLNDZoomCount - 1);
            if (zoom != mZoom) {
                mZoom = zoom;
                LNDRect all = CityRect();
                AssignSurfaceTexturesAndColors(all);
            }
        }
        break;
    case kVX9MessageAnimationTick:
        DoAnimationTick(standard->GetData2());
        break;
    case kMsgCityPostInit:
        if (!mPostCityInitDone)
            DoPostCityInit();
        break;
    case kMsgMonthly:
        if (LNDTuning().simulationEnabled)
            DoMonthlySimulation();
        break;
    case kLNDMessageErodeTerrain:
        DoErosion(standard->GetData1(), false);
        RedisplayTerrain(true, true, CityRect(), 1);
        break;
    default:
        if (type >= kFirstCommand && type < kFirstCommand + kCommandCount)
            RunCommand(type, static_cast<cIKWCommandParameterSet*>(standard->GetVoid1()),
                       static_cast<cIKWCommandParameterSet*>(standard->GetVoid2()));
        break;
    }
    return true;
}

bool cLNDTerrain::SetTerrainType(int32 type) {
    if (type == mTerrainType)
        return true;
    mTerrainType = type;
    Post(kLNDMessageTerrainTypeChanged, static_cast<uint32>(type));
    LNDRect all = CityRect();
    AssignSurfaceTexturesAndColors(all);
    RedisplayTerrain(false, false, CityRect(), 0);
    return true;
}
