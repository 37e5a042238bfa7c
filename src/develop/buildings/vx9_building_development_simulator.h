// cVX9BuildingDevelopmentSimulator (class 0x8990BE7A): the city component that drives the growth
// and decline of zoned buildings. It owns one growth developer per developer exemplar of the
// content, keeps the city's construction resources (a private demand channel used as a counter:
// supply the total, demand what is claimed), answers whether a cell suits a construction, keeps the
// building map (one byte a cell naming the kind of growable building on it) and the special
// buildings, carries the cheat flags, takes the "PlaceBuilding" command, and is the door to the
// program's building type registry.
//
// A saved city reads it before Init, as the city does with every component. Developer exemplars
// that name no source demand (0x87CD6301), or a tract size (0x87CD6310) of 0 or not a power of
// two, are refused and named in GetDeveloperFaults; a tuning exemplar whose stage population
// multipliers do not give one for the city's difficulty is named there too, and the multiplier is
// then 1.
//
// The clock's day, month and idle messages run the growth and decline schedule
// (vx9_development_schedule.cpp); the simulator is no agent of the begin interval (see Init).
//
// Stored form, version 4 (little-endian): u16 version, the building map and the construction
// resources (object references), u32 n and n × (u32 developer type, developer reference) in
// ascending type order, u32 n and n special buildings (references), u32 n and n × (u32 type, u8
// highest stage), u32 n and n × (u32 type, u32 m, m × (s32 x, s32 z)) growth marks, u32 n and n ×
// (developer reference, s32 x, s32 z, u8 stage, u32 day) failed attempts, then ignore plumbing,
// ignore power and ignore caps as one byte each.
#pragma once

#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "develop/interfaces/vx9_building_development_simulator_interface.h"
#include "framework/messages/kw_message2.h"
#include "util/io/kw_stream.h"

class cIVX9Demand;
class cIKWCommandParameterSet;
class cIVXPropertyHolder;
template <typename T> class cVX9SimGrid;

inline constexpr uint32 kVX9DevelopmentTuningGroup = 0xE7E2C2DB;
inline constexpr uint32 kVX9DevelopmentTuningInstance = 0xE8DA7677;
inline constexpr uint32 kVX9BuildingMapInstance = 0x49D5B678;
// Developer exemplar properties the simulator reads.
inline constexpr uint32 kVX9PropertyDeveloperType = 0x21;
inline constexpr uint32 kVX9PropertyDeveloperSourceDemand = 0x87CD6301;
inline constexpr uint32 kVX9PropertyDeveloperTractSize = 0x87CD6310;
// Cheat codes.
inline constexpr uint32 kVX9CheatIgnorePlumbing = 0x491865E1;
inline constexpr uint32 kVX9CheatIgnorePower = 0x08DAD89A;
inline constexpr uint32 kVX9CheatCoffeeBar = 0x6AB6A2D7;
inline constexpr const char* kVX9CheatCodePlumbingString = "WaterWorks";
inline constexpr const char* kVX9CheatCodePowerString = "PowerWorks";
inline constexpr const char* kVX9CheatCodeCoffeeBarString = "CoffeeBreak";

// Whether a developer exemplar may make a developer; false with `fault` naming the exemplar.
bool VX9CheckDeveloperExemplar(const cIVXPropertyHolder* holder, uint32 instance, std::string& fault);

class cVX9BuildingDevelopmentSimulator final : public cIVX9BuildingDevelopmentSimulator,
                                               public cIKWMessageTarget2,
                                               public cIKWSerializable,
                                               public cIVX9CityComponent,
                                               public cIVX9SavedSizeCheck {
public:
    static constexpr uint16 kStoredVersion = 4;

    // One planned decline attempt: on or after `day`, tract (x, z) of the developer.
    struct Plan {
        uint32 day = 0;
        int32 x = 0, z = 0;
        cIVX9GrowthDeveloper* developer = nullptr;
        uint8 stage = 0;
    };
    // Tracts tried in the current cycle, per developer type.
    using tGrowthMarks = std::map<DeveloperType, std::set<std::pair<int32, int32>>>;

    cVX9BuildingDevelopmentSimulator();
    ~cVX9BuildingDevelopmentSimulator();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    // ---- Building types ----
    bool LocationIsOKForNewBuilding(uint32 buildingType, float x, float z) override;
    bool AddNewBuildingOccupant(cIVX9BuildingOccupant* building) override;
    cIVX9BuildingOccupant* AddNewBuildingOccupant(uint32 buildingType, float* position, int32 orientation) override;
    cIVX9BuildingOccupant* AddNewBuildingOccupant(uint32 buildingType, int32 x, int32 z, int32 orientation) override;
    int64 GetCostOfOccupantDemolition(cIVX9BuildingOccupant* building, uint32 reserved) override;
    uint32 GetAllBuildingTypes(uint32* types, uint32& count) override;
    void GetAllBuildingTypes(std::vector<uint32>& types) override;
    void GetAllBuildingFamilyTypes(std::vector<uint32>& families) override;
    bool GetBuildingKeyFromType(uint32 buildingType, cKWPersistResourceKey& key) override;
    bool IsBuildingTypeValid(uint32 buildingType) override;
    bool IsBuildingFamilyTypeValid(uint32 id) override;
    uint32 GetBuildingTypesByFilter(std::unordered_set<uint32>& types, cIVX9BuildingTypeFilter* filter) override;
    uint32 GetBuildingTypesByFamily(std::unordered_set<uint32>& types, uint32 family) override;
    uint32 GetBuildingTypesByFamily(std::vector<uint32>& types, uint32 family) override;
    bool IsBuildingInFamily(uint32 buildingType, uint32 family) override;
    void GetAllFoundationTypes(std::vector<uint32>& types) override;
    bool GetFoundationKeyFromType(uint32 foundationType, cKWPersistResourceKey& key) override;
    bool AddNewFoundationOccupant(cIVX9FoundationOccupant* foundation) override;
    bool AddNewFoundationOccupant(uint32 foundationType, int32 usage, float* position, float sizeX, float sizeZ,
                                  int32 orientation, float bottom) override;
    bool DemolishFoundationOccupant(cIVX9FoundationOccupant* foundation, uint32 reserved) override;
    int64 GetCostOfOccupantDemolition(cIVX9FoundationOccupant* foundation, uint32 reserved) override { return 0; }
    bool LoadFoundationProperties(cIVX9FoundationOccupant* foundation, uint32 foundationType) override;
    void GetAllLotRetainingWallTypes(std::vector<uint32>& types) override;
    bool GetLotRetainingWallKeyFromType(uint32 wallType, cKWPersistResourceKey& key) override;
    bool LoadLotRetainingWallProperties(cIVX9LotRetainingWallOccupant* wall, uint32 wallType) override;

    // ---- Developers ----
    using cIVX9BuildingDevelopmentSimulator::GetDeveloper;
    cIVX9GrowthDeveloper* GetDeveloper(DeveloperType type) const override;
    const tDeveloperMap& GetDevelopers() const override { return mDevelopers; }
    cIVX9TractDeveloper* GetTractDeveloper() const override { return mTractDeveloper; }
    cIVX9LotDeveloper* GetLotDeveloper() const override { return mLotDeveloper; }
    // The developer exemplars refused at Init, each named; empty when every one was taken.
    const std::vector<std::string>& GetDeveloperFaults() const { return mDeveloperFaults; }

    // ---- Names, profiles, the building map ----
    const cJNString& GetExemplarName(uint32 buildingType) const override;
    const cJNString& GetBuildingName(uint32 buildingType) const override;
    const cVX9BuildingProfile& GetBuildingProfile(uint32 buildingType) const override;
    const cVX9BuildingProfile* GetBuildingProfilePtr(uint32 buildingType) const override;
    cIVX9SimGrid<uint8>* GetBuildingMap() const override;
    using cIVX9BuildingDevelopmentSimulator::GetBuildingMapKey;
    uint8 GetBuildingMapKey(uint32 buildingType) const override;
    const tOccupantList& GetSpecialBuildings() const override { return mSpecialBuildings; }
    float GetMaxCapacity(int32 zoneType, PurposeType purpose, WealthType wealth) const override;
    const std::map<DeveloperType, uint8>& GetHighestStages() const { return mHighestStage; }

    // ---- Construction ----
    bool IsSuitableForConstruction(const ConstructionProfile& profile, ReasonForFailure& reason) const override;
    cIVX9BuildingOccupant* PlopBuilding(const ConstructionProfile& profile) override;
    uint16 GetFreeConstructionResources() const override;
    int32 GetTotalConstructionResources() const override;
    bool ClaimConstructionResources(uint16 amount) override;
    void ReleaseConstructionResources(uint16 amount) override;
    // Sets the month's total from the city's demand: the supplies of channels 0x1001, 0x3001 and
    // 0x4001 times the resources per unit of demand, within the tuned minimum and maximum.
    void SetConstructionResourcesFromDemand();
    // The counter channel itself (no reference added).
    cIVX9Demand* GetConstructionResourcesChannel() const { return mResources; }
    uint32 GetDayOfLastSuccessfulBuild(DeveloperType type) const override;
    void SetDayOfLastSuccessfulBuild(DeveloperType type, uint32 day) { mDayOfLastBuild[type] = day; }
    float GetStagePopulationMultiplier() const override;
    const std::string& GetTuningFault() const { return mTuningFault; }

    // ---- Tuning ----
    uint32 GetMinConstructionResources() const { return mMinResources; }
    uint32 GetMaxConstructionResources() const { return mMaxResources; }
    float GetResourcesPerUnitOfDemand() const { return mResourcesPerDemand; }
    uint32 GetWeightBonus() const { return mWeightBonus; }
    // Reads the tuning exemplar over the defaults (Init does so).
    void ReadTuning();

    // ---- Cheats ----
    bool CheatIgnorePlumbing() const override { return mIgnorePlumbing; }
    bool CheatIgnorePower() const override { return mIgnorePower; }
    bool CheatIgnoreCaps() const override { return mIgnoreCaps; }
    bool CheatDebugGrowth() const override { return mDebugGrowth; }
    bool CheatCoffeeBar() const override { return mCoffeeBar; }

    // ---- Growth marks: the tracts already tried this cycle (the simulator's own) ----
    void MarkTract(DeveloperType type, int32 x, int32 z) { mGrowthMarks[type].insert({x, z}); }
    bool IsTractUnmarked(DeveloperType type, int32 x, int32 z) const;
    void ClearMarks(DeveloperType type) { mGrowthMarks.erase(type); }
    const tGrowthMarks& GetGrowthMarks() const { return mGrowthMarks; }

    // ---- The schedule: 0 idle, 1 map update asked, 2 waiting for the maps, 3 maps done, 4 planning ----
    int32 GetPlanningState() const { return mPlanningState; }
    const std::list<Plan>& GetDeclinePlans() const { return mDeclinePlans; }

    // ---- The schedule's seams ----
    // The generator the schedule draws with; tests seed it.
    static void SetRandomSeed(uint32 seed);
    static uint32 RandomUint32Uniform(uint32 range);

    // Class functions the developers share.
    static bool StaticBuildingFitsInZone(uint32 buildingZone, uint32 cellZone) {
        return BuildingFitsInZone(buildingZone, cellZone);
    }

    bool DoMessage(cIKWMessage2* message) override;
    bool FitsCitySize(int32 cellsX, int32 cellsZ) const override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // Failed attempts by developer type, tract and stage (never by pointer).
    struct GrowthProfileOrder {
        bool operator()(const GrowthProfile& a, const GrowthProfile& b) const;
    };
    using tFailedAttempts = std::map<GrowthProfile, uint32, GrowthProfileOrder>;
    const tFailedAttempts& GetFailedAttempts() const { return mFailedAttempts; }

private:

    // What Init does once the flag is set.
    void Start();
    void CreateDevelopers();
    void CreateDeveloper(const cIVXPropertyHolder* exemplar, uint32 instance);
    void Subscribe(bool on);
    void RegisterCheats(bool on);
    void DoPlaceBuildingCommand(cIKWCommandParameterSet* parameters);
    void DoLotStateChanged(cIKWMessage2* message);
    void DoBuildingChanged(cIKWUnknown* lotObject, WealthType wealth, bool built);
    void DoTerrainChanged(uint32 data1, uint32 data2, uint32 kind);
    void DoSpecialOccupant(cIKWUnknown* object, bool inserted);
    // The highest ground of the footprint (x1, z1, x2, z2 in metres), water surfaces included, or
    // the lowest.
    float GroundOf(const float footprint[4], bool highest) const;
    void ReleaseAll();

    // The schedule (vx9_development_schedule.cpp).
    void DoMonthlyStart();
    void DoPlanningStep(uint32 budget);
    void DoDailyWork(uint32 day);
    void Grow();
    void PlanDecline();
    void ExecuteDeclinePlan();

    uint32 mRefCount = 0;
    bool mLoaded = false;
    bool mInitialised = false;
    bool mSubscribed = false;
    int32 mVertexCountX = 0, mCellCountX = 0, mCellCountZ = 0;
    cVX9SimGrid<uint8>* mBuildingMap = nullptr;
    tOccupantList mSpecialBuildings;
    std::map<DeveloperType, uint8> mHighestStage;
    tDeveloperMap mDevelopers;
    cIVX9TractDeveloper* mTractDeveloper = nullptr;
    cIVX9LotDeveloper* mLotDeveloper = nullptr;
    cIVX9Demand* mResources = nullptr;
    int32 mPlanningState = 0;
    tDeveloperMap::const_iterator mPlanningCursor;
    std::list<Plan> mDeclinePlans;
    tFailedAttempts mFailedAttempts;
    std::map<DeveloperType, uint32> mDayOfLastBuild;
    tGrowthMarks mGrowthMarks;
    uint32 mMinResources = 100;
    uint32 mMaxResources = 2000;
    float mResourcesPerDemand = 0.5f;
    uint32 mWeightBonus = 10;
    std::vector<float> mStageMultipliers;
    std::string mTuningFault;
    std::vector<std::string> mDeveloperFaults;
    bool mIgnorePlumbing = false;
    bool mIgnorePower = false;
    bool mIgnoreCaps = false;
    bool mDebugGrowth = false;
    bool mCoffeeBar = false;
    bool mCheatsRegistered = false;
};

uint32 KWCOM_cVX9BuildingDevelopmentSimulatorCLSID();
cIKWUnknown* KWCOM_CreatecVX9BuildingDevelopmentSimulator();
