// The growth developer's desirability pass: one state per call, from the base value through the
// terms of the simulators' maps and the special buildings to the published maps, the populations,
// the suppressed population and the growth and decline lists.
#include <algorithm>
#include <cmath>

#include "city/grid/vx9_sim_grid.h"
#include "city/maps/vx9_map_utilities.h"
#include "city/simulator/vx9_limit_timer.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/growth/vx9_growth_developer.h"
#include "develop/interfaces/vx9_tract_developer_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/vx9_occupant_interface.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "sim/services/vx9_demand_interface.h"
#include "sim/services/vx9_land_value_simulator_interface.h"

namespace {

constexpr uint32 kSpecialBuildingTypes = 0x4A5F7C4B;
constexpr uint32 kSpecialBuildingEffects = 0x4A5F7315;

// Shared by every growth developer, as the clock reads of one are like those of another.
tVX9TimerHistory sTimerHistorySetOccupancy;

cJNRandom& PassRandom() {
    static cJNRandom random;
    return random;
}

// Adds the curve's output for each input tract to the work tracts, the two grids matched by their
// tract shifts: the same tract, the mean of the finer input tracts a work tract covers, or a
// coarser input tract's value on every work tract it covers.
template <typename T>
void AddCurveTerm(cIVX9SimGrid<int16>& work, const cIVX9SimGrid<T>& input, const cVX9ResponseCurve& curve) {
    const int32 countX = work.GetTractCountX(), countZ = work.GetTractCountZ();
    const int32 inX = input.GetTractCountX(), inZ = input.GetTractCountZ();
    const int32 difference = input.GetTractShift() - work.GetTractShift();
    const auto value = [&](int32 tx, int32 tz) -> float {
        if (difference >= 0) {
            const int32 ix = tx >> difference, iz = tz >> difference;
            if (ix >= inX || iz >= inZ)
                return 0.0f;
            if constexpr (std::is_floating_point_v<T>)
                return std::trunc(float(input.GetTractValue(ix, iz)));
            else
                return float(input.GetTractValue(ix, iz));
        }
        const int32 d = -difference, n = 1 << d;
        int64 sum = 0;
        for (int32 i = 0; i < n; ++i)
            for (int32 j = 0; j < n; ++j) {
                const int32 ix = (tx << d) + i, iz = (tz << d) + j;
                if (ix < inX && iz < inZ)
                    sum = int64(double(sum) + double(input.GetTractValue(ix, iz)));
            }
        return float((sum >> d) >> d);
    };
    for (int32 tx = 0; tx < countX; ++tx)
        for (int32 tz = 0; tz < countZ; ++tz) {
            const float out = std::trunc(curve.GetOutputValue(value(tx, tz)));
            const int32 sum = int32(work.GetTractValue(tx, tz)) + int32(out);
            work.SetTractValue(tx, tz, int16(uint16(uint32(sum))));
        }
}

cIVX9LandValueSimulator* LandValue() {
    return QP::spLandValueSim;
}

} // namespace

void cVX9GrowthDeveloper::SeedRandom(uint32 seed) {
    PassRandom().Seed(seed);
}

void cVX9GrowthDeveloper::AddTerm(int32 term) {
    const cVX9ResponseCurve* curve = mCurves[size_t(term)].get();
    if (!curve || !mWork)
        return;
    // The maps that exist so far; a term whose simulator is absent is left out.
    switch (term) {
    case kTermLandValue:
        if (cIVX9LandValueSimulator* lv = LandValue())
            if (cIVX9SimGrid<uint8>* map = mUseIntrinsicLandValue ? lv->GetIntrinsicLandValueMap()
                                                                  : lv->GetTotalLandValueMap())
                AddCurveTerm(*mWork, *map, *curve);
        break;
    case kTermSlope:
        if (cIVX9LandValueSimulator* lv = LandValue())
            if (cIVX9SimGrid<float>* map = lv->GetSlopeMap())
                AddCurveTerm(*mWork, *map, *curve);
        break;
    default:
        break;
    }
}

void cVX9GrowthDeveloper::AddTripLengthTerm() {
    // The trip length map is the traffic simulation's; without it the term is left out.
}

bool cVX9GrowthDeveloper::AddNextSpecialBuildingEffect() {
    while (mSpecialPosition < mSpecialBuildings.size()) {
        cIKWUnknown* object = mSpecialBuildings[mSpecialPosition++];
        cJNAutoRefCount<cIVX9Occupant> building;
        if (!object->QueryInterface(kIVX9OccupantIID, building.AsPPVoidParam()) || !building)
            continue;
        const cIVXPropertyHolder* holder = building->AsPropertyHolder();
        std::vector<uint32> types;
        std::vector<float> effects;
        if (!holder || !cVXPropertyHelp::GetPropertyValue(holder, kSpecialBuildingTypes, types))
            continue;
        const auto at = std::find(types.begin(), types.end(), mDeveloperType);
        const size_t index = size_t(at - types.begin());
        if (at == types.end() || !cVXPropertyHelp::GetPropertyValue(holder, kSpecialBuildingEffects, effects) ||
            effects.size() < 3 * index + 3)
            continue;
        float position[3];
        building->GetPosition(position);
        const int32 shift = mWork->GetTractShift();
        const int32 tx = int32(std::floor(position[0] / 16.0f)) >> shift;
        const int32 tz = int32(std::floor(position[2] / 16.0f)) >> shift;
        cVX9MapUtilities::AddRadiusEffect(*mWork->GetGridData(), mWork->GetTractCountX(), mWork->GetTractCountZ(), tx,
                                          tz, effects[3 * index] / float(mTractSize), effects[3 * index + 1],
                                          effects[3 * index + 2]);
        return true;
    }
    return false;
}

void cVX9GrowthDeveloper::PublishAndCollect() {
    const int32 countX = mWork->GetTractCountX(), countZ = mWork->GetTractCountZ();
    mGrowthList.clear();
    for (int32 x = 0; x < countX; ++x)
        for (int32 z = 0; z < countZ; ++z) {
            mDesirability->SetTractValue(x, z, mWork->GetTractValue(x, z));
            if (mZoneFit->GetTractValue(x, z) != 0)
                mGrowthList.push_back({x, z, 1});
        }
    mIterator.Reset();
}

bool cVX9GrowthDeveloper::UpdatePopulations(uint32 budget) {
    cVX9DynamicLimitTimer limit(cVX9LimitTimer::FromNow(double(budget)), sTimerHistorySetOccupancy);
    cIVX9TractDeveloper* tracts = QP::spTractDeveloper;
    while (!limit.IsExpired()) {
        int32 x = 0, z = 0;
        if (!mIterator.Next(x, z))
            return true;
        const float f = std::clamp(float(mWork->GetTractValue(x, z)) / 100.0f, 0.0f, 1.0f);
        const float people = std::nearbyint(f * float(mCapacity->GetTractValue(x, z)));
        mPopulation->SetTractValue(x, z, int16(std::clamp(people, -32768.0f, 32767.0f)));
        if (tracts)
            tracts->UpdatePopulation({this, x, z, 0});
    }
    return false;
}

void cVX9GrowthDeveloper::FeedSuppressedPopulation() {
    int32 sum = 0;
    if (mFeedSuppressed) {
        float total = 0.0f;
        for (const GrowthItem& item : mGrowthList) {
            const int32 shortfall = mDesirabilityThreshold - mWork->GetTractValue(item.x, item.z);
            // The shortfall in hundredths of the threshold, as a fraction, not an integer quotient.
            if (shortfall > 0)
                total += std::min(float(shortfall) / 100.0f, 1.0f) * float(mPopulation->GetTractValue(item.x, item.z));
        }
        sum = int32(total);
    }
    if (sum != mSuppressedPopulation) {
        if (mSourceDemand)
            mSourceDemand->AddToDemandValue(float(sum - mSuppressedPopulation));
        mSuppressedPopulation = sum;
    }
}

float cVX9GrowthDeveloper::DemandLevel() const {
    cIVX9DemandSimulator* demand = QP::spDemandSim;
    if (!demand)
        return 0.0f;
    const auto supply = [demand](uint32 id, uint32 offset) {
        cIVX9Demand* channel = demand->GetDemand(id, offset);
        return channel ? channel->QuerySupplyValue() : 0.0f;
    };
    // The share of the region's connected cities is the neighbour deals'; with none it is 0.
    const float regional = 0.0f;
    switch (mZoneClass) {
    case 1:
        return std::max(supply(0x1001, 0), supply(0x3001, 0) + 0.5f * regional);
    case 2:
        return supply(0x3001, 0) + 0.5f * regional;
    case 3:
        return supply(0x4001, 0x20000);
    default:
        return 0.0f;
    }
}

void cVX9GrowthDeveloper::BuildLists() {
    const cIVX9SimGrid<int16>& work = *mWork;
    const auto value = [&work](const GrowthItem& item) { return work.GetTractValue(item.x, item.z); };
    // Most desirable first; equal values keep the tract order, so the same maps give the same list.
    std::stable_sort(mGrowthList.begin(), mGrowthList.end(),
                     [&](const GrowthItem& a, const GrowthItem& b) { return value(a) > value(b); });
    mDeclineList.clear();
    for (auto it = mGrowthList.rbegin(); it != mGrowthList.rend(); ++it)
        if (value(*it) < mDeclineThreshold)
            mDeclineList.push_back(*it);
    if (mPurpose >= 5 && mPurpose <= 8) {
        const uint32 mask = PassRandom().RandomUint32Uniform();
        const auto key = [mask](const GrowthItem& item) {
            cJNRandom draw(uint32((item.x << 4) + (item.z << 20)) ^ mask);
            return draw.RandomUint32Uniform();
        };
        std::stable_sort(mDeclineList.begin(), mDeclineList.end(),
                         [&](const GrowthItem& a, const GrowthItem& b) { return key(a) > key(b); });
    }
    std::erase_if(mGrowthList, [&](const GrowthItem& item) { return value(item) < mDesirabilityThreshold; });
    const float multiplier =
        QP::spBuildingDevelopmentSim ? QP::spBuildingDevelopmentSim->GetStagePopulationMultiplier() : 1.0f;
    const float v = DemandLevel() * multiplier;
    size_t n = mStageCurves.size();
    const size_t count = mGrowthList.size();
    if (n == 0 || count == 0)
        return;
    float acc = mStageCurves[n - 1].GetOutputValue(v);
    for (size_t i = 0; i < count; ++i) {
        const float p = 100.0f * float(i) / float(count);
        while (p >= acc && n > 1) {
            --n;
            acc += mStageCurves[n - 1].GetOutputValue(v);
        }
        mGrowthList[i].stage = int32(n);
    }
}

void cVX9GrowthDeveloper::DoIdle(uint32 budget) {
    switch (mPassState) {
    case 0:
        return;
    case 1:
        if (!mInitialised || !mWork)
            return;
        mPassStartDay = QP::spSimulator ? QP::spSimulator->GetSimDateNumber() : 0;
        break;
    case 2:
        mWork->SetTractValues(int16(mBaseValue));
        break;
    case 3:
        AddTerm(kTermLandValue);
        break;
    case 4:
        AddTerm(kTermSlope);
        break;
    case 5:
        for (int32 term : {kTermR1, kTermR2, kTermR3})
            AddTerm(term);
        break;
    case 6:
        AddTerm(kTermCo2);
        AddTerm(kTermCo3);
        break;
    case 7:
        AddTerm(kTermPark);
        break;
    case 8:
        for (int32 term : {kTermPollution0, kTermPollution1, kTermPollution2, kTermPollution3})
            AddTerm(term);
        break;
    case 9:
        AddTerm(kTermSchool);
        break;
    case 10:
        AddTerm(kTermHospital);
        break;
    case 11:
        AddTerm(kTermCrime);
        break;
    case 12:
        AddTripLengthTerm();
        break;
    case 13:
        AddTerm(kTermTraffic);
        break;
    case 14: {
        AddTerm(kTermLandmark);
        for (cIKWUnknown* building : mSpecialBuildings)
            building->Release();
        mSpecialBuildings.clear();
        if (cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim)
            for (cIVX9Occupant* building : simulator->GetSpecialBuildings()) {
                building->AddRef();
                mSpecialBuildings.push_back(building);
            }
        mSpecialPosition = 0;
        break;
    }
    case 15:
        AddNextSpecialBuildingEffect();
        if (mSpecialPosition < mSpecialBuildings.size())
            return;
        break;
    case 16:
        AddTerm(kTermTransient);
        break;
    case 17:
        PublishAndCollect();
        break;
    case 18:
        if (!UpdatePopulations(budget))
            return;
        break;
    case 19:
        FeedSuppressedPopulation();
        break;
    case 20:
        BuildLists();
        mPassState = 0;
        return;
    default:
        mPassState = 0;
        return;
    }
    ++mPassState;
}

int32 cVX9GrowthDeveloper::EstimateDesirability(int32 x, int32 z) const {
    float sum = float(mBaseValue);
    if (cIVX9LandValueSimulator* lv = LandValue()) {
        if (const cVX9ResponseCurve* curve = mCurves[kTermLandValue].get())
            if (cIVX9SimGrid<uint8>* map = mUseIntrinsicLandValue ? lv->GetIntrinsicLandValueMap()
                                                                  : lv->GetTotalLandValueMap())
                sum += std::trunc(curve->GetOutputValue(float(map->GetCellValue(x, z))));
        if (const cVX9ResponseCurve* curve = mCurves[kTermSlope].get())
            if (cIVX9SimGrid<float>* map = lv->GetSlopeMap())
                sum += std::trunc(curve->GetOutputValue(map->GetCellValue(x, z)));
    }
    return int32(int16(int32(sum)));
}
