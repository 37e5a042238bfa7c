// A building development simulator for the developers' tests: building types with the profiles the
// test gives, families of them, construction resources it counts, and buildings made as the
// registry makes them (a real building occupant, filed in the occupant manager).
#pragma once

#include <map>
#include <vector>

#include "develop/interfaces/vx9_building_development_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_building_profile.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"

namespace devtest {

class StandInDevelopment : public cIVX9BuildingDevelopmentSimulator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }

    // A type of the purpose and wealth holding `capacity` of its developer type.
    void AddType(uint32 type, uint32 purpose, uint32 wealth, uint16 capacity, uint32 family = 0) {
        cVX9BuildingProfile& p = profiles[type];
        p.purposeType = purpose;
        p.wealthType = wealth;
        p.capacity = capacity;
        p.capacityList = {{{StaticGetDeveloperType(purpose, wealth), capacity}}};
        if (family)
            families[family].push_back(type);
    }

    cIVX9BuildingOccupant* AddNewBuildingOccupant(uint32 type, float* position, int32 orientation) override {
        if (!profiles.count(type) || refuseBuildings)
            return nullptr;
        cJNAutoRefCount<cVX9BuildingOccupant> building(new cVX9BuildingOccupant);
        building->SetBuildingType(type);
        const float lo[3] = {-8, 0, -8}, hi[3] = {8, 12, 8};
        building->SetBoundingBox(lo, hi);
        building->SetPosition(position);
        building->SetOrientation(orientation);
        building->Init();
        if (!QP::spOccupantManager || !QP::spOccupantManager->InsertOccupant(building->AsOccupant(), 0))
            return nullptr;
        ++made;
        return building.get();
    }
    bool IsBuildingTypeValid(uint32 type) override { return profiles.count(type) != 0; }
    bool IsBuildingFamilyTypeValid(uint32 id) override { return profiles.count(id) || families.count(id); }
    uint32 GetBuildingTypesByFamily(std::vector<uint32>& out, uint32 family) override {
        if (const auto at = families.find(family); at != families.end()) {
            out = at->second;
            return uint32(out.size());
        }
        if (profiles.count(family))
            out = {family};
        return 0;
    }
    const cVX9BuildingProfile& GetBuildingProfile(uint32 type) const override {
        static const cVX9BuildingProfile none;
        const auto at = profiles.find(type);
        return at == profiles.end() ? none : at->second;
    }
    const cVX9BuildingProfile* GetBuildingProfilePtr(uint32 type) const override {
        const auto at = profiles.find(type);
        return at == profiles.end() ? nullptr : &at->second;
    }
    const cJNString& GetExemplarName(uint32) const override { return name; }
    const cJNString& GetBuildingName(uint32) const override { return name; }
    const tOccupantList& GetSpecialBuildings() const override { return special; }
    const tDeveloperMap& GetDevelopers() const override { return developers; }
    cIVX9GrowthDeveloper* GetDeveloper(DeveloperType type) const override {
        const auto at = developers.find(type);
        return at == developers.end() ? nullptr : at->second;
    }
    float GetMaxCapacity(int32 zone, PurposeType purpose, WealthType wealth) const override { return maxCapacity; }
    uint16 GetFreeConstructionResources() const override { return uint16(supply - claimed); }
    bool ClaimConstructionResources(uint16 amount) override {
        if (claimed + amount > supply)
            return false;
        claimed += amount;
        return true;
    }
    void ReleaseConstructionResources(uint16 amount) override { claimed -= std::min<int32>(claimed, amount); }
    float GetStagePopulationMultiplier() const override { return 1.0f; }

    uint32 refs = 0;
    std::map<uint32, cVX9BuildingProfile> profiles;
    std::map<uint32, std::vector<uint32>> families;
    tOccupantList special;
    tDeveloperMap developers;
    cJNString name;
    float maxCapacity = 10.0f;
    int32 supply = 1000;
    int32 claimed = 0;
    int32 made = 0;
    bool refuseBuildings = false;
};

} // namespace devtest
