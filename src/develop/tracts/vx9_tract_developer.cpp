#include "develop/tracts/vx9_tract_developer.h"

#include <algorithm>
#include <cmath>

#include "city/grid/city_cell_extent.h"
#include "city/grid/vx9_sim_grid_interface.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/configurations/vx9_lot_configuration.h"
#include "develop/growth/vx9_growth_developer.h"
#include "develop/interfaces/vx9_growth_developer_interface.h"
#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "develop/lot_developer/vx9_lot_developer.h"
#include "develop/lots/vx9_lot.h"
#include "develop/parcels/vx9_zone_developer.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message2.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_profile.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "sim/services/vx9_demand_interface.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kTractTuningMaxCapacity = 0x47E2C500;
constexpr uint32 kTractTuningTakeOver = 0x47E2C501;
constexpr uint32 kTractTuningUnused = 0x47E2C502;
constexpr uint32 kTractTuningCapacityWeights = 0x47E2C510;
constexpr uint32 kTractTuningCandidateWeights = 0x47E2C511;
constexpr uint32 kTractTuningNoise = 0x47E2C530;
constexpr uint32 kTractTuningMargins = 0x47E2C531;
constexpr uint32 kTractTuningWealthierTakeOver = 0x47E2C540;
constexpr uint32 kTractTuningStyles = 0x47E2C550;
constexpr uint32 kTractTuningYears = 0x47E2C551;
constexpr uint32 kTractFieldConfigurations = 0x29B55F73;
constexpr uint32 kTractVacateKickedOut = 5;
constexpr uint32 kTractVacateNegativeDemand = 6;

const char* const kTractOutcomeNames[kVX9OutcomeCount] = {
    "unknown failure", "nothing to reoccupy", "monopoly piece", "no lot", "lot not ready", "no lot configuration",
    "wrong zone", "wrong purpose", "wrong wealth", "wrong style", "too steep", "no building big enough",
    "stage too small", "all buildings too big", "stage too big", "resident has different purpose",
    "resident has different wealth", "not bigger than existing stage", "historical", "just built recently",
    "not enough construction resources", "poor roads", "wrong land value", "no fire coverage", "no park",
    "no water", "no power", "success",
};

cVX9Lot* TractLot(cIVX9Lot* lot) {
    cJNAutoRefCount<cIKWSerializable> serial;
    if (!lot || !lot->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial ||
        serial->GetKWCLSID() != kVX9LotCLSID)
        return nullptr;
    return static_cast<cVX9Lot*>(lot);
}

cVX9ZoneDeveloper* TractLots() {
    return dynamic_cast<cVX9ZoneDeveloper*>(QP::spLotManager);
}

cVX9LotDeveloper* TractLotDeveloper() {
    return dynamic_cast<cVX9LotDeveloper*>(QP::spLotDeveloper);
}

// Reads a pair property into two floats; false when absent or short.
bool TractPair(const cIVXPropertyHolder* holder, uint32 id, float& a, float& b) {
    std::vector<float> values;
    if (!cVXPropertyHelp::GetPropertyValue(holder, id, values) || values.size() < 2)
        return false;
    a = values[0];
    b = values[1];
    return true;
}

} // namespace

const char* VX9TractOutcomeName(int32 outcome) {
    return outcome >= 0 && outcome < kVX9OutcomeCount ? kTractOutcomeNames[outcome] : "unknown failure";
}

bool cVX9TractDeveloper::LotOrder::operator()(const cIVX9Lot* a, const cIVX9Lot* b) const {
    int32 ax = 0, az = 0, bx = 0, bz = 0;
    VX9Rect<int32> ra, rb;
    a->GetBoundingRect(ra);
    b->GetBoundingRect(rb);
    ax = ra.left, az = ra.top, bx = rb.left, bz = rb.top;
    if (az != bz)
        return az < bz;
    if (ax != bx)
        return ax < bx;
    return a < b; // two lots never share a first cell; this only keeps the order strict
}

bool cVX9TractDeveloper::ConfigurationOrder::operator()(const cVX9LotConfiguration* a,
                                                        const cVX9LotConfiguration* b) const {
    return a->GetID() != b->GetID() ? a->GetID() < b->GetID() : a < b;
}

cJNRandom& cVX9TractDeveloper::Random() {
    static cJNRandom random;
    return random;
}

void cVX9TractDeveloper::SeedRandom(uint32 seed) {
    Random().Seed(seed);
}

cVX9TractDeveloper::cVX9TractDeveloper() = default;

cVX9TractDeveloper::~cVX9TractDeveloper() {
    Shutdown();
}

bool cVX9TractDeveloper::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9TractDeveloperIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9TractDeveloper*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9TractDeveloper::Release() {
    if (mRefCount < 2) {
        mRefCount = 1;
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9TractDeveloper::GetKWCLSID() const {
    return kVX9TractDeveloperCLSID;
}

void cVX9TractDeveloper::ReadSimulatorTunableValues() {
    mTuning = tVX9TractDeveloperTuning{};
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key{kVX9LotDeveloperTuningType, kVX9LotDeveloperTuningGroup,
                                    kVX9LotDeveloperTuningInstance};
    if (!QP::spRM || !QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return;
    const cIVXPropertyHolder* h = exemplar->AsIVXPropertyHolder();
    tVX9TractDeveloperTuning& t = mTuning;
    cVXPropertyHelp::GetPropertyValue(h, kTractTuningMaxCapacity, t.maxCapacityFactor);
    TractPair(h, kTractTuningTakeOver, t.takeOverThresholdFactor, t.takeOverLimitFactor);
    cVXPropertyHelp::GetPropertyValue(h, kTractTuningUnused, t.unusedFactor);
    TractPair(h, kTractTuningCapacityWeights, t.existingCapacityWeight, t.abandonedCapacityWeight);
    TractPair(h, kTractTuningCandidateWeights, t.aggregationWeight, t.subdivisionWeight);
    cVXPropertyHelp::GetPropertyValue(h, kTractTuningNoise, t.populationNoise);
    TractPair(h, kTractTuningMargins, t.fullMarginLow, t.fullMarginHigh);
    cVXPropertyHelp::GetPropertyValue(h, kTractTuningWealthierTakeOver, t.allowWealthierTakeOver);
    cVXPropertyHelp::GetPropertyValue(h, kTractTuningStyles, mAvailableStyles);
    if (mActiveStyles.empty()) {
        mStyleIndex = 0;
        mActiveStyles = mAvailableStyles;
    }
    if (mStyleIndex < 0 || size_t(mStyleIndex) >= mActiveStyles.size())
        mStyleIndex = 0;
    if (mYearsBetweenChanges == 0) {
        mYearsBetweenChanges = 40;
        cVXPropertyHelp::GetPropertyValue(h, kTractTuningYears, mYearsBetweenChanges);
    }
}

bool cVX9TractDeveloper::Init() {
    if (mInitialised)
        return true;
    ReadSimulatorTunableValues();
    if (mYearsBetweenChanges == 0)
        mYearsBetweenChanges = 40;
    // The lots and the lot developer are what growth cannot go without; the rest is asked as it comes.
    if (!QP::spLotManager || !QP::spLotDeveloper || !QP::spZoneManager)
        return false;
    tVX9CityCellExtent extent;
    VX9GetCityCellExtent(extent);
    mCellsX = extent.cellCountX;
    mCellsZ = extent.cellCountZ;
    if (QP::spSimulator && !mOnClock) {
        const cJNString name("cVX9TractDeveloper");
        QP::spSimulator->AddAgent(this, kVX9IntervalMonth, name, kVX9AgentWhenEstablished);
        QP::spSimulator->AddAgent(this, kVX9IntervalYear, name, kVX9AgentWhenEstablished);
        mOnClock = true;
    }
    mInitialised = true;
    return true;
}

bool cVX9TractDeveloper::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (QP::spSimulator && mOnClock)
        QP::spSimulator->RemoveAgent(this);
    mOnClock = false;
    for (auto& [key, filter] : mFilters)
        cVX9LotConfigurationManager::UnregisterLotConfigurationFilter(filter.get());
    mFilters.clear();
    mWork = WorkContext{};
    mBuildingInformation.clear();
    return true;
}

// ---- styles, messages, stored form ----

uint32 cVX9TractDeveloper::GetCurrentStyle() const {
    return mStyleIndex >= 0 && size_t(mStyleIndex) < mActiveStyles.size() ? mActiveStyles[size_t(mStyleIndex)] : 0;
}

void cVX9TractDeveloper::SetActiveStyles(const std::vector<uint32>& styles) {
    const uint32 current = GetCurrentStyle();
    const bool hadCurrent = mStyleIndex >= 0 && size_t(mStyleIndex) < mActiveStyles.size();
    mActiveStyles = styles;
    const auto at = std::find(mActiveStyles.begin(), mActiveStyles.end(), current);
    if (hadCurrent && at != mActiveStyles.end())
        mStyleIndex = int32(at - mActiveStyles.begin());
    else if (mStyleIndex < 0 || size_t(mStyleIndex) >= mActiveStyles.size())
        mStyleIndex = 0;
}

bool cVX9TractDeveloper::DoMessage(cIKWMessage2* message) {
    if (message && message->GetType() == kVX9MsgSimulatorYear) {
        if (++mYearsSinceChange >= mYearsBetweenChanges) {
            mYearsSinceChange = 0;
            if (!mActiveStyles.empty())
                mStyleIndex = (mStyleIndex + 1) % int32(mActiveStyles.size());
        }
    }
    return true;
}

bool cVX9TractDeveloper::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    stream.SetSint32(mStyleIndex);
    stream.SetSint32(mYearsSinceChange);
    stream.SetUint8(mOneStyleAtATime ? 1 : 0);
    stream.SetUint32(static_cast<uint32>(mActiveStyles.size()));
    for (uint32 style : mActiveStyles)
        stream.SetUint32(style);
    stream.SetSint32(mYearsBetweenChanges);
    return !stream.GetError();
}

bool cVX9TractDeveloper::Read(cIKWIStream& stream) {
    uint16 version = 0;
    int32 index = 0, years = 0, between = mYearsBetweenChanges;
    bool one = true;
    std::vector<uint32> styles;
    if (!stream.GetUint16(version) || version > kStoredVersion || !stream.GetSint32(index) ||
        !stream.GetSint32(years))
        return false;
    if (version < 2) {
        styles = {0x2000, 0x2001, 0x2002};
    } else {
        uint8 flag = 0;
        uint32 count = 0;
        if (!stream.GetUint8(flag) || !stream.GetUint32(count) || !stream.CheckCount(count, 4))
            return false;
        one = flag != 0;
        styles.resize(count);
        for (uint32& style : styles)
            if (!stream.GetUint32(style))
                return false;
    }
    if (version >= 3 && !stream.GetSint32(between))
        return false;
    if (stream.GetError())
        return false;
    // An index past the styles starts the rotation over; a negative count of years counts from 0.
    mActiveStyles = std::move(styles);
    mStyleIndex = index >= 0 && size_t(index) < mActiveStyles.size() ? index : 0;
    mYearsSinceChange = std::max(0, years);
    mOneStyleAtATime = one;
    mYearsBetweenChanges = between;
    return true;
}

// ---- the growth attempt ----

void cVX9TractDeveloper::Count(int32 column, int32 outcome) {
    if (column >= 0 && size_t(column) < mStatistics.size() && outcome >= 0 && outcome < kVX9OutcomeCount)
        ++mStatistics[size_t(column)][size_t(outcome)];
}

uint32 cVX9TractDeveloper::ZoneAt(int32 x, int32 z) const {
    return QP::spZoneManager ? QP::spZoneManager->GetZoneType(x, z) : 0;
}

void cVX9TractDeveloper::BeginAttempt(const GrowthProfile& profile) {
    WorkContext& w = mWork;
    w.developer = profile.developer;
    w.tx = profile.x;
    w.tz = profile.z;
    w.targetStage = profile.stage;
    w.construction = {};
    w.developer->GetConstructionInfo(w.construction);
    cIVX9SimGrid<uint16>* capacity = w.developer->GetCapacityMap();
    w.existingCapacity = capacity ? capacity->GetTractValue(w.tx, w.tz) : 0;
    cIVX9Demand* demand = w.developer->GetSourceDemand();
    const float wanted = demand ? demand->QueryDemandValue() : 0.0f;
    w.wanted = std::max(1, std::isfinite(wanted) ? int32(std::clamp(wanted, -1.0e9f, 1.0e9f)) : 1);
    w.maxCapacity = int32(mTuning.maxCapacityFactor * float(w.wanted));
    w.built = 0;
    w.subdivisionBuilt = 0;
    w.selectedConfiguration = nullptr;
    w.selectedBuilding = 0;
    w.tractHasRoom = false;
    w.lots.clear();
    w.configurations.clear();
    w.candidates.clear();
    w.outcomeCache.clear();
    w.wantedLow = w.wantedHigh = -1;
    mStatistics.assign(kStatColumnCount, std::vector<uint32>(kVX9OutcomeCount, 0));
}

int32 cVX9TractDeveloper::Grow(const GrowthProfile& profile, std::list<Outcome>& outcomes, bool& tractHasRoom) {
    if (!profile.developer || !mInitialised) {
        tractHasRoom = false;
        return 0;
    }
    BeginAttempt(profile);
    WorkContext& w = mWork;
    w.outcomes = &outcomes;
    cIVX9SimGrid<int16>* desirability = w.developer->GetDesirabilityMap();
    const int32 size = desirability ? desirability->GetTractSize() : 1;
    const int32 passes = size * size + 2;
    const int32 purpose = w.developer->GetPurpose();
    const bool industry = purpose >= 5 && purpose <= 8;
    bool done = false;
    for (int32 pass = 0; pass < passes && !done; ++pass) {
        w.lots.clear();
        w.configurations.clear();
        w.candidates.clear();
        w.notFussy = pass > 0;
        w.observedLandValue = 0;
        w.wantedLow = w.wantedHigh = -1;
        w.selectedBuilding = 0;
        w.outcomeCache.clear();
        int32 outcome = 0;
        ListExistingLots();
        const int32 takeOver = TakeOverAbandoned();
        outcome = std::max(outcome, takeOver);
        if (takeOver == kVX9OutcomeSuccess) {
            outcomes.push_back(kVX9OutcomeSuccess);
            tractHasRoom = w.tractHasRoom;
            return w.built;
        }
        if (ListPossibleLotConfigurations() == kVX9OutcomeSuccess) {
            outcome = std::max(outcome, ListCandidateLots_Existing());
            outcome = std::max(outcome, ListCandidateLots_Aggregation());
            if (purpose != 5)
                outcome = std::max(outcome, ListCandidateLots_Subdivision());
            if (w.candidates.empty()) {
                if (outcome == kVX9OutcomeSuccess)
                    outcome = kVX9OutcomeNoLot;
                outcomes.push_back(outcome);
                Count(kStatGrow, outcome);
            } else {
                ScoreCandidateLots();
                SortCandidateLots();
                // Candidates are tried in their order; the list itself may not change under them.
                std::vector<CandidateLot*> order;
                for (auto& candidate : w.candidates)
                    order.push_back(candidate.get());
                for (CandidateLot* candidate : order) {
                    const int32 result = purpose == 5 ? BuildFarm(candidate) : Build(candidate);
                    outcome = result;
                    outcomes.push_back(result);
                    if (result == kVX9OutcomeNotEnoughResources) {
                        done = w.notFussy;
                        break;
                    }
                    if (w.built >= w.wanted) {
                        done = true;
                        break;
                    }
                    if (result == kVX9OutcomeSuccess) {
                        done = industry;
                        break;
                    }
                }
            }
        }
        if (pass > 0 && outcome != kVX9OutcomeSuccess)
            done = true;
    }
    tractHasRoom = w.tractHasRoom;
    return w.built;
}

int32 cVX9TractDeveloper::TakeOverAbandoned() {
    WorkContext& w = mWork;
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    cVX9LotDeveloper* lotDeveloper = TractLotDeveloper();
    const uint32 type = w.developer->GetSubType();
    const int32 wealth = w.developer->GetWealth();
    const int32 threshold = int32(mTuning.takeOverThresholdFactor * float(w.wanted - w.built));
    const int32 limit = int32(mTuning.takeOverLimitFactor * float(w.maxCapacity - w.built));
    int32 best = kVX9OutcomeNothingToReoccupy;
    std::vector<std::unique_ptr<CandidateLot>> kept;
    int32 sum = 0;
    for (cIVX9Lot* face : w.lots) {
        cVX9Lot* lot = TractLot(face);
        if (!lot || !simulator)
            continue;
        const uint32 state = lot->GetState();
        const int32 lotWealth = int32(lot->GetOccupantWealth());
        const uint32 buildingType = lot->GetBuildingType(false);
        const int32 buildingWealth =
            buildingType ? int32(simulator->GetBuildingProfile(buildingType).wealthType) : 0;
        const bool eligible = state == kVX9LotStateVacant ||
                              (mTuning.allowWealthierTakeOver && state == kVX9LotStateOccupied && lotWealth < wealth &&
                               wealth <= buildingWealth);
        if (!eligible || cVX9GrowthDeveloper::ConvertZoneToType(lot->GetZoneType()) != w.developer->GetType())
            continue;
        const int32 result =
            lot->GetCapacity(type, true) == 0 ? int32(kVX9OutcomeResidentHasDifferentPurpose) : IsLotSuitable(lot, false);
        if (result != kVX9OutcomeSuccess && result != kVX9OutcomeHistorical) {
            best = std::max(best, result);
            continue;
        }
        auto candidate = NewCandidate(kKindRefurbish, lot);
        FindExistingCapacity(candidate.get());
        if (candidate->abandonedCapacity <= 0)
            candidate->abandonedCapacity = lot->GetAvailableCapacity(type, true);
        if (candidate->abandonedCapacity <= 0 && state == kVX9LotStateOccupied)
            candidate->abandonedCapacity = lot->GetCapacity(type, true);
        if (candidate->abandonedCapacity <= 0)
            continue;
        sum += candidate->abandonedCapacity;
        kept.push_back(std::move(candidate));
    }
    if (kept.empty() || sum <= threshold) {
        if (best == kVX9OutcomeNothingToReoccupy)
            Count(kStatTakeOver, best);
        return best;
    }
    // Refurbishing scores nothing: the order is that of the lots.
    int32 total = 0;
    for (auto& candidate : kept) {
        if (candidate->lot->GetState() == kVX9LotStateOccupied && lotDeveloper)
            lotDeveloper->AbandonBuilding(candidate->lot, kTractVacateKickedOut);
        if (lotDeveloper)
            lotDeveloper->ReoccupyBuilding(candidate->lot, type);
        w.built += candidate->abandonedCapacity;
        total += candidate->abandonedCapacity;
        if (total > limit)
            break;
    }
    Count(kStatTakeOver, kVX9OutcomeSuccess);
    return kVX9OutcomeSuccess;
}

void cVX9TractDeveloper::ClearLotForBuilding(cIVX9Lot* lot) {
    // What stands on the lot comes down first (the lot developer takes it off and leaves it empty).
    mWork.outcomeCache.erase(lot);
    cVX9LotDeveloper* lotDeveloper = TractLotDeveloper();
    if (lotDeveloper && lot->GetState() != kVX9LotStateEmpty && lot->GetState() != kVX9LotStateCreated) {
        lotDeveloper->StartDemolishLot(lot);
        lotDeveloper->EndDemolishLot(lot);
    }
}

int32 cVX9TractDeveloper::Build(CandidateLot* candidate) {
    WorkContext& w = mWork;
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    cVX9LotDeveloper* lotDeveloper = TractLotDeveloper();
    const int32 chosen = PickBuilding(candidate);
    if (chosen != kVX9OutcomeSuccess)
        return chosen;
    const uint16 cost = simulator ? simulator->GetBuildingProfile(w.selectedBuilding).capacity : 0;
    if (!simulator || !simulator->ClaimConstructionResources(cost)) {
        Count(kStatBuild, kVX9OutcomeNotEnoughResources);
        return kVX9OutcomeNotEnoughResources;
    }
    cJNAutoRefCount<cIVX9Lot> site;
    switch (candidate->kind) {
    case kKindBuildNew:
        ClearLotForBuilding(candidate->lot);
        w.built -= std::max(0, candidate->existingCapacity);
        site = candidate->lot;
        break;
    case kKindAggregate: {
        cIVX9Lot* made = nullptr;
        if (PerformAggregation(candidate, made))
            site = made;
        if (made)
            made->Release();
        break;
    }
    case kKindSubdivide:
        simulator->ReleaseConstructionResources(cost);
        PerformSubdivision(candidate);
        Count(kStatBuild, kVX9OutcomeSuccess);
        return kVX9OutcomeSuccess;
    default:
        break;
    }
    if (!site || !lotDeveloper ||
        !lotDeveloper->StartConstruction(site.get(), w.selectedConfiguration, w.selectedBuilding, true)) {
        // Nothing was built: what was claimed for it goes back.
        simulator->ReleaseConstructionResources(cost);
        Count(kStatBuild, kVX9OutcomeUnknownFailure);
        return kVX9OutcomeUnknownFailure;
    }
    w.built += cost;
    Count(kStatBuild, kVX9OutcomeSuccess);
    return kVX9OutcomeSuccess;
}

bool cVX9TractDeveloper::PerformAggregation(CandidateLot* candidate, cIVX9Lot*& made) {
    WorkContext& w = mWork;
    made = nullptr;
    cVX9ZoneDeveloper* lots = TractLots();
    if (!lots)
        return false;
    // Every lot merged was tested when the candidate was listed; they go together.
    std::vector<cJNAutoRefCount<cIVX9Lot>> merged(candidate->aggregated.begin(), candidate->aggregated.end());
    for (auto& lot : merged) {
        ClearLotForBuilding(lot.get());
        lots->DeleteLot(lot.get());
    }
    w.built -= std::max(0, candidate->existingCapacity);
    int32 facing = candidate->facing;
    uint32 cw = 0, cd = 0;
    if (w.selectedConfiguration)
        w.selectedConfiguration->GetSize(cw, cd);
    const int32 purpose = w.developer->GetPurpose();
    if (purpose >= 5 && purpose <= 8 && cw == cd)
        facing = -1;
    const VX9Rect<int32>& r = candidate->rect;
    lots->CreateLotIfPossible(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, facing, made, false, false);
    return made != nullptr;
}

void cVX9TractDeveloper::PerformSubdivision(CandidateLot* candidate) {
    WorkContext& w = mWork;
    cVX9ZoneDeveloper* lots = TractLots();
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    cVX9LotDeveloper* lotDeveloper = TractLotDeveloper();
    if (!lots || !simulator || !lotDeveloper)
        return;
    const int32 cx = candidate->sizeX, cz = candidate->sizeZ, x = candidate->x, z = candidate->z;
    int32 cornerX = x, cornerZ = z, width = cx, height = cz, stepX = 0, stepZ = 0;
    switch (candidate->facing) {
    case 0: cornerX = x - (cx - 1), cornerZ = z, stepX = -cx; break;
    case 1: cornerX = x - (cz - 1), cornerZ = z - (cx - 1), width = cz, height = cx, stepZ = -cx; break;
    case 2: cornerX = x, cornerZ = z - (cz - 1), stepX = cx; break;
    default: cornerX = x, cornerZ = z, width = cz, height = cx, stepZ = cx; break;
    }
    cJNAutoRefCount<cIVX9Lot> old(candidate->lot);
    ClearLotForBuilding(old.get());
    w.built -= std::max(0, candidate->existingCapacity);
    lots->DeleteLot(old.get());
    const int32 budget = std::max(0, candidate->existingCapacity) + (w.maxCapacity - w.built);
    w.subdivisionBuilt = 0;
    for (int32 k = 0; k < candidate->subdivisionCount; ++k, cornerX += stepX, cornerZ += stepZ) {
        cIVX9Lot* made = nullptr;
        lots->CreateLotIfPossible(cornerX, cornerZ, width, height, candidate->facing, made, false, false);
        cJNAutoRefCount<cIVX9Lot> lot(made);
        if (made)
            made->Release();
        if (!lot || !(w.built < budget || (budget == 0 && w.built < 1)))
            continue;
        if (k > 0) {
            auto piece = NewCandidate(kKindBuildNew, lot.get());
            FindNetworks(piece.get());
            if (PickBuilding(piece.get()) != kVX9OutcomeSuccess)
                continue;
        }
        const uint16 cost = simulator->GetBuildingProfile(w.selectedBuilding).capacity;
        if (simulator->ClaimConstructionResources(cost) &&
            lotDeveloper->StartConstruction(lot.get(), w.selectedConfiguration, w.selectedBuilding, true)) {
            w.built += cost;
            w.subdivisionBuilt += cost;
        }
    }
}

int32 cVX9TractDeveloper::BuildFarm(CandidateLot* candidate) {
    WorkContext& w = mWork;
    cVX9ZoneDeveloper* lots = TractLots();
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    cVX9LotDeveloper* lotDeveloper = TractLotDeveloper();
    if (!lots || !simulator || !lotDeveloper)
        return kVX9OutcomeUnknownFailure;
    GetBoundingRect(candidate);
    const VX9Rect<int32> own = candidate->rect;
    std::vector<cIVX9Lot*> walk;
    for (int32 side : {1, 2, 4, 8})
        lots->GetLotsSurroundingRect(own, walk, side);
    std::vector<cIVX9Lot*> fields;
    std::set<cIVX9Lot*> seen;
    for (size_t i = 0; i < walk.size(); ++i) {
        cIVX9Lot* lot = walk[i];
        VX9Rect<int32> r;
        lot->GetBoundingRect(r);
        const bool overlaps = r.left <= own.right && r.right >= own.left && r.top <= own.bottom && r.bottom >= own.top;
        if (overlaps || seen.count(lot))
            continue;
        const int32 result = IsLotSuitable(lot, true);
        if (result != kVX9OutcomeSuccess && result != kVX9OutcomePoorRoads)
            continue;
        seen.insert(lot);
        fields.push_back(lot);
        for (int32 side : {1, 2, 4, 8})
            lots->GetLotsSurroundingRect(r, walk, side);
    }
    const int32 n = int32(fields.size());
    if (n < 15 || !simulator->ClaimConstructionResources(uint16(std::min(n + 30, 65535))))
        return kVX9OutcomeUnknownFailure;
    simulator->ReleaseConstructionResources(30);
    const int32 result = Build(candidate);
    if (result != kVX9OutcomeSuccess) {
        simulator->ReleaseConstructionResources(uint16(n));
        return result;
    }
    std::vector<uint32> fieldTypes;
    cKWPersistResourceKey key;
    if (simulator->GetBuildingKeyFromType(w.selectedBuilding, key)) {
        cJNAutoRefCount<cIVXResExemplar> exemplar;
        if (QP::spRM && QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) && exemplar)
            cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), kTractFieldConfigurations, fieldTypes);
    }
    const uint32 field =
        fieldTypes.empty() ? 0 : fieldTypes[Random().RandomUint32Uniform(uint32(fieldTypes.size())) % fieldTypes.size()];
    cVX9LotConfiguration* configuration = field ? cVX9LotConfigurationManager::Find(field) : nullptr;
    if (!configuration) {
        simulator->ReleaseConstructionResources(uint16(n));
        return result;
    }
    const uint16 fieldCapacity = simulator->GetBuildingProfile(field).capacity;
    for (cIVX9Lot* face : fields) {
        cVX9Lot* lot = TractLot(face);
        if (!lot)
            continue;
        lot->SetFacing(candidate->facing);
        lotDeveloper->StartConstruction(lot, configuration, field, false);
        w.outcomeCache.erase(lot);
        lot->SetState(kVX9LotStateOccupied, 0, 0);
        lot->SetPopulation(cIVX9BuildingDevelopmentSimulator::kDeveloperTypeAgriculture, fieldCapacity);
    }
    return result;
}

int32 cVX9TractDeveloper::Decline(const GrowthProfile& profile) {
    cIVX9GrowthDeveloper* developer = profile.developer;
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    cVX9LotDeveloper* lotDeveloper = TractLotDeveloper();
    cIVX9SimGrid<int16>* desirability = developer ? developer->GetDesirabilityMap() : nullptr;
    if (!developer || !simulator || !lotDeveloper || !desirability || !QP::spLotManager)
        return 0;
    const int32 shift = desirability->GetTractShift(), size = 1 << shift;
    int32 total = 0;
    for (int32 z = profile.z * size; z < (profile.z + 1) * size; ++z)
        for (int32 x = profile.x * size; x < (profile.x + 1) * size; ++x) {
            cVX9Lot* lot = TractLot(QP::spLotManager->GetLot(x, z, false));
            if (!lot || lot->GetState() != kVX9LotStateOccupied || lot->GetDaysSinceLastStateChange() < 60)
                continue;
            const uint32 type = lot->GetBuildingType(false);
            if (type == 0)
                continue;
            const cVX9BuildingProfile& building = simulator->GetBuildingProfile(type);
            if (int32(building.purposeType) != developer->GetPurpose() ||
                int32(lot->GetOccupantWealth()) != developer->GetWealth())
                continue;
            total += lot->GetCapacity(developer->GetSubType(), false);
            lotDeveloper->AbandonBuilding(lot, kTractVacateNegativeDemand);
        }
    return total;
}

void cVX9TractDeveloper::UpdatePopulation(const GrowthProfile& profile) {
    cIVX9GrowthDeveloper* developer = profile.developer;
    cVX9ZoneDeveloper* lots = TractLots();
    cIVX9SimGrid<int16>* desirability = developer ? developer->GetDesirabilityMap() : nullptr;
    if (!developer || !lots || !desirability)
        return;
    const int32 shift = desirability->GetTractShift(), size = 1 << shift;
    const float base = 0.01f * float(desirability->GetTractValue(profile.x, profile.z));
    cJNRandom random(uint32((profile.x << 20) + (profile.z << 4)));
    tVX9LotRefList found;
    lots->GetLotsInCellRect(found, profile.x * size, profile.z * size, (profile.x + 1) * size - 1,
                            (profile.z + 1) * size - 1, false);
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return LotOrder{}(a.get(), b.get()); });
    const float noise = mTuning.populationNoise;
    for (auto& face : found) {
        cVX9Lot* lot = TractLot(face.get());
        if (!lot || !lot->HasCapacity() || int32(lot->GetOccupantWealth()) != developer->GetWealth())
            continue;
        const uint16 available = lot->GetAvailableCapacity(developer->GetSubType(), false);
        if (available == 0)
            continue;
        float f = base * (1.0f + float(random.RandomDoubleRangeUniform(-noise, noise)));
        if (f < 0.0f)
            f = 0.0f;
        if (f >= 1.0f)
            f = 1.0f - float(random.RandomDoubleRangeUniform(mTuning.fullMarginLow, mTuning.fullMarginHigh));
        lot->SetPopulation(developer->GetSubType(), uint16(std::lround(float(available) * f)));
    }
}

uint32 KWCOM_cVX9TractDeveloperCLSID() {
    return kVX9TractDeveloperCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9TractDeveloper() {
    return static_cast<cIVX9TractDeveloper*>(new cVX9TractDeveloper);
}
