#include "develop/buildings/vx9_building_development_simulator.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "city/city/vx9_city_interface.h"
#include "city/grid/city_cell_extent.h"
#include "city/grid/vx9_sim_grid.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/buildings/vx9_building_type_registry.h"
#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "develop/interfaces/vx9_growth_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_foundation_occupant.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "sim/services/vx9_demand_interface.h"
#include "sim/services/vx9_land_value_simulator_interface.h"
#include "sim/services/vx9_power_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/data/kw_variant.h"
#include "util/system/random/jn_random.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kDevTuningResourceRange = 0x47E2C380;
constexpr uint32 kDevTuningResourcesPerDemand = 0x47E2C381;
constexpr uint32 kDevTuningWeightBonus = 0x47E2C382;
constexpr uint32 kDevTuningStageMultipliers = 0x47E2C383;
constexpr uint32 kDevPreviewProperty = 0x029244DB;
constexpr uint32 kDevSpecialGroupA = 0x150A;
constexpr uint32 kDevSpecialGroupB = 0x150B;
constexpr uint32 kDevDifficultyLevels = 3;
constexpr uint32 kDevSeedSalt = 0x0C09C0B8;
constexpr uint32 kDevInterfaceGrowthDeveloper = 0xE7CDD662;
// The most entries a stored record's tables may claim: the developer types, and for the growth
// marks and failed attempts a tract per cell of the largest city.
constexpr uint32 kDevMostDevelopers = 256;
constexpr uint32 kDevMostSpecialBuildings = 1u << 20;
constexpr uint32 kDevMostTracts = uint32(kVX9MaxCityCellCount) * uint32(kVX9MaxCityCellCount);

const uint32 kDevSubscriptions[] = {kVX9MsgLotStateChanged, kVX9MsgTerrainChanged, kVX9MsgOccupantInserted,
                                    kVX9MsgOccupantRemoved, kVX9CommandPlaceBuilding};
// Day, month and idle. No begin agent: the clock holds the date while a begin agent waits, so a
// city read from its file would run one tick behind the city that kept running; the first monthly
// start comes with the first month (a new city starts with the resources Init gives it, a read one
// with those it saved).
const int32 kDevAgentIntervals[] = {4, 6, 10};

cJNRandom& DevRandom() {
    static cJNRandom generator(static_cast<uint32>(std::time(nullptr)) ^ kDevSeedSalt);
    return generator;
}

cVX9BuildingTypeRegistry& Registry() {
    return cVX9BuildingTypeRegistry::Get();
}

bool DevIsBuilt(uint32 state) {
    const uint32 low = state & 0xFF;
    return low == kVX9LotStateConstructing || low == kVX9LotStateOccupied;
}

bool DevIsPowerOfTwo(uint32 v) {
    return v != 0 && (v & (v - 1)) == 0;
}

std::string DevExemplarName(const cIVXPropertyHolder* holder, uint32 group, uint32 instance) {
    char key[64];
    std::snprintf(key, sizeof key, "0x6534284a/0x%08x/0x%08x", group, instance);
    cJNString name;
    std::string text = key;
    if (holder && cVXPropertyHelp::GetPropertyValue(holder, 0x20, name) && !name.empty())
        text += std::string(" (\"") + name.ToChar() + "\")";
    return text;
}

struct DevEnumContext {
    cIKWPersistResourceManager* resources;
    std::vector<std::pair<cKWPersistResourceKey, cJNAutoRefCount<cIVXResExemplar>>> developers;
};

void DevCollectDeveloperExemplar(const cKWPersistResourceKey& key, void* context) {
    auto* c = static_cast<DevEnumContext*>(context);
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (!c->resources->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
        return;
    uint32 type = 0;
    if (cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), 0x10, type) &&
        type == kVX9ExemplarTypeDeveloper)
        c->developers.emplace_back(key, exemplar);
}

// The lot of a message: the lot face of its object.
cJNAutoRefCount<cIVX9Lot> DevLotOf(cIKWUnknown* object) {
    cJNAutoRefCount<cIVX9Lot> lot;
    if (object)
        object->QueryInterface(kIVX9LotIID, lot.AsPPVoidParam());
    return lot;
}

cJNAutoRefCount<cIVX9Occupant> DevOccupantOf(void* pointer) {
    cJNAutoRefCount<cIVX9Occupant> occupant;
    if (auto* unknown = static_cast<cIKWUnknown*>(pointer))
        unknown->QueryInterface(kIVX9OccupantIID, occupant.AsPPVoidParam());
    return occupant;
}

} // namespace

bool VX9CheckDeveloperExemplar(const cIVXPropertyHolder* holder, uint32 instance, std::string& fault) {
    fault.clear();
    if (!holder)
        return false;
    const std::string name = DevExemplarName(holder, 0, instance);
    uint32 type = 0;
    if (!cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyDeveloperType, type) || type == 0)
        return false; // no developer type: the exemplar makes nothing, and that is no fault
    uint32 demand = 0;
    if (!cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyDeveloperSourceDemand, demand)) {
        fault = "developer exemplar " + name + ": no source demand (0x87cd6301)";
        return false;
    }
    uint8 tract = 64;
    if (holder->HasProperty(kVX9PropertyDeveloperTractSize) &&
        (!cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyDeveloperTractSize, tract) || !DevIsPowerOfTwo(tract))) {
        fault = "developer exemplar " + name + ": tract size " + std::to_string(tract) +
                " is not a power of two (0x87cd6310)";
        return false;
    }
    return true;
}

cVX9BuildingDevelopmentSimulator::cVX9BuildingDevelopmentSimulator() : mPlanningCursor(mDevelopers.end()) {}

cVX9BuildingDevelopmentSimulator::~cVX9BuildingDevelopmentSimulator() {
    ReleaseAll();
}

bool cVX9BuildingDevelopmentSimulator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9BuildingDevelopmentSimulatorIID)
        *out = static_cast<cIVX9BuildingDevelopmentSimulator*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kIVX9SavedSizeCheckIID)
        *out = static_cast<cIVX9SavedSizeCheck*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9BuildingDevelopmentSimulator::Release() {
    if (mRefCount < 2) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9BuildingDevelopmentSimulator::GetKWCLSID() const {
    return kVX9BuildingDevelopmentSimulatorCLSID;
}

void cVX9BuildingDevelopmentSimulator::SetRandomSeed(uint32 seed) {
    DevRandom().Seed(seed);
}

uint32 cVX9BuildingDevelopmentSimulator::RandomUint32Uniform(uint32 range) {
    return DevRandom().RandomUint32Uniform(range);
}

// ---- Start and stop ----

void cVX9BuildingDevelopmentSimulator::ReadTuning() {
    mMinResources = 100;
    mMaxResources = 2000;
    mResourcesPerDemand = 0.5f;
    mWeightBonus = 10;
    mStageMultipliers.clear();
    mTuningFault.clear();
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key{kExemplarTypeID, kVX9DevelopmentTuningGroup, kVX9DevelopmentTuningInstance};
    if (!QP::spRM || !QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
    std::vector<uint32> range;
    if (cVXPropertyHelp::GetPropertyValue(holder, kDevTuningResourceRange, range) && range.size() >= 2) {
        mMinResources = range[0];
        mMaxResources = range[1];
    }
    cVXPropertyHelp::GetPropertyValue(holder, kDevTuningResourcesPerDemand, mResourcesPerDemand);
    cVXPropertyHelp::GetPropertyValue(holder, kDevTuningWeightBonus, mWeightBonus);
    std::vector<float> multipliers;
    cVXPropertyHelp::GetPropertyValue(holder, kDevTuningStageMultipliers, multipliers);
    const bool finite = std::all_of(multipliers.begin(), multipliers.end(), [](float v) { return std::isfinite(v); });
    if (multipliers.size() < kDevDifficultyLevels || !finite)
        mTuningFault = "development tuning exemplar " + DevExemplarName(holder, key.mGroup, key.mInstance) +
                       ": the stage population multipliers (0x47e2c383) hold " + std::to_string(multipliers.size()) +
                       (finite ? "" : " values, not all finite; need one for each of the ") +
                       (finite ? " values; need one for each of the " : "") + std::to_string(kDevDifficultyLevels) +
                       " difficulty levels";
    else
        mStageMultipliers = multipliers;
}

void cVX9BuildingDevelopmentSimulator::CreateDeveloper(const cIVXPropertyHolder* exemplar, uint32 instance) {
    std::string fault;
    if (!VX9CheckDeveloperExemplar(exemplar, instance, fault)) {
        if (!fault.empty())
            mDeveloperFaults.push_back(fault);
        return;
    }
    uint32 type = 0;
    cVXPropertyHelp::GetPropertyValue(exemplar, kVX9PropertyDeveloperType, type);
    auto* holder = const_cast<cIVXPropertyHolder*>(exemplar);
    if (const auto found = mDevelopers.find(type); found != mDevelopers.end()) {
        found->second->Init(holder);
    } else {
        cIVX9GrowthDeveloper* made = nullptr;
        cIKWCOM* com = KWCOM();
        if (com && com->GetClassObject(kVX9GrowthDeveloperCLSID, kDevInterfaceGrowthDeveloper,
                                       reinterpret_cast<void**>(&made)) &&
            made) {
            cJNAutoRefCount<cIVX9GrowthDeveloper> developer(made);
            made->Release(); // `developer` holds it
            developer->Init(holder);
            mDevelopers[type] = developer.get();
            developer.Detach(); // the map's reference
        }
    }
    mDayOfLastBuild[type] = QP::spSimulator ? QP::spSimulator->GetSimDateNumber() : 0;
}

void cVX9BuildingDevelopmentSimulator::CreateDevelopers() {
    mDeveloperFaults.clear();
    cIKWPersistResourceManager* resources = QP::spRM;
    if (!resources)
        return;
    cJNAutoRefCount<cIKWPersistResourceKeyList> keys;
    resources->GetAvailableResourceListForType(keys.AsPPTypeParam(), kExemplarTypeID);
    if (!keys)
        return;
    DevEnumContext context{resources, {}};
    keys->EnumKeys(&DevCollectDeveloperExemplar, &context);
    // By instance, so that which exemplar wins a developer type does not hang on the listing order.
    std::sort(context.developers.begin(), context.developers.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, exemplar] : context.developers)
        CreateDeveloper(exemplar->AsIVXPropertyHolder(), key.mInstance);
}

void cVX9BuildingDevelopmentSimulator::Subscribe(bool on) {
    if (on == mSubscribed)
        return;
    cIKWMessageServer2* server = QP::spMS2;
    if (on && !server)
        return;
    mSubscribed = on;
    if (server)
        for (uint32 type : kDevSubscriptions)
            on ? server->AddNotification(this, type) : server->RemoveNotification(this, type);
    if (cIKWCommandServer* commands = QP::spCommandServer) {
        if (on)
            commands->RegisterCommand(kVX9CommandPlaceBuilding, "PlaceBuilding", nullptr);
        else
            commands->UnregisterCommand(kVX9CommandPlaceBuilding);
    }
}

void cVX9BuildingDevelopmentSimulator::RegisterCheats(bool on) {
    cIKWCheatCodeManager* cheats = QP::spCCM;
    if (!cheats || on == mCheatsRegistered)
        return;
    mCheatsRegistered = on;
    const std::pair<uint32, const char*> codes[] = {{kVX9CheatIgnorePlumbing, kVX9CheatCodePlumbingString},
                                                    {kVX9CheatIgnorePower, kVX9CheatCodePowerString},
                                                    {kVX9CheatCoffeeBar, kVX9CheatCodeCoffeeBarString}};
    for (const auto& [id, text] : codes) {
        if (on) {
            cheats->RegisterCheatCode(id, cJNString(text));
            cheats->AddNotification2(this, id);
        } else {
            cheats->RemoveNotification2(this, id);
            cheats->UnregisterCheatCode(id);
        }
    }
}

bool cVX9BuildingDevelopmentSimulator::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    try {
        Start();
    } catch (...) {
        // Out of memory part way: undo what was done, so that nothing stays registered.
        Shutdown();
        throw;
    }
    return true;
}

void cVX9BuildingDevelopmentSimulator::Start() {
    Registry().StaticInit(QP::spRM);
    CreateDevelopers();
    ReadTuning();
    if (!mLoaded)
        for (const auto& entry : mDevelopers)
            mHighestStage[entry.first] = 0;
    tVX9CityCellExtent extent;
    if (QP::spTerrain && QP::spTerrain->CellCountX() > 0) {
        mCellCountX = QP::spTerrain->CellCountX();
        mCellCountZ = QP::spTerrain->CellCountZ();
    } else if (VX9GetCityCellExtent(extent)) {
        mCellCountX = extent.cellCountX;
        mCellCountZ = extent.cellCountZ;
    }
    mVertexCountX = mCellCountX + 1;
    if (!mBuildingMap) {
        mBuildingMap = new cVX9SimGrid<uint8>(kVX9SimGridUint8CLSID);
        mBuildingMap->AddRef();
        mBuildingMap->Init();
        mBuildingMap->SetTractSize(1);
        mBuildingMap->SetInstanceID(kVX9BuildingMapInstance);
    }
    if (mResources) {
        mResources->Init();
    } else {
        cIKWCOM* com = KWCOM();
        if (com && com->GetClassObject(kVX9DemandCLSID, kIVX9DemandIID, reinterpret_cast<void**>(&mResources)) &&
            mResources) {
            mResources->Init();
            mResources->SetSupplyValue(100.0f);
            mResources->SetDemandValue(0.0f);
        }
    }
    if (!mLotDeveloper)
        mLotDeveloper = QP::spLotDeveloper;
    if (!mTractDeveloper)
        mTractDeveloper = QP::spTractDeveloper;
    Subscribe(true);
    if (cIVX9Simulator* clock = QP::spSimulator)
        for (int32 interval : kDevAgentIntervals)
            clock->AddAgent(this, interval, cJNString("cVX9BuildingDevelopmentSimulator"), kVX9AgentWhenEstablished);
    RegisterCheats(true);
}

void cVX9BuildingDevelopmentSimulator::ReleaseAll() {
    for (auto& entry : mDevelopers) {
        entry.second->Shutdown();
        entry.second->Release();
    }
    mDevelopers.clear();
    mPlanningCursor = mDevelopers.end();
    for (cIVX9Occupant* occupant : mSpecialBuildings)
        occupant->Release();
    mSpecialBuildings.clear();
    mDeclinePlans.clear();
    mFailedAttempts.clear();
    mHighestStage.clear();
    if (mBuildingMap) {
        mBuildingMap->Release();
        mBuildingMap = nullptr;
    }
    if (mResources) {
        mResources->Shutdown();
        mResources->Release();
        mResources = nullptr;
    }
    mGrowthMarks.clear();
}

bool cVX9BuildingDevelopmentSimulator::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    RegisterCheats(false);
    if (cIVX9Simulator* clock = QP::spSimulator)
        clock->RemoveAgent(this);
    Subscribe(false);
    ReleaseAll();
    mTractDeveloper = nullptr;
    mLotDeveloper = nullptr;
    mPlanningState = 0;
    return true;
}

// ---- The registry's door ----

bool cVX9BuildingDevelopmentSimulator::LocationIsOKForNewBuilding(uint32 buildingType, float x, float z) {
    if (!Registry().IsBuildingTypeValid(buildingType))
        return false;
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!occupants)
        return true;
    int32 cx = 0, cz = 0;
    if (QP::spCity)
        QP::spCity->PositionToCell(x, z, cx, cz);
    else
        cx = int32(std::floor(x / 16.0f)), cz = int32(std::floor(z / 16.0f));
    cIVX9Occupant* found = nullptr;
    if (!occupants->GetFirstOccupantByStandardCityCell(found, cx, cz, kVX9OccupantTypeBuilding) || !found)
        return true;
    found->Release(); // the search adds a reference
    return false;
}

bool cVX9BuildingDevelopmentSimulator::AddNewBuildingOccupant(cIVX9BuildingOccupant* building) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    return building && occupants && occupants->InsertOccupant(building->AsOccupant(), 0);
}

float cVX9BuildingDevelopmentSimulator::GroundOf(const float footprint[4], bool highest) const {
    cILNDTerrain* terrain = QP::spTerrain;
    if (!terrain)
        return 0.0f;
    // The corners, the middle, and every vertex of the cells beneath; the highest counts water.
    float found = highest ? -1.0e30f : 1.0e30f;
    const auto at = [&](float x, float z) {
        found = highest ? std::max({found, terrain->GetAltitude(x, z), terrain->GetWaterLevel(x, z)})
                        : std::min(found, terrain->GetAltitude(x, z));
    };
    at(footprint[0], footprint[1]);
    at(footprint[2], footprint[1]);
    at(footprint[0], footprint[3]);
    at(footprint[2], footprint[3]);
    at((footprint[0] + footprint[2]) / 2, (footprint[1] + footprint[3]) / 2);
    for (float x = std::ceil(footprint[0] / 16.0f) * 16.0f; x <= footprint[2]; x += 16.0f)
        for (float z = std::ceil(footprint[1] / 16.0f) * 16.0f; z <= footprint[3]; z += 16.0f)
            at(x, z);
    return found;
}

cIVX9BuildingOccupant* cVX9BuildingDevelopmentSimulator::AddNewBuildingOccupant(uint32 buildingType, float* position,
                                                                                int32 orientation) {
    if (!position || !Registry().IsBuildingTypeValid(buildingType) ||
        !LocationIsOKForNewBuilding(buildingType, position[0], position[2]))
        return nullptr;
    cJNAutoRefCount<cVX9BuildingOccupant> building(new cVX9BuildingOccupant);
    building->SetBuildingType(buildingType);
    Registry().LoadBuildingProperties(building.get(), buildingType);
    float min[3], max[3];
    building->GetBoundingBox(min, max);
    if (orientation == 1 || orientation == 3) {
        std::swap(min[0], min[2]);
        std::swap(max[0], max[2]);
    }
    building->SetBoundingBox(min, max);
    const float dx = max[0] - min[0], dz = max[2] - min[2];
    const float footprint[4] = {position[0] - dx / 2 + 0.5f, position[2] - dz / 2 + 0.5f,
                                position[0] + dx / 2 - 0.5f, position[2] + dz / 2 - 0.5f};
    if (position[1] < 0.0f)
        position[1] = GroundOf(footprint, true);
    building->SetPosition(position);
    building->SetOrientation(orientation);
    building->Init();
    return AddNewBuildingOccupant(building.get()) ? building.get() : nullptr;
}

cIVX9BuildingOccupant* cVX9BuildingDevelopmentSimulator::AddNewBuildingOccupant(uint32 buildingType, int32 x, int32 z,
                                                                                int32 orientation) {
    float position[3] = {(float(x) + 0.5f) * 16.0f, 0.0f, (float(z) + 0.5f) * 16.0f};
    if (QP::spCity)
        QP::spCity->CellCenterToPosition(x, z, position[0], position[2]);
    position[1] = QP::spTerrain ? QP::spTerrain->GetAltitude(position[0], position[2]) : 0.0f;
    return AddNewBuildingOccupant(buildingType, position, orientation);
}

int64 cVX9BuildingDevelopmentSimulator::GetCostOfOccupantDemolition(cIVX9BuildingOccupant* building, uint32) {
    int64 cost = 0;
    if (building && building->AsOccupant())
        cVXPropertyHelp::GetPropertyValue(building->AsOccupant()->AsPropertyHolder(),
                                          kVX9PropertyBuildingDemolitionCost, cost);
    return cost;
}

uint32 cVX9BuildingDevelopmentSimulator::GetAllBuildingTypes(uint32* types, uint32& count) {
    return Registry().GetAllBuildingTypes(types, count);
}
void cVX9BuildingDevelopmentSimulator::GetAllBuildingTypes(std::vector<uint32>& types) {
    Registry().GetAllBuildingTypes(types);
}
void cVX9BuildingDevelopmentSimulator::GetAllBuildingFamilyTypes(std::vector<uint32>& families) {
    Registry().GetAllBuildingFamilyTypes(families);
}
bool cVX9BuildingDevelopmentSimulator::GetBuildingKeyFromType(uint32 buildingType, cKWPersistResourceKey& key) {
    return Registry().GetBuildingKey(buildingType, key);
}
bool cVX9BuildingDevelopmentSimulator::IsBuildingTypeValid(uint32 buildingType) {
    return Registry().IsBuildingTypeValid(buildingType);
}
bool cVX9BuildingDevelopmentSimulator::IsBuildingFamilyTypeValid(uint32 id) {
    return Registry().IsBuildingFamilyTypeValid(id);
}
uint32 cVX9BuildingDevelopmentSimulator::GetBuildingTypesByFilter(std::unordered_set<uint32>& types,
                                                                  cIVX9BuildingTypeFilter* filter) {
    return Registry().GetBuildingTypesByFilter(types, filter);
}
uint32 cVX9BuildingDevelopmentSimulator::GetBuildingTypesByFamily(std::unordered_set<uint32>& types, uint32 family) {
    return Registry().GetBuildingTypesByFamily(types, family);
}
uint32 cVX9BuildingDevelopmentSimulator::GetBuildingTypesByFamily(std::vector<uint32>& types, uint32 family) {
    return Registry().GetBuildingTypesByFamily(types, family);
}
bool cVX9BuildingDevelopmentSimulator::IsBuildingInFamily(uint32 buildingType, uint32 family) {
    return Registry().IsBuildingInFamily(buildingType, family);
}
void cVX9BuildingDevelopmentSimulator::GetAllFoundationTypes(std::vector<uint32>& types) {
    Registry().GetAllFoundationTypes(types);
}
bool cVX9BuildingDevelopmentSimulator::GetFoundationKeyFromType(uint32 foundationType, cKWPersistResourceKey& key) {
    return Registry().GetFoundationKey(foundationType, key);
}
bool cVX9BuildingDevelopmentSimulator::LoadFoundationProperties(cIVX9FoundationOccupant* foundation,
                                                                uint32 foundationType) {
    return Registry().LoadFoundationProperties(foundation, foundationType);
}
void cVX9BuildingDevelopmentSimulator::GetAllLotRetainingWallTypes(std::vector<uint32>& types) {
    Registry().GetAllLotRetainingWallTypes(types);
}
bool cVX9BuildingDevelopmentSimulator::GetLotRetainingWallKeyFromType(uint32 wallType, cKWPersistResourceKey& key) {
    return Registry().GetLotRetainingWallKey(wallType, key);
}
bool cVX9BuildingDevelopmentSimulator::LoadLotRetainingWallProperties(cIVX9LotRetainingWallOccupant* wall,
                                                                      uint32 wallType) {
    return Registry().LoadLotRetainingWallProperties(wall, wallType);
}

bool cVX9BuildingDevelopmentSimulator::AddNewFoundationOccupant(cIVX9FoundationOccupant* foundation) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    return foundation && occupants && occupants->InsertOccupant(foundation->AsOccupant(), 0);
}

bool cVX9BuildingDevelopmentSimulator::AddNewFoundationOccupant(uint32 foundationType, int32 usage, float* position,
                                                                float sizeX, float sizeZ, int32 orientation,
                                                                float bottom) {
    if (!position || !std::isfinite(position[0]) || !std::isfinite(position[2]) || !std::isfinite(sizeX) ||
        !std::isfinite(sizeZ))
        return false;
    cJNAutoRefCount<cVX9FoundationOccupant> foundation(new cVX9FoundationOccupant);
    foundation->SetFoundationType(foundationType);
    if (!Registry().LoadFoundationProperties(foundation.get(), foundationType))
        return false;
    const float footprint[4] = {position[0] - sizeX / 2 + 0.5f, position[2] - sizeZ / 2 + 0.5f,
                                position[0] + sizeX / 2 - 0.5f, position[2] + sizeZ / 2 - 0.5f};
    if (position[1] < 0.0f)
        position[1] = GroundOf(footprint, true);
    const float base = bottom >= 0.0f ? bottom : GroundOf(footprint, false);
    const float size[3] = {sizeX, std::max(position[1] - base, 0.5f), sizeZ};
    foundation->SetPosition(position);
    foundation->SetSize(size);
    foundation->SetUsage(usage);
    foundation->SetOrientation(orientation);
    foundation->Init();
    return AddNewFoundationOccupant(foundation.get());
}

bool cVX9BuildingDevelopmentSimulator::DemolishFoundationOccupant(cIVX9FoundationOccupant* foundation, uint32) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    return foundation && occupants && occupants->RemoveOccupant(foundation->AsOccupant(), true, 0);
}

// ---- Developers, names, profiles, the building map ----

cIVX9GrowthDeveloper* cVX9BuildingDevelopmentSimulator::GetDeveloper(DeveloperType type) const {
    const auto found = mDevelopers.find(type);
    return found == mDevelopers.end() ? nullptr : found->second;
}

const cJNString& cVX9BuildingDevelopmentSimulator::GetExemplarName(uint32 buildingType) const {
    return Registry().GetExemplarName(buildingType);
}
const cJNString& cVX9BuildingDevelopmentSimulator::GetBuildingName(uint32 buildingType) const {
    return Registry().GetBuildingName(buildingType);
}
const cVX9BuildingProfile& cVX9BuildingDevelopmentSimulator::GetBuildingProfile(uint32 buildingType) const {
    return Registry().GetBuildingProfile(buildingType);
}
const cVX9BuildingProfile* cVX9BuildingDevelopmentSimulator::GetBuildingProfilePtr(uint32 buildingType) const {
    return Registry().GetBuildingProfilePtr(buildingType);
}
cIVX9SimGrid<uint8>* cVX9BuildingDevelopmentSimulator::GetBuildingMap() const {
    return mBuildingMap;
}
uint8 cVX9BuildingDevelopmentSimulator::GetBuildingMapKey(uint32 buildingType) const {
    return Registry().GetBuildingMapKey(buildingType);
}
float cVX9BuildingDevelopmentSimulator::GetMaxCapacity(int32 zoneType, PurposeType purpose, WealthType wealth) const {
    return Registry().GetMaxCapacity(zoneType, purpose, wealth);
}

bool cVX9BuildingDevelopmentSimulator::IsTractUnmarked(DeveloperType type, int32 x, int32 z) const {
    const auto marks = mGrowthMarks.find(type);
    return marks == mGrowthMarks.end() || marks->second.count({x, z}) == 0;
}

bool cVX9BuildingDevelopmentSimulator::FitsCitySize(int32 cellsX, int32 cellsZ) const {
    return !mBuildingMap || (mBuildingMap->GetTractSize() == 1 && mBuildingMap->GetTractCountX() == cellsX &&
                             mBuildingMap->GetTractCountZ() == cellsZ);
}

// ---- Construction ----

bool cVX9BuildingDevelopmentSimulator::IsSuitableForConstruction(const ConstructionProfile& profile,
                                                                  ReasonForFailure& reason) const {
    const uint32 zone = QP::spZoneManager ? uint32(int8(QP::spZoneManager->GetZoneType(profile.x, profile.z))) : 0;
    if (!BuildingFitsInZone(uint32(profile.zoneType), zone)) {
        reason = kReasonWrongZone;
        return false;
    }
    cIVX9Lot* lot = QP::spLotManager ? QP::spLotManager->GetLot(profile.x, profile.z, true) : nullptr;
    if (!lot) {
        reason = kReasonNoLot;
        return false;
    }
    if (!mIgnorePower && !(QP::spPowerSim && QP::spPowerSim->IsPowered(profile.x, profile.z))) {
        reason = kReasonNoPower;
        return false;
    }
    cIVX9LandValueSimulator* land = QP::spLandValueSim;
    if (profile.minLandValue != 0 || profile.maxLandValue != 0) {
        const uint8 value = land ? land->GetLandValue(profile.x, profile.z) : 0;
        if (value < profile.minLandValue || value > profile.maxLandValue) {
            reason = kReasonWrongLandValue;
            return false;
        }
    } else if (profile.zoneType != 7 && profile.zoneType != 8 && profile.zoneType != 9) {
        const int32 type = land ? land->GetLandValueType(profile.x, profile.z) : 0;
        if (type != profile.wealth) {
            reason = kReasonWrongWealth;
            return false;
        }
    }
    if (lot->GetState() != kVX9LotStateEmpty) {
        reason = kReasonLotNotReady;
        return false;
    }
    return true;
}

cIVX9BuildingOccupant* cVX9BuildingDevelopmentSimulator::PlopBuilding(const ConstructionProfile& profile) {
    return AddNewBuildingOccupant(profile.buildingType, profile.x, profile.z, profile.orientation);
}

uint16 cVX9BuildingDevelopmentSimulator::GetFreeConstructionResources() const {
    if (!mResources)
        return 0;
    const float free = mResources->QuerySupplyValue() - mResources->QueryDemandValue();
    return free <= 0.0f ? 0 : static_cast<uint16>(std::min(free, 65535.0f));
}

int32 cVX9BuildingDevelopmentSimulator::GetTotalConstructionResources() const {
    return mResources ? int32(mResources->QuerySupplyValue()) : 0;
}

bool cVX9BuildingDevelopmentSimulator::ClaimConstructionResources(uint16 amount) {
    if (!mResources || float(amount) + mResources->QueryDemandValue() > mResources->QuerySupplyValue())
        return false;
    mResources->AddToDemandValue(float(amount));
    mResources->EndOfCycle();
    return true;
}

void cVX9BuildingDevelopmentSimulator::ReleaseConstructionResources(uint16 amount) {
    if (!mResources)
        return;
    mResources->AddToDemandValue(-float(amount));
    mResources->EndOfCycle();
}

void cVX9BuildingDevelopmentSimulator::SetConstructionResourcesFromDemand() {
    if (!mResources)
        return;
    float sum = 0.0f;
    if (cIVX9DemandSimulator* demand = QP::spDemandSim)
        for (uint32 id : {0x1001u, 0x3001u, 0x4001u})
            if (cIVX9Demand* channel = demand->GetDemand(id, 0))
                sum += channel->QuerySupplyValue();
    const double scaled = double(sum) * double(mResourcesPerDemand);
    const int64 total = std::isfinite(scaled) ? int64(std::clamp(scaled, -2.0e9, 2.0e9)) : 0;
    const int64 low = int64(int32(mMinResources)), high = int64(int32(mMaxResources));
    mResources->SetSupplyValue(float(std::max(low, std::min(total, high))));
}

uint32 cVX9BuildingDevelopmentSimulator::GetDayOfLastSuccessfulBuild(DeveloperType type) const {
    const auto found = mDayOfLastBuild.find(type);
    return found == mDayOfLastBuild.end() ? 0 : found->second;
}

float cVX9BuildingDevelopmentSimulator::GetStagePopulationMultiplier() const {
    const uint32 level = QP::spCity ? uint32(QP::spCity->GetDifficultyLevel()) : 0;
    return level < mStageMultipliers.size() ? mStageMultipliers[level] : 1.0f;
}

// ---- Messages ----

void cVX9BuildingDevelopmentSimulator::DoSpecialOccupant(cIKWUnknown* object, bool inserted) {
    cJNAutoRefCount<cIVX9Occupant> occupant = DevOccupantOf(object);
    if (!occupant || !occupant->AsPropertyHolder() || occupant->AsPropertyHolder()->HasProperty(kDevPreviewProperty) ||
        !(occupant->IsOccupantGroup(kDevSpecialGroupA) || occupant->IsOccupantGroup(kDevSpecialGroupB)))
        return;
    if (inserted) {
        mSpecialBuildings.push_back(occupant.get());
        occupant.Detach(); // the list's reference
        return;
    }
    const auto found = std::find(mSpecialBuildings.begin(), mSpecialBuildings.end(), occupant.get());
    if (found != mSpecialBuildings.end()) {
        mSpecialBuildings.erase(found);
        occupant->Release();
    }
}

void cVX9BuildingDevelopmentSimulator::DoBuildingChanged(cIKWUnknown* lotObject, WealthType wealth, bool built) {
    cJNAutoRefCount<cIVX9Lot> lot = DevLotOf(lotObject);
    if (!lot)
        return;
    const cVX9BuildingProfile& profile = Registry().GetBuildingProfile(lot->GetBuildingType(false));
    VX9Rect<int32> rect;
    if (mBuildingMap && lot->GetBoundingRect(rect)) {
        const uint8 key = built ? StaticGetBuildingMapKey(profile.purposeType, wealth) : 0;
        for (int32 x = rect.left; x <= rect.right; ++x)
            for (int32 z = rect.top; z <= rect.bottom; ++z)
                mBuildingMap->SetTractValue(x, z, key);
    }
    if (!built || profile.purposeType == 0 || profile.wealthType != wealth || !lot->GetLotConfiguration() ||
        !lot->GetBuilding())
        return;
    const DeveloperType type = StaticGetDeveloperType(profile.purposeType, profile.wealthType);
    const cVX9LotConfiguration* configuration = cVX9LotConfigurationManager::Find(lot->GetLotConfiguration()->GetID());
    const uint8 stage = configuration ? configuration->GetGrowthStage() : 0;
    uint8& highest = mHighestStage[type];
    if (stage > highest)
        highest = stage; // the advisors hear of a new highest stage once they exist
}

void cVX9BuildingDevelopmentSimulator::DoLotStateChanged(cIKWMessage2* message) {
    auto* m = static_cast<cIKWMessage2Standard*>(message);
    cJNAutoRefCount<cIVX9Lot> lot = DevLotOf(m->GetIKWUnknown());
    if (!lot || lot->GetBuildingType(false) == 0)
        return;
    const bool was = DevIsBuilt(m->GetData1()), is = DevIsBuilt(m->GetData2());
    if (was != is)
        DoBuildingChanged(lot.get(), m->GetData4(), is);
}

void cVX9BuildingDevelopmentSimulator::DoTerrainChanged(uint32 data1, uint32 data2, uint32 kind) {
    // The edited cells; refitting and clearing the lots there is the lot developer's and the
    // demolition service's, neither of which the city runs yet.
    int32 left = int32(data1 >> 16) - 1, right = int32(data1 & 0xFFFF);
    int32 top = int32(data2 >> 16) - 1, bottom = int32(data2 & 0xFFFF);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, mCellCountX - 1);
    bottom = std::min(bottom, mCellCountZ - 1);
    (void)kind;
    (void)left, (void)top, (void)right, (void)bottom;
}

void cVX9BuildingDevelopmentSimulator::DoPlaceBuildingCommand(cIKWCommandParameterSet* parameters) {
    if (!parameters || parameters->GetParameterCount() < 3)
        return;
    uint32 type = 0;
    float x = 0.0f, z = 0.0f;
    cIKWVariant* a = parameters->GetParameter(0);
    cIKWVariant* b = parameters->GetParameter(1);
    cIKWVariant* c = parameters->GetParameter(2);
    if (!a || !b || !c || !a->GetValUint32(type) || !b->GetValFloat32(x) || !c->GetValFloat32(z))
        return;
    // Only a known type, and only on the city's land.
    if (!Registry().IsBuildingTypeValid(type) || !std::isfinite(x) || !std::isfinite(z) || x < 0.0f || z < 0.0f ||
        x >= float(mCellCountX) * 16.0f || z >= float(mCellCountZ) * 16.0f)
        return;
    float position[3] = {x, -1.0f, z};
    AddNewBuildingOccupant(type, position, 2);
}

bool cVX9BuildingDevelopmentSimulator::DoMessage(cIKWMessage2* message) {
    auto* m = static_cast<cIKWMessage2Standard*>(message);
    switch (m->GetType()) {
    case kVX9MsgSimulatorAgentBase: // the simulation begins
    case kVX9MsgSimulatorMonth:
        DoMonthlyStart();
        break;
    case kVX9MsgSimulatorDay:
        DoPlanningStep(0);
        DoDailyWork(m->GetData3());
        break;
    case kVX9MsgSimulatorIdle:
        DoPlanningStep(m->GetData3());
        break;
    case kVX9MsgTerrainChanged:
        DoTerrainChanged(m->GetData1(), m->GetData2(), m->GetData4());
        break;
    case kVX9MsgLotStateChanged:
        DoLotStateChanged(message);
        break;
    case kVX9MsgOccupantInserted:
    case kVX9MsgOccupantRemoved:
        DoSpecialOccupant(static_cast<cIKWUnknown*>(m->GetVoid1()), m->GetType() == kVX9MsgOccupantInserted);
        break;
    case kKWCheatCodeMessageType:
        if (m->GetData1() == kVX9CheatIgnorePlumbing)
            mIgnorePlumbing = true;
        else if (m->GetData1() == kVX9CheatIgnorePower)
            mIgnorePower = true;
        else if (m->GetData1() == kVX9CheatCoffeeBar)
            mCoffeeBar = !mCoffeeBar;
        break;
    case kVX9CommandPlaceBuilding:
        DoPlaceBuildingCommand(static_cast<cIKWCommandParameterSet*>(m->GetVoid1()));
        break;
    default:
        break;
    }
    return true;
}

uint32 KWCOM_cVX9BuildingDevelopmentSimulatorCLSID() {
    return kVX9BuildingDevelopmentSimulatorCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9BuildingDevelopmentSimulator() {
    return static_cast<cIVX9BuildingDevelopmentSimulator*>(new cVX9BuildingDevelopmentSimulator);
}
