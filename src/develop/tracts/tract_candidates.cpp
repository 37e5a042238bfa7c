// The tract developer's candidate lots: the lots of the tract, the suitability tests of lots and
// configurations, the four kinds of candidate, their scores and the choice of configuration and
// building.
#include <algorithm>
#include <cmath>

#include "city/grid/vx9_sim_grid_interface.h"
#include "develop/configurations/vx9_lot_configuration.h"
#include "develop/growth/vx9_growth_developer.h"
#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/lots/vx9_lot.h"
#include "develop/parcels/vx9_zone_developer.h"
#include "develop/tracts/vx9_tract_developer.h"
#include "develop/zones/vx9_network_on_cell.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/buildings/vx9_building_profile.h"
#include "occupants/vx9_occupant.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "sim/services/vx9_land_value_simulator_interface.h"

namespace {

constexpr uint32 kCandidateMonopolyProperty = 0x2781283F;
// Network types the candidates count: road, rail, street, avenue, one-way road, dirt road.
constexpr uint32 kCandidateNetworkMask = 0xC4B;

cVX9Lot* CandidateLotOf(cIVX9Lot* lot) {
    cJNAutoRefCount<cIKWSerializable> serial;
    if (!lot || !lot->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial ||
        serial->GetKWCLSID() != kVX9LotCLSID)
        return nullptr;
    return static_cast<cVX9Lot*>(lot);
}

bool CandidateBuildingIsMonopoly(uint32 buildingType) {
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    cKWPersistResourceKey key;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    bool monopoly = false;
    if (simulator && simulator->GetBuildingKeyFromType(buildingType, key) && QP::spRM &&
        QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) && exemplar)
        cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), kCandidateMonopolyProperty, monopoly);
    return monopoly;
}

bool CandidateBuildingInStyle(uint32 buildingType, uint32 style) {
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    cKWPersistResourceKey key;
    return simulator && simulator->GetBuildingKeyFromType(buildingType, key) && cVX9Occupant::IsOccupantGroup(key, style);
}

// The building types a configuration's building object names, families expanded, in ascending order.
std::vector<uint32> CandidateBuildingTypes(const cVX9LotConfiguration* configuration) {
    std::vector<uint32> out;
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    const cVX9LotConfigurationObject* object =
        configuration ? configuration->GetPrimaryConfigurationObject(kVX9LotObjectKindBuilding) : nullptr;
    if (!object || !simulator)
        return out;
    for (uint32 id : object->candidates) {
        std::vector<uint32> members;
        if (simulator->IsBuildingTypeValid(id))
            members = {id};
        else
            simulator->GetBuildingTypesByFamily(members, id);
        out.insert(out.end(), members.begin(), members.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

float CandidateSlope(cVX9Lot* lot) {
    return lot ? lot->GetSlope() : 0.0f;
}

} // namespace

std::unique_ptr<cVX9TractDeveloper::CandidateLot> cVX9TractDeveloper::NewCandidate(int32 kind, cIVX9Lot* face) {
    auto candidate = std::make_unique<CandidateLot>();
    candidate->kind = kind;
    candidate->lot = face;
    if (cVX9Lot* lot = CandidateLotOf(face)) {
        int32 w = 0, d = 0;
        lot->GetLocation(candidate->x, candidate->z);
        lot->GetSize(w, d);
        candidate->sizeX = uint8(w);
        candidate->sizeZ = uint8(d);
        candidate->facing = lot->GetFacing();
    }
    return candidate;
}

const cVX9TractDeveloper::BuildingInformation&
cVX9TractDeveloper::GetBuildingInformation(const cVX9LotConfiguration* configuration) {
    BuildingInformation& info = mBuildingInformation[configuration->GetID()];
    if (info.maxCapacity != 0 || !info.styles.empty())
        return info;
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    uint16 low = 65535, high = 0;
    for (uint32 type : CandidateBuildingTypes(configuration)) {
        cKWPersistResourceKey key;
        if (simulator->GetBuildingKeyFromType(type, key)) {
            std::vector<uint32> groups;
            cVX9Occupant::GetOccupantGroups(key, groups);
            info.styles.insert(groups.begin(), groups.end());
        }
        const uint16 capacity = simulator->GetBuildingProfile(type).capacity;
        low = std::min(low, capacity);
        high = std::max(high, capacity);
    }
    if (low <= high) {
        info.minCapacity = low;
        info.maxCapacity = high;
    }
    return info;
}

void cVX9TractDeveloper::ListExistingLots() {
    WorkContext& w = mWork;
    cIVX9SimGrid<int16>* desirability = w.developer->GetDesirabilityMap();
    if (!desirability || !QP::spLotManager)
        return;
    const int32 size = desirability->GetTractSize();
    for (int32 x = w.tx * size; x < (w.tx + 1) * size; ++x)
        for (int32 z = w.tz * size; z < (w.tz + 1) * size; ++z)
            if (InCity(x, z))
                if (cIVX9Lot* lot = QP::spLotManager->GetLot(x, z, false))
                    w.lots.insert(lot);
}

int32 cVX9TractDeveloper::ListPossibleLotConfigurations() {
    WorkContext& w = mWork;
    const int32 wealth = w.developer->GetWealth(), purpose = w.developer->GetPurpose();
    auto& filter = mFilters[{wealth, purpose}];
    if (!filter) {
        filter = std::make_unique<cVX9LotSizesFilter>(wealth, purpose);
        cVX9LotConfigurationManager::RegisterLotConfigurationFilter(filter.get());
    }
    cVX9LotConfigurationManager::tTemplates found;
    cVX9LotConfigurationManager::GetLotConfigurationsByFilter(found, filter.get());
    if (found.empty()) {
        Count(kStatListConfigurations, kVX9OutcomeNoLotConfiguration);
        return kVX9OutcomeNoLotConfiguration;
    }
    int32 best = 0;
    for (auto& configuration : found) {
        const int32 r = IsLotConfigurationSuitable(configuration.get());
        Count(kStatListConfigurations, r);
        if (r == kVX9OutcomeSuccess)
            w.configurations.insert(configuration.get());
        best = std::max(best, r);
    }
    return best;
}

int32 cVX9TractDeveloper::IsLotConfigurationSuitable(cVX9LotConfiguration* c) {
    WorkContext& w = mWork;
    const int32 purpose = w.developer->GetPurpose();
    const auto result = [&](int32 r) {
        Count(kStatConfigurationSuitable, r);
        return r;
    };
    if (!c->IsCompatibleWithPurposeType(purpose))
        return result(kVX9OutcomeWrongPurpose);
    if (!c->IsCompatibleWithWealthType(w.developer->GetWealth()))
        return result(kVX9OutcomeWrongWealth);
    if (c->GetGrowthStage() > w.targetStage)
        return result(kVX9OutcomeStageTooBig);
    const BuildingInformation& info = GetBuildingInformation(c);
    if (!mActiveStyles.empty() && purpose >= 1 && purpose <= 3) {
        const bool fits = mOneStyleAtATime ? info.styles.count(GetCurrentStyle()) != 0
                                           : std::any_of(mActiveStyles.begin(), mActiveStyles.end(),
                                                         [&](uint32 s) { return info.styles.count(s) != 0; });
        if (!fits)
            return result(kVX9OutcomeWrongStyle);
    }
    if (!c->GetPrimaryConfigurationObject(kVX9LotObjectKindBuilding))
        return result(kVX9OutcomeUnknownFailure);
    if (!w.notFussy && int32(info.maxCapacity) < w.wanted)
        return result(kVX9OutcomeNoBuildingBigEnough);
    const int32 minimum = c->GetGrowthStage() == 1 ? 0 : info.minCapacity;
    if (minimum > w.maxCapacity + w.existingCapacity)
        return result(kVX9OutcomeAllBuildingsTooBig);
    return result(kVX9OutcomeSuccess);
}

int32 cVX9TractDeveloper::IsLotSuitable(cIVX9Lot* face, bool useCache) {
    WorkContext& w = mWork;
    if (useCache)
        if (const auto at = w.outcomeCache.find(face); at != w.outcomeCache.end())
            return at->second;
    cVX9Lot* lot = CandidateLotOf(face);
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    const auto test = [&]() -> int32 {
        if (!lot || !simulator)
            return kVX9OutcomeNoLot;
        int32 x = 0, z = 0;
        lot->GetLocation(x, z);
        const uint32 zone = uint32(uint8(int8(ZoneAt(x, z))));
        if (!cIVX9BuildingDevelopmentSimulator::BuildingFitsInZone(uint32(w.construction.zoneType), zone))
            return kVX9OutcomeWrongZone;
        if (useCache && lot->IsInLivableState() && lot->GetDaysSinceLastStateChange() < 180)
            return kVX9OutcomeJustBuiltRecently;
        if ((w.construction.minLandValue || w.construction.maxLandValue) && QP::spLandValueSim) {
            const uint8 value = QP::spLandValueSim->GetLandValue(x, z);
            if (value < w.construction.minLandValue || value > w.construction.maxLandValue) {
                w.observedLandValue = value;
                return kVX9OutcomeWrongLandValue;
            }
        }
        const uint32 state = lot->GetState();
        if (state == kVX9LotStateConstructing || state == kVX9LotStateDestructing || state == kVX9LotStateDestroyed)
            return kVX9OutcomeLotNotReady;
        if (cVX9ZoneDeveloper* lots = dynamic_cast<cVX9ZoneDeveloper*>(QP::spLotManager)) {
            VX9Rect<int32> r;
            lot->GetBoundingRect(r);
            switch (lots->CanCreateLot(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, false, false)) {
            case 7:
            case 8:
                break;
            case 1:
                return kVX9OutcomeLotNotReady;
            case 2:
                return kVX9OutcomeWrongZone;
            case 3:
                return kVX9OutcomeNoLot;
            default:
                return kVX9OutcomeUnknownFailure;
            }
        }
        const int32 purpose = w.developer->GetPurpose(), wealth = w.developer->GetWealth();
        if (lot->HasCapacity()) {
            const uint32 type = lot->GetBuildingType(false);
            if (type == 0)
                return kVX9OutcomeLotNotReady;
            const cVX9BuildingProfile& profile = simulator->GetBuildingProfile(type);
            const int32 buildingWealth = int32(profile.wealthType), buildingPurpose = int32(profile.purposeType);
            if (buildingPurpose == 5 || (buildingPurpose == 7 && purpose == 6))
                return kVX9OutcomeResidentHasDifferentPurpose;
            if (useCache && !mTuning.allowWealthierTakeOver && buildingWealth != wealth)
                return kVX9OutcomeResidentHasDifferentWealth;
            if (useCache && (wealth < buildingWealth || (wealth == buildingWealth && buildingPurpose != purpose)))
                return kVX9OutcomeResidentHasDifferentWealth;
            if (lot->IsHistorical())
                return kVX9OutcomeHistorical;
            if (auto* configuration = dynamic_cast<cVX9LotConfiguration*>(lot->GetLotConfiguration())) {
                const int32 stage = configuration->GetGrowthStage();
                if (wealth == buildingWealth ? w.targetStage <= stage : w.targetStage < stage)
                    return kVX9OutcomeNotBiggerThanExistingStage;
            }
        }
        // Residents need a commute; without the traffic simulation, a road does.
        if (!lot->HasRoadAccess())
            return kVX9OutcomePoorRoads;
        return kVX9OutcomeSuccess;
    };
    const int32 r = test();
    Count(kStatLotSuitable, r);
    if (useCache)
        w.outcomeCache[face] = r;
    return r;
}

int32 cVX9TractDeveloper::ListCandidateLots_Existing() {
    WorkContext& w = mWork;
    int32 best = 0;
    for (cIVX9Lot* face : w.lots) {
        cVX9Lot* lot = CandidateLotOf(face);
        if (!lot)
            continue;
        const int32 r = IsLotSuitable(lot, true);
        if (lot->GetState() != kVX9LotStateOccupied && r != kVX9OutcomeWrongZone)
            w.tractHasRoom = true;
        if (r != kVX9OutcomeSuccess) {
            best = std::max(best, r);
            continue;
        }
        int32 x = 0, z = 0, sx = 0, sz = 0;
        lot->GetLocation(x, z);
        lot->GetSize(sx, sz);
        const uint32 zone = ZoneAt(x, z);
        for (cVX9LotConfiguration* c : w.configurations) {
            uint32 cx = 0, cz = 0;
            c->GetSize(cx, cz);
            if (int32(cx) != sx || int32(cz) != sz) {
                Count(kStatListExisting, kVX9OutcomeNoLotConfiguration);
                best = std::max<int32>(best, kVX9OutcomeNoLotConfiguration);
                continue;
            }
            if (!cIVX9BuildingDevelopmentSimulator::GrowthStageFitsInZone(c->GetGrowthStage(), zone)) {
                Count(kStatListExisting, kVX9OutcomeWrongZone);
                best = std::max<int32>(best, kVX9OutcomeWrongZone);
                continue;
            }
            const float slope = CandidateSlope(lot);
            if (slope < c->GetMinimumSlope() || slope > c->GetMaximumSlope()) {
                Count(kStatListExisting, kVX9OutcomeTooSteep);
                best = std::max<int32>(best, kVX9OutcomeTooSteep);
                continue;
            }
            auto candidate = NewCandidate(kKindBuildNew, lot);
            FindNetworks(candidate.get());
            const int32 result = IsLotConfigurationCompatible(c, candidate.get(), false);
            best = std::max(best, result);
            if (result == kVX9OutcomeSuccess) {
                Count(kStatListExisting, kVX9OutcomeSuccess);
                w.candidates.push_back(std::move(candidate));
                break;
            }
        }
    }
    return best;
}

int32 cVX9TractDeveloper::ListCandidateLots_Aggregation() {
    WorkContext& w = mWork;
    int32 best = 0;
    for (cIVX9Lot* face : w.lots) {
        cVX9Lot* lot = CandidateLotOf(face);
        if (!lot)
            continue;
        int32 x = 0, z = 0, sx = 0, sz = 0;
        lot->GetLocation(x, z);
        lot->GetSize(sx, sz);
        const int32 facing = lot->GetFacing();
        for (cVX9LotConfiguration* c : w.configurations) {
            uint32 ucx = 0, ucz = 0;
            c->GetSize(ucx, ucz);
            const int32 cx = int32(ucx), cz = int32(ucz);
            int32 reason = 0;
            if (cx < sx || cz < sz || (cx == sx && cz == sz))
                reason = kVX9OutcomeNoLotConfiguration;
            else if (!cIVX9BuildingDevelopmentSimulator::GrowthStageFitsInZone(c->GetGrowthStage(), ZoneAt(x, z)))
                reason = kVX9OutcomeWrongZone;
            else if (lot->GetSlope() < c->GetMinimumSlope() || lot->GetSlope() > c->GetMaximumSlope())
                reason = kVX9OutcomeTooSteep;
            if (reason) {
                Count(kStatListAggregations, reason);
                best = std::max<int32>(best, kVX9OutcomeNoLotConfiguration);
                continue;
            }
            const int32 d = cx - sx;
            for (int32 shifted = 0; shifted < 2; ++shifted) {
                auto candidate = std::make_unique<CandidateLot>();
                candidate->kind = kKindAggregate;
                candidate->facing = facing;
                candidate->sizeX = uint8(cx);
                candidate->sizeZ = uint8(cz);
                candidate->x = x;
                candidate->z = z;
                if (shifted) {
                    switch (facing) {
                    case 0: candidate->x += d; break;
                    case 1: candidate->z += d; break;
                    case 2: candidate->x -= d; break;
                    default: candidate->z -= d; break;
                    }
                }
                FindNetworks(candidate.get());
                if (IsAggregationLegal(candidate.get()) &&
                    IsLotConfigurationCompatible(c, candidate.get(), false) == kVX9OutcomeSuccess) {
                    Count(kStatListAggregations, kVX9OutcomeSuccess);
                    best = kVX9OutcomeSuccess;
                    w.candidates.push_back(std::move(candidate));
                } else {
                    best = std::max<int32>(best, kVX9OutcomeNoLotConfiguration);
                }
            }
        }
    }
    return best;
}

bool cVX9TractDeveloper::IsAggregationLegal(CandidateLot* candidate) {
    GetBoundingRect(candidate);
    const VX9Rect<int32>& r = candidate->rect;
    if (r.left < 0 || r.top < 0 || r.right >= mCellsX || r.bottom >= mCellsZ || !QP::spLotManager)
        return false;
    candidate->aggregated.clear();
    bool sameFacing = false;
    uint32 zone = 0;
    bool first = true;
    for (int32 x = r.left; x <= r.right; ++x)
        for (int32 z = r.top; z <= r.bottom; ++z) {
            cVX9Lot* lot = CandidateLotOf(QP::spLotManager->GetLot(x, z, false));
            if (!lot)
                return false;
            const int32 result = IsLotSuitable(lot, true);
            if (result == kVX9OutcomeSuccess && lot->GetFacing() == candidate->facing)
                sameFacing = true;
            else if (result != kVX9OutcomeSuccess && result != kVX9OutcomePoorRoads)
                return false;
            if (first) {
                zone = lot->GetZoneType();
                first = false;
            } else if (lot->GetZoneType() != zone) {
                Count(kStatAggregationLegal, kVX9OutcomeWrongZone);
                return false;
            }
            candidate->aggregated.insert(lot);
        }
    if (!sameFacing) {
        Count(kStatAggregationLegal, kVX9OutcomePoorRoads);
        return false;
    }
    bool inside = candidate->aggregated.size() >= 2;
    for (cIVX9Lot* lot : candidate->aggregated) {
        VX9Rect<int32> lr;
        lot->GetBoundingRect(lr);
        inside = inside && lr.left >= r.left && lr.right <= r.right && lr.top >= r.top && lr.bottom <= r.bottom;
    }
    Count(kStatAggregationLegal, inside ? kVX9OutcomeSuccess : kVX9OutcomeNoLot);
    return inside;
}

int32 cVX9TractDeveloper::ListCandidateLots_Subdivision() {
    WorkContext& w = mWork;
    int32 best = 0;
    for (cIVX9Lot* face : w.lots) {
        cVX9Lot* lot = CandidateLotOf(face);
        if (!lot)
            continue;
        const int32 suitable = IsLotSuitable(lot, true);
        if (suitable != kVX9OutcomeSuccess) {
            best = std::max(best, suitable);
            continue;
        }
        int32 x = 0, z = 0, sx = 0, sz = 0;
        lot->GetLocation(x, z);
        lot->GetSize(sx, sz);
        for (cVX9LotConfiguration* c : w.configurations) {
            uint32 ucx = 0, ucz = 0;
            c->GetSize(ucx, ucz);
            const int32 cx = int32(ucx), cz = int32(ucz);
            if (cx <= 0 || sx < cx || sz < cz || (sx == cx && sz == cz) || sx % cx != 0 || sz != cz) {
                Count(kStatListSubdivisions, kVX9OutcomeNoLot);
                best = std::max<int32>(best, kVX9OutcomeNoLot);
                continue;
            }
            if (!cIVX9BuildingDevelopmentSimulator::GrowthStageFitsInZone(c->GetGrowthStage(), ZoneAt(x, z))) {
                Count(kStatListSubdivisions, kVX9OutcomeWrongZone);
                best = std::max<int32>(best, kVX9OutcomeWrongZone);
                continue;
            }
            if (lot->GetSlope() < c->GetMinimumSlope() || lot->GetSlope() > c->GetMaximumSlope()) {
                Count(kStatListSubdivisions, kVX9OutcomeTooSteep);
                best = std::max<int32>(best, kVX9OutcomeTooSteep);
                continue;
            }
            auto candidate = NewCandidate(kKindSubdivide, lot);
            candidate->sizeX = uint8(cx);
            candidate->sizeZ = uint8(cz);
            candidate->subdivisionCount = uint8(sx / cx);
            FindNetworks(candidate.get());
            if (IsLotConfigurationCompatible(c, candidate.get(), false) == kVX9OutcomeSuccess) {
                Count(kStatListSubdivisions, kVX9OutcomeSuccess);
                best = kVX9OutcomeSuccess;
                w.candidates.push_back(std::move(candidate));
            }
        }
    }
    return best;
}

void cVX9TractDeveloper::GetBoundingRect(CandidateLot* k) {
    if (k->facing == -1 && k->lot) {
        auto fresh = NewCandidate(k->kind, k->lot);
        k->facing = fresh->facing;
        k->sizeX = fresh->sizeX;
        k->sizeZ = fresh->sizeZ;
        k->x = fresh->x;
        k->z = fresh->z;
    }
    const int32 x = k->x, z = k->z, sx = k->sizeX, sz = k->sizeZ;
    switch (k->facing) {
    case 0: k->rect = VX9Rect<int32>(x - (sx - 1), z, x, z + sz - 1); break;
    case 1: k->rect = VX9Rect<int32>(x - (sz - 1), z - (sx - 1), x, z); break;
    case 2: k->rect = VX9Rect<int32>(x, z - (sz - 1), x + sx - 1, z); break;
    default: k->rect = VX9Rect<int32>(x, z, x + sz - 1, z + sx - 1); break;
    }
}

void cVX9TractDeveloper::FindNetworks(CandidateLot* k) {
    if (k->kind == kKindSubdivide && k->lot)
        k->lot->GetBoundingRect(k->rect);
    else
        GetBoundingRect(k);
    const VX9Rect<int32> r = k->rect;
    for (int32 side = 0; side < 4; ++side)
        k->streets[side] = k->roads[side] = k->avenues[side] = k->rails[side] = 0;
    const auto look = [&](int32 side, int32 x, int32 z) {
        const tVX9NetworkOnCell found = VX9FindNetworkOnCell(x, z, kCandidateNetworkMask);
        if (!found)
            return;
        const uint32 flags = found.piece->GetNetworkFlag();
        if (flags & ((1u << 3) | (1u << 11)))
            ++k->streets[side];
        if (flags & ((1u << 0) | (1u << 10)))
            ++k->roads[side];
        if (flags & (1u << 6))
            ++k->avenues[side];
        if (flags & (1u << 1))
            ++k->rails[side];
    };
    if (r.top > 0)
        for (int32 x = r.left; x <= r.right; ++x)
            look(0, x, r.top - 1);
    if (r.right < mCellsX - 1)
        for (int32 z = r.top; z <= r.bottom; ++z)
            look(1, r.right + 1, z);
    if (r.bottom < mCellsZ - 1)
        for (int32 x = r.left; x <= r.right; ++x)
            look(2, x, r.bottom + 1);
    if (r.left > 0)
        for (int32 z = r.top; z <= r.bottom; ++z)
            look(3, r.left - 1, z);
}

void cVX9TractDeveloper::FindExistingCapacity(CandidateLot* k) {
    if (k->existingCapacity >= 0 && k->abandonedCapacity >= 0)
        return;
    k->existingCapacity = k->abandonedCapacity = k->highestStage = k->highestWealth = 0;
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    std::vector<cIVX9Lot*> lots;
    if (k->kind == kKindAggregate)
        lots.assign(k->aggregated.begin(), k->aggregated.end());
    else if (k->kind != kKindNone && k->lot)
        lots.push_back(k->lot);
    const uint32 type = mWork.developer->GetSubType();
    for (cIVX9Lot* face : lots) {
        cVX9Lot* lot = CandidateLotOf(face);
        if (!lot)
            continue;
        const int32 c = lot->GetCapacity(type, true);
        (lot->GetState() == kVX9LotStateVacant ? k->abandonedCapacity : k->existingCapacity) += c;
        if (auto* configuration = dynamic_cast<cVX9LotConfiguration*>(lot->GetLotConfiguration()))
            k->highestStage = std::max<int32>(k->highestStage, configuration->GetGrowthStage());
        if (const uint32 building = lot->GetBuildingType(false); building && simulator)
            k->highestWealth = std::max<int32>(k->highestWealth, int32(simulator->GetBuildingProfile(building).wealthType));
    }
}

int32 cVX9TractDeveloper::IsLotConfigurationCompatible(cVX9LotConfiguration* c, CandidateLot* k, bool roadSide) {
    const auto result = [&](int32 r) {
        Count(kStatConfigurationCompatible, r);
        return r;
    };
    FindExistingCapacity(k);
    uint32 cx = 0, cz = 0;
    c->GetSize(cx, cz);
    if (int32(cx) != k->sizeX || int32(cz) != k->sizeZ)
        return result(kVX9OutcomeNoLotConfiguration);
    if (!c->IsCompatibleWithZoneType(int32(ZoneAt(k->x, k->z))))
        return result(kVX9OutcomeWrongZone);
    const int32 stage = c->GetGrowthStage();
    if (c->IsCompatibleWithWealthType(k->highestWealth) ? stage <= k->highestStage : stage < k->highestStage)
        return result(kVX9OutcomeStageTooSmall);
    float slope = 0.0f;
    if (cVX9Lot* lot = CandidateLotOf(k->lot))
        slope = lot->GetSlope();
    if (slope < c->GetMinimumSlope() || slope > c->GetMaximumSlope())
        return result(kVX9OutcomeTooSteep);
    // The power, water, fire and park caps apply once their simulators keep coverage maps.
    if (mWork.developer->GetType() == 3)
        return result(kVX9OutcomeSuccess);
    std::vector<bool> required;
    c->GetRequiredRoads(required);
    const bool needsRoad = required.size() >= 3 && (required[0] || required[1] || required[2]);
    if (roadSide && !needsRoad)
        return result(kVX9OutcomePoorRoads);
    if (!TestForCornerLot(c, k))
        return result(kVX9OutcomePoorRoads);
    if (needsRoad)
        k->roadSide = true;
    return result(kVX9OutcomeSuccess);
}

bool cVX9TractDeveloper::TestForCornerLot(cVX9LotConfiguration* c, CandidateLot* k) {
    std::vector<bool> required;
    c->GetRequiredRoads(required);
    const int32 facing = std::max(0, k->facing);
    for (int32 i = 0; i < 4 && size_t(i) < required.size(); ++i) {
        if (!required[size_t(i)])
            continue;
        const int32 j = (i + facing + 1) % 4;
        if (k->streets[j] + k->roads[j] + k->avenues[j] == 0)
            return false;
    }
    return true;
}

void cVX9TractDeveloper::ScoreCandidateLots() {
    const int32 category = mWork.developer->GetType();
    float road = 0, avenue = 0, rail = 0;
    switch (category) {
    case 1: road = 1.0f, avenue = 2.0f, rail = 10.0f; break;
    case 2: road = -2.0f, avenue = -5.0f, rail = 0.0f; break;
    case 3: road = -1.0f, avenue = -1.0f, rail = -5.0f; break;
    default: break;
    }
    for (auto& k : mWork.candidates) {
        k->score = 0.0f;
        if (k->kind != kKindRefurbish) {
            FindExistingCapacity(k.get());
            k->score += mTuning.existingCapacityWeight * float(k->existingCapacity) +
                        mTuning.abandonedCapacityWeight * float(k->abandonedCapacity);
        }
        if (k->kind == kKindAggregate)
            k->score += mTuning.aggregationWeight * float(int32(k->aggregated.size()) - 1);
        if (k->kind == kKindSubdivide)
            k->score += mTuning.subdivisionWeight;
        if (road != 0 || avenue != 0 || rail != 0)
            for (int32 s = 0; s < 4; ++s)
                k->score += road * float(k->roads[s]) + avenue * float(k->avenues[s]) + rail * float(k->rails[s]);
    }
}

void cVX9TractDeveloper::SortCandidateLots() {
    // Lower is better; equal scores keep their listing order, which goes by lot cell.
    std::stable_sort(mWork.candidates.begin(), mWork.candidates.end(),
                     [](const auto& a, const auto& b) { return a->score < b->score; });
}

int32 cVX9TractDeveloper::IsBuildingCompatible(uint32 buildingType, CandidateLot* k) {
    WorkContext& w = mWork;
    const auto result = [&](int32 r) {
        Count(kStatBuildingCompatible, r);
        return r;
    };
    const cVX9BuildingProfile& profile = QP::spBuildingDevelopmentSim->GetBuildingProfile(buildingType);
    if (int32(profile.purposeType) != w.developer->GetPurpose())
        return result(kVX9OutcomeWrongPurpose);
    if (int32(profile.wealthType) != w.developer->GetWealth())
        return result(kVX9OutcomeWrongWealth);
    if (!mActiveStyles.empty() && profile.purposeType >= 1 && profile.purposeType <= 3 &&
        !CandidateBuildingInStyle(buildingType, GetCurrentStyle()))
        return result(kVX9OutcomeWrongStyle);
    if (int32(profile.capacity) < w.wantedLow)
        return result(kVX9OutcomeNoBuildingBigEnough);
    if (int32(profile.capacity) > w.wantedHigh)
        return result(kVX9OutcomeAllBuildingsTooBig);
    const bool monopoly = CandidateBuildingIsMonopoly(buildingType);
    const uint32 use = w.developer->GetMonopolyUse();
    if ((use <= 1 && monopoly) || (use == 2 && !monopoly))
        return result(kVX9OutcomeMonopolyPiece);
    return result(kVX9OutcomeSuccess);
}

cVX9LotConfiguration* cVX9TractDeveloper::ChooseConfiguration(CandidateLot* k) {
    WorkContext& w = mWork;
    // Anchor buildings of business units come with the units; until then the style shares decide.
    uint32 style = 0;
    if (const auto& shares = w.developer->GetStylePercentages(); !shares.empty()) {
        int32 r = int32(Random().RandomUint32Uniform(100));
        for (const auto& [id, fraction] : shares) {
            const int32 share = int32(std::nearbyint(fraction * 100.0f));
            if (r < share) {
                style = id;
                break;
            }
            r -= share;
        }
    }
    std::vector<cVX9LotConfiguration*> kept;
    for (cVX9LotConfiguration* c : w.configurations) {
        if (style != 0 && GetBuildingInformation(c).styles.count(style) == 0) {
            Count(kStatPickBuilding, kVX9OutcomeWrongStyle);
            continue;
        }
        if (IsLotConfigurationCompatible(c, k, k->roadSide) == kVX9OutcomeSuccess)
            kept.push_back(c);
    }
    if (kept.empty())
        return nullptr;
    return kept[Random().RandomUint32Uniform(uint32(kept.size())) % kept.size()];
}

int32 cVX9TractDeveloper::PickBuilding(CandidateLot* k) {
    WorkContext& w = mWork;
    const auto result = [&](int32 r) {
        Count(kStatPickBuilding, r);
        return r;
    };
    if (!QP::spBuildingDevelopmentSim)
        return result(kVX9OutcomeUnknownFailure);
    FindExistingCapacity(k);
    cVX9LotConfiguration* chosen = ChooseConfiguration(k);
    if (!chosen)
        return result(kVX9OutcomeUnknownFailure);
    w.selectedConfiguration = chosen;
    const int32 existing = std::max(0, k->existingCapacity);
    int32 low = w.notFussy ? existing + 1 : existing + (w.wanted - w.built);
    if (!w.notFussy && k->kind == kKindSubdivide)
        low += w.subdivisionBuilt;
    low = std::max(low, existing);
    if (k->kind == kKindSubdivide && k->subdivisionCount > 0)
        low /= k->subdivisionCount;
    const int32 high = std::max(existing + (w.maxCapacity - w.built), low + 1);
    w.wantedLow = low;
    w.wantedHigh = high;
    std::vector<uint32> good, fallback;
    int32 last = kVX9OutcomeUnknownFailure;
    for (uint32 type : CandidateBuildingTypes(chosen)) {
        last = IsBuildingCompatible(type, k);
        if (last == kVX9OutcomeSuccess)
            good.push_back(type);
        else if (last == kVX9OutcomeMonopolyPiece && w.developer->GetMonopolyUse() == 1)
            fallback.push_back(type);
    }
    if (good.empty())
        good.swap(fallback);
    if (good.empty())
        return result(last);
    w.selectedBuilding = good[Random().RandomUint32Uniform(uint32(good.size())) % good.size()];
    return result(kVX9OutcomeSuccess);
}

bool cVX9LotSizesFilter::IsLotConfigurationIncluded(const cVX9LotConfiguration* c) {
    return c->IsCompatibleWithPurposeType(mPurpose) && c->IsCompatibleWithWealthType(mWealth);
}
