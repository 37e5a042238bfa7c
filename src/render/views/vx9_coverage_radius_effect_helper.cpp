#include "render/views/vx9_coverage_radius_effect_helper.h"

#include <list>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "effects/interfaces/vx9_effects_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "occupants/vx9_occupant_interface.h"
#include "props/vx_property_holder.h"
#include "sim/services/vx9_fire_protection_simulator_interface.h"
#include "sim/services/vx9_police_simulator_interface.h"
#include "sim/services/vx9_residential_simulator_interface.h"

namespace {

// One category's buildings: who lists them, the ring's name and the share of the coverage shown.
struct sRingCategory {
    uint32 bit;
    const char* effectName;
    float share;
};

constexpr sRingCategory kRingCategories[] = {
    {cVX9CoverageRadiusEffectHelper::kPolice, "PlopMode_Police_Existing", 0.5f},
    {cVX9CoverageRadiusEffectHelper::kFire, "PlopMode_Fire_Existing", 0.5f},
    {cVX9CoverageRadiusEffectHelper::kHealth, "PlopMode_Health_Existing", 0.7f},
    {cVX9CoverageRadiusEffectHelper::kEducation, "PlopMode_Education_Existing", 0.7f},
};

// Lists the category's buildings and their radii; false when its simulator is absent.
bool ListRingBuildings(uint32 bit, float share, std::list<cIVX9Occupant*>& buildings,
                       std::list<float>& radii) {
    auto coverage = [&](auto* simulator) {
        for (cIVX9Occupant* b : buildings) {
            float strength = 0.0f, radius = 0.0f;
            radii.push_back(simulator->GetOccupantCoverage(b, share, strength, radius)
                                ? radius
                                : cVX9CoverageRadiusEffectHelper::kDefaultRadius);
        }
    };
    switch (bit) {
    case cVX9CoverageRadiusEffectHelper::kPolice:
        if (QP::spPoliceSim == nullptr)
            return false;
        QP::spPoliceSim->GetPoliceStations(buildings);
        coverage(QP::spPoliceSim);
        return true;
    case cVX9CoverageRadiusEffectHelper::kFire:
        if (QP::spFireProtectionSim == nullptr)
            return false;
        QP::spFireProtectionSim->GetFireStations(buildings);
        coverage(QP::spFireProtectionSim);
        return true;
    default:
        if (QP::spResidentialSim == nullptr)
            return false;
        if (bit == cVX9CoverageRadiusEffectHelper::kHealth)
            QP::spResidentialSim->GetHospitalBuildings(buildings, nullptr);
        else
            QP::spResidentialSim->GetSchoolBuildings(buildings, nullptr);
        coverage(QP::spResidentialSim);
        return true;
    }
}

// Centred on the lot, scaled to the ring's diameter.
cY3DTransform RingTransform(const float centre[3], float radius) {
    cY3DTransform t;
    t.SetTranslation(cY3DVector3(centre[0], centre[1], centre[2]));
    t.SetScale(2.0f * radius);
    return t;
}

} // namespace

cVX9CoverageRadiusEffectHelper::RingEffectState::~RingEffectState() {
    if (effect != nullptr)
        effect->Release();
}

void cVX9CoverageRadiusEffectHelper::StopAll() {
    for (auto& [building, ring] : mRings)
        if (ring.effect != nullptr && ring.effect->IsStarted())
            ring.effect->Stop(0);
    mRings.clear();
}

bool cVX9CoverageRadiusEffectHelper::Shutdown() {
    StopAll();
    return true;
}

void cVX9CoverageRadiusEffectHelper::SetCategories(uint32 categories) {
    mCategories = categories;
    StopAll();
}

uint32 cVX9CoverageRadiusEffectHelper::GetCategoriesForOccupant(cIVX9Occupant* occupant) {
    if (occupant == nullptr)
        return 0;
    uint32 categories = 0;
    if (QP::spPoliceSim != nullptr && QP::spPoliceSim->IsPoliceStation(occupant))
        categories |= kPolice;
    if (QP::spFireProtectionSim != nullptr && QP::spFireProtectionSim->IsFireStation(occupant))
        categories |= kFire;
    if (const cIVXPropertyHolder* holder = occupant->AsPropertyHolder()) {
        if (holder->HasProperty(kVX9PropertyHealthBuilding))
            categories |= kHealth;
        if (holder->HasProperty(kVX9PropertyEducationBuilding))
            categories |= kEducation;
    }
    return categories;
}

bool cVX9CoverageRadiusEffectHelper::RecalcCoverage() {
    for (auto& [building, ring] : mRings)
        ring.seen = false;
    for (const sRingCategory& category : kRingCategories) {
        if ((mCategories & category.bit) == 0)
            continue;
        std::list<cIVX9Occupant*> buildings;
        std::list<float> radii;
        if (!ListRingBuildings(category.bit, category.share, buildings, radii))
            continue;
        auto radius = radii.begin();
        for (cIVX9Occupant* building : buildings) {
            if (building != nullptr) {
                UpdateEffectForOccupant(building, *radius, category.effectName);
                building->Release();
            }
            ++radius;
        }
    }
    for (auto it = mRings.begin(); it != mRings.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        if (it->second.effect != nullptr && it->second.effect->IsStarted())
            it->second.effect->Stop(0);
        it = mRings.erase(it);
    }
    return true;
}

void cVX9CoverageRadiusEffectHelper::UpdateEffectForOccupant(cIVX9Occupant* building, float radius,
                                                             const char* effectName) {
    if (building == nullptr || QP::spLotManager == nullptr)
        return;
    cIVX9Lot* lot = QP::spLotManager->GetOccupantLot(building);
    if (lot == nullptr)
        return;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    lot->GetCenter(centre);
    const auto found = mRings.find(building);
    if (found != mRings.end()) {
        RingEffectState& ring = found->second;
        if (ring.effect != nullptr && ring.radius != radius) {
            ring.effect->SetSourceTransform(RingTransform(centre, radius));
            ring.radius = radius;
        }
        ring.seen = true;
    } else {
        cIVX9VisualEffect* effect = nullptr;
        if (QP::spEffectsManager != nullptr && QP::spEffectsManager->CreateVisualEffect(effectName, &effect) &&
            effect != nullptr) {
            effect->SetSourceTransform(RingTransform(centre, radius));
            effect->Start(0);
            RingEffectState& ring = mRings[building];
            ring.effect = effect;
            ring.radius = radius;
            ring.seen = true;
        }
    }
    lot->Release();
}
