// cVX9TractDeveloper: carries out the growth, decline and population plans of the building
// development simulator one tract at a time. For a growth attempt it gathers the tract's lots,
// re-occupies vacant buildings where that is enough, otherwise lists candidate lots (existing lots,
// aggregations of several lots, subdivisions of one), scores and sorts them, picks a lot
// configuration and a building for each in turn and has the lot developer start construction,
// until the wanted capacity is built or nothing more can be. It also abandons buildings when demand
// falls, sets the tracts' populations, and rotates the building styles growth may use.
//
// Every choice among equals goes by lot cell and configuration id, never by address, so the same
// city and seeds grow the same way. A failed build returns the construction resources it claimed;
// an aggregation tests every lot it merges before any is demolished.
//
// While a service is absent its test is left out: without the traffic simulation a residential lot
// needs road access, and without power, water, fire or park coverage maps no cap is applied.
//
// Tuning comes from the exemplar (0x6534284A, 0xE7E2C2DB, 0xE8DA7677) over built-in defaults.
//
// Stored form, version 3 (little-endian): u16 version, s32 current style index, s32 years since
// the last style change, u8 one style at a time, u32 count and that many u32 active styles, s32
// years between style changes. Versions 0 and 1 hold only the first two values (one style at a
// time, styles 0x2000, 0x2001, 0x2002); version 2 has no years between changes.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "develop/interfaces/vx9_tract_developer_interface.h"
#include "framework/messages/kw_message2.h"
#include "util/data/jn_geometry.h"
#include "util/io/kw_stream.h"
#include "util/system/random/jn_random.h"

class cVX9Lot;
class cVX9LotConfiguration;

// Includes the configurations of a wealth and a purpose (registered once per pair, kept until
// Shutdown).
class cVX9LotSizesFilter final : public cVX9LotConfigurationFilter {
public:
    cVX9LotSizesFilter(int32 wealth, int32 purpose) : mWealth(wealth), mPurpose(purpose) {}
    bool IsLotConfigurationIncluded(const cVX9LotConfiguration* c) override;

private:
    int32 mWealth, mPurpose;
};

struct tVX9TractDeveloperTuning {
    float maxCapacityFactor = 1.5f;
    float takeOverThresholdFactor = 0.0f;
    float takeOverLimitFactor = 1.2f;
    float unusedFactor = 1.5f;
    float existingCapacityWeight = 1.0f;
    float abandonedCapacityWeight = 0.2f;
    float aggregationWeight = 10.0f;
    float subdivisionWeight = 5.0f;
    float populationNoise = 0.2f;
    float fullMarginLow = 0.01f;
    float fullMarginHigh = 0.1f;
    bool allowWealthierTakeOver = true;
};

class cVX9TractDeveloper final : public cIVX9TractDeveloper,
                                 public cIKWMessageTarget2,
                                 public cIKWSerializable,
                                 public cIVX9CityComponent {
public:
    static constexpr uint16 kStoredVersion = 3;

    enum eCandidateKind : int32 { kKindNone = 0, kKindRefurbish = 1, kKindBuildNew = 2, kKindAggregate = 3, kKindSubdivide = 4 };

    // Orders lots by their first cell, so that walks over them do not depend on addresses.
    struct LotOrder {
        bool operator()(const cIVX9Lot* a, const cIVX9Lot* b) const;
    };
    struct ConfigurationOrder {
        bool operator()(const cVX9LotConfiguration* a, const cVX9LotConfiguration* b) const;
    };
    using tLotSet = std::set<cIVX9Lot*, LotOrder>;
    using tConfigurationSet = std::set<cVX9LotConfiguration*, ConfigurationOrder>;

    struct CandidateLot {
        int32 kind = kKindNone;
        cIVX9Lot* lot = nullptr;
        int32 x = -1, z = -1;
        int32 facing = -1;
        uint8 sizeX = 0, sizeZ = 0;
        tLotSet aggregated;
        int32 existingCapacity = -1;
        int32 abandonedCapacity = -1;
        int32 highestStage = 0;
        int32 highestWealth = 0;
        float score = -1.0f;
        VX9Rect<int32> rect{-1, -1, -1, -1};
        uint8 subdivisionCount = 0;
        int32 streets[4] = {}, roads[4] = {}, avenues[4] = {}, rails[4] = {};
        bool roadSide = false;
    };

    // What a lot configuration holds of buildings: the capacities and styles of the types its
    // building object names.
    struct BuildingInformation {
        uint16 minCapacity = 0;
        uint16 maxCapacity = 0;
        std::set<uint32> styles;
    };

    // The outcome counters of one growth attempt: 13 operations by 28 outcomes.
    enum eStatColumn : int32 {
        kStatGrow, kStatTakeOver, kStatListConfigurations, kStatListExisting, kStatListAggregations,
        kStatListSubdivisions, kStatBuild, kStatConfigurationSuitable, kStatLotSuitable, kStatAggregationLegal,
        kStatPickBuilding, kStatConfigurationCompatible, kStatBuildingCompatible, kStatColumnCount,
    };
    using tStatistics = std::vector<std::vector<uint32>>;

    cVX9TractDeveloper();
    ~cVX9TractDeveloper();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    void ReadSimulatorTunableValues();
    const tVX9TractDeveloperTuning& GetTuning() const { return mTuning; }

    // cIVX9TractDeveloper
    int32 Grow(const GrowthProfile& profile, std::list<Outcome>& outcomes, bool& tractHasRoom) override;
    int32 Decline(const GrowthProfile& profile) override;
    void UpdatePopulation(const GrowthProfile& profile) override;
    uint32 GetCurrentStyle() const override;
    const std::vector<uint32>& GetActiveStyles() const override { return mActiveStyles; }
    void SetActiveStyles(const std::vector<uint32>& styles) override;
    bool IsUsingAllStylesAtOnce() const override { return !mOneStyleAtATime; }
    void UseAllStylesAtOnce(bool all) override { mOneStyleAtATime = !all; }
    int32 GetYearsBetweenStyleChanges() const override { return mYearsBetweenChanges; }
    void SetYearsBetweenStyleChanges(int32 years) override { mYearsBetweenChanges = years; }
    int32 GetCurrentStyleIndex() const { return mStyleIndex; }
    int32 GetYearsSinceStyleChange() const { return mYearsSinceChange; }
    // The counters of the last growth attempt.
    const tStatistics& GetStatistics() const { return mStatistics; }
    // The building information of a configuration, computed once per building types' update.
    const BuildingInformation& GetBuildingInformation(const cVX9LotConfiguration* configuration);
    static void SeedRandom(uint32 seed);

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // The candidate steps, public for their tests.
    void ListExistingLots();
    int32 ListPossibleLotConfigurations();
    int32 IsLotConfigurationSuitable(cVX9LotConfiguration* configuration);
    int32 IsLotSuitable(cIVX9Lot* lot, bool useCache);
    int32 ListCandidateLots_Existing();
    int32 ListCandidateLots_Aggregation();
    int32 ListCandidateLots_Subdivision();
    bool IsAggregationLegal(CandidateLot* candidate);
    int32 IsLotConfigurationCompatible(cVX9LotConfiguration* configuration, CandidateLot* candidate, bool roadSide);
    bool TestForCornerLot(cVX9LotConfiguration* configuration, CandidateLot* candidate);
    int32 IsBuildingCompatible(uint32 buildingType, CandidateLot* candidate);
    int32 PickBuilding(CandidateLot* candidate);
    void FindExistingCapacity(CandidateLot* candidate);
    void GetBoundingRect(CandidateLot* candidate);
    void FindNetworks(CandidateLot* candidate);
    void ScoreCandidateLots();
    void SortCandidateLots();

    // The work of the attempt under way (for inspection).
    struct WorkContext {
        cIVX9GrowthDeveloper* developer = nullptr;
        int32 tx = 0, tz = 0;
        int32 targetStage = 0;
        cIVX9BuildingDevelopmentSimulator::ConstructionProfile construction;
        int32 existingCapacity = 0;
        int32 wanted = 1;
        int32 maxCapacity = 0;
        int32 built = 0;
        int32 subdivisionBuilt = 0;
        bool notFussy = false;
        tLotSet lots;
        tConfigurationSet configurations;
        std::vector<std::unique_ptr<CandidateLot>> candidates;
        cVX9LotConfiguration* selectedConfiguration = nullptr;
        uint32 selectedBuilding = 0;
        int32 observedLandValue = 0;
        int32 wantedLow = -1, wantedHigh = -1;
        std::list<Outcome>* outcomes = nullptr;
        bool tractHasRoom = false;
        std::map<cIVX9Lot*, int32> outcomeCache;
    };
    WorkContext& Work() { return mWork; }
    // Starts a work context for the profile as Grow does, without growing.
    void BeginAttempt(const GrowthProfile& profile);

private:
    // The developer's own generator: style draws and the choices among equals.
    static cJNRandom& Random();
    int32 TakeOverAbandoned();
    int32 Build(CandidateLot* candidate);
    int32 BuildFarm(CandidateLot* candidate);
    bool PerformAggregation(CandidateLot* candidate, cIVX9Lot*& made);
    void PerformSubdivision(CandidateLot* candidate);
    void ClearLotForBuilding(cIVX9Lot* lot);
    void Count(int32 column, int32 outcome);
    std::unique_ptr<CandidateLot> NewCandidate(int32 kind, cIVX9Lot* lot);
    cVX9LotConfiguration* ChooseConfiguration(CandidateLot* candidate);
    uint32 ZoneAt(int32 x, int32 z) const;
    bool InCity(int32 x, int32 z) const { return x >= 0 && z >= 0 && x < mCellsX && z < mCellsZ; }

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mOnClock = false;
    int32 mCellsX = 0;
    int32 mCellsZ = 0;
    tVX9TractDeveloperTuning mTuning;
    std::vector<uint32> mAvailableStyles;
    int32 mYearsBetweenChanges = 0;
    WorkContext mWork;
    std::vector<uint32> mActiveStyles;
    int32 mStyleIndex = 0;
    int32 mYearsSinceChange = 0;
    bool mOneStyleAtATime = true;
    std::map<std::pair<int32, int32>, std::unique_ptr<cVX9LotConfigurationFilter>> mFilters;
    std::map<uint32, BuildingInformation> mBuildingInformation;
    tStatistics mStatistics;
};

uint32 KWCOM_cVX9TractDeveloperCLSID();
cIKWUnknown* KWCOM_CreatecVX9TractDeveloper();
