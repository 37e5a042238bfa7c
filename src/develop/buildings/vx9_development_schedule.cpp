// When the building development simulator asks for growth and decline. Each month the construction
// resources are set from the city's demand and every growth developer recomputes its maps; once all
// have, a decline plan is drawn up. Each day every developer type whose demand is above 5 gets at
// most one growth attempt on the first tract of its growth list not yet tried this cycle, in an
// order drawn by demand, within 3 ms; then the decline plans that are due run while the demand of
// their type stays at or below -20. Every walk over the developers goes in developer-type order.
#include <algorithm>
#include <cmath>
#include <list>

#include "city/simulator/vx9_limit_timer.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/buildings/vx9_building_development_simulator.h"
#include "develop/interfaces/vx9_growth_developer_interface.h"
#include "develop/interfaces/vx9_tract_developer_interface.h"
#include "framework/core/qp_pointers.h"
#include "sim/services/vx9_demand_interface.h"

namespace {

constexpr int32 kScheduleGrowthDemand = 5;
constexpr int32 kScheduleDeclineDemand = -20;
constexpr double kScheduleGrowthMilliseconds = 3.0;

tVX9TimerHistory sTimerHistoryGrow;

// The demand of a developer, truncated toward zero; 0 without a channel.
int32 ScheduleDemand(const cIVX9GrowthDeveloper* developer) {
    const cIVX9Demand* demand = developer->GetSourceDemand();
    const float value = demand ? demand->QueryActiveDemandValue() : 0.0f;
    return std::isfinite(value) ? int32(std::clamp(value, -1.0e9f, 1.0e9f)) : 0;
}

uint32 ScheduleToday() {
    return QP::spSimulator ? QP::spSimulator->GetSimDateNumber() : 0;
}

// The weighted choice: a draw over the summed weights, walked in developer-type order.
template <typename Weight>
cIVX9GrowthDeveloper* ScheduleChoose(const cIVX9BuildingDevelopmentSimulator::tDeveloperMap& developers,
                                     Weight weight) {
    uint64 total = 0;
    for (const auto& [type, developer] : developers)
        total += weight(developer);
    if (total == 0)
        return nullptr;
    uint32 pick = cVX9BuildingDevelopmentSimulator::RandomUint32Uniform(uint32(std::min<uint64>(total, 0xFFFFFFFF)));
    for (const auto& [type, developer] : developers) {
        const uint32 w = weight(developer);
        if (w == 0)
            continue;
        if (pick < w)
            return developer;
        pick -= w;
    }
    return nullptr;
}

} // namespace

void cVX9BuildingDevelopmentSimulator::DoMonthlyStart() {
    if (mPlanningState != 0)
        return;
    SetConstructionResourcesFromDemand();
    for (const auto& [type, developer] : mDevelopers)
        developer->StartMapUpdate();
    mPlanningState = 1;
}

void cVX9BuildingDevelopmentSimulator::DoPlanningStep(uint32) {
    if (mPlanningState == 1) {
        mPlanningCursor = mDevelopers.begin();
        mPlanningState = 2;
    }
    if (mPlanningState == 2) {
        for (; mPlanningCursor != mDevelopers.end(); ++mPlanningCursor)
            if (!mPlanningCursor->second->IsMapUpdateFinished())
                return;
        mPlanningState = 3;
    }
    if (mPlanningState == 3) {
        mPlanningState = 4;
        return;
    }
    if (mPlanningState == 4) {
        PlanDecline();
        mPlanningState = 0;
    }
}

void cVX9BuildingDevelopmentSimulator::Grow() {
    cIVX9TractDeveloper* tracts = mTractDeveloper ? mTractDeveloper : QP::spTractDeveloper;
    if (!tracts)
        return;
    cVX9DynamicLimitTimer limit(cVX9LimitTimer::FromNow(kScheduleGrowthMilliseconds), sTimerHistoryGrow);
    tDeveloperMap pending = mDevelopers;
    const uint32 bonus = mWeightBonus;
    const auto weight = [bonus](const cIVX9GrowthDeveloper* developer) -> uint32 {
        const int32 demand = ScheduleDemand(developer);
        return demand > kScheduleGrowthDemand ? uint32(demand) + bonus : 0;
    };
    while (!pending.empty() && !limit.IsExpired()) {
        cIVX9GrowthDeveloper* developer = ScheduleChoose(pending, weight);
        if (!developer)
            break;
        const DeveloperType type = developer->GetSubType();
        if (developer->GrowthAndDeclineListsAreValid()) {
            const auto& list = developer->GetGrowthList();
            auto item = std::find_if(list.begin(), list.end(),
                                     [&](const auto& i) { return IsTractUnmarked(type, i.x, i.z); });
            if (item == list.end() && !list.empty()) {
                ClearMarks(type);
                item = list.begin();
            }
            if (item != list.end()) {
                MarkTract(type, item->x, item->z);
                std::list<int32> outcomes;
                bool room = false;
                if (tracts->Grow({developer, item->x, item->z, uint8(item->stage)}, outcomes, room) > 0)
                    mDayOfLastBuild[type] = ScheduleToday();
            }
        }
        for (auto at = pending.begin(); at != pending.end(); ++at)
            if (at->second == developer) {
                pending.erase(at);
                break;
            }
    }
}

void cVX9BuildingDevelopmentSimulator::PlanDecline() {
    mDeclinePlans.clear();
    tDeveloperMap declining;
    std::map<cIVX9GrowthDeveloper*, size_t> cursors;
    for (const auto& [type, developer] : mDevelopers)
        if (developer->GetPurpose() != 5) {
            declining.emplace(type, developer);
            cursors[developer] = 0;
        }
    const uint32 bonus = mWeightBonus;
    // Developers whose list is used up weigh nothing, so the drawing ends with the lists.
    const auto weight = [&](const cIVX9GrowthDeveloper* developer) -> uint32 {
        const int32 demand = ScheduleDemand(developer);
        if (demand >= kScheduleDeclineDemand)
            return 0;
        if (cursors[const_cast<cIVX9GrowthDeveloper*>(developer)] >= developer->GetDeclineList().size())
            return 0;
        return uint32(-int64(demand)) + bonus;
    };
    uint32 count = 0;
    while (cIVX9GrowthDeveloper* developer = ScheduleChoose(declining, weight)) {
        size_t& cursor = cursors[developer];
        const auto& item = developer->GetDeclineList()[cursor++];
        mDeclinePlans.push_back({count++, item.x, item.z, developer, 0});
    }
    const uint32 today = ScheduleToday();
    for (Plan& plan : mDeclinePlans)
        plan.day += today;
}

void cVX9BuildingDevelopmentSimulator::ExecuteDeclinePlan() {
    cIVX9TractDeveloper* tracts = mTractDeveloper ? mTractDeveloper : QP::spTractDeveloper;
    if (!tracts)
        return;
    const uint32 today = ScheduleToday();
    for (auto plan = mDeclinePlans.begin(); plan != mDeclinePlans.end();) {
        if (today < plan->day) {
            ++plan;
            continue;
        }
        if (ScheduleDemand(plan->developer) > kScheduleDeclineDemand) {
            plan = mDeclinePlans.erase(plan);
            continue;
        }
        const GrowthProfile profile{plan->developer, plan->x, plan->z, plan->stage};
        plan = mDeclinePlans.erase(plan);
        if (tracts->Decline(profile) > 0)
            break;
    }
}

void cVX9BuildingDevelopmentSimulator::DoDailyWork(uint32) {
    Grow();
    ExecuteDeclinePlan();
}
