// The building tests' world: the zoning world with the building type registry and the lot
// templates emptied before and after each test, building, developer and tuning exemplars the test
// stores, demand channels made by class id, a stand-in growth developer made by class id, and a
// started building development simulator in QP::spBuildingDevelopmentSim.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "develop/buildings/vx9_building_development_simulator.h"
#include "develop/buildings/vx9_building_type_registry.h"
#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "develop/develop_world.h"
#include "develop/interfaces/vx9_growth_developer_interface.h"
#include "framework/object/game_class_ids.h"
#include "props/vx_property_help.h"
#include "sim/demand/vx9_demand.h"
#include "util/io/kw_stream.h"

namespace bldtest {

// A growth developer that keeps what it was given: its exemplar's developer type and how often
// it was started. Stored as its type alone.
class StandInDeveloper final : public cIVX9GrowthDeveloper, public cIKWSerializable {
public:
    static inline int sMade = 0;
    static cIKWUnknown* Make() {
        ++sMade;
        return static_cast<cIVX9GrowthDeveloper*>(new StandInDeveloper);
    }
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVX9GrowthDeveloperIID || iid == kIKWUnknownIID)
            *out = static_cast<cIVX9GrowthDeveloper*>(this);
        else if (iid == kIKWSerializableIID)
            *out = static_cast<cIKWSerializable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return refs;
    }
    bool Init(cIVXPropertyHolder* tuning) override {
        ++inits;
        cVXPropertyHelp::GetPropertyValue(tuning, 0x21, type);
        return true;
    }
    bool Shutdown() override { return ++shutdowns, true; }
    int32 GetType() const override { return 1; }
    uint32 GetSubType() const override { return type; }
    int32 GetPurpose() const override { return 1; }
    int32 GetWealth() const override { return 1; }
    void GetConstructionInfo(cIVX9BuildingDevelopmentSimulator::ConstructionProfile&) const override {}
    bool GrowthAndDeclineListsAreValid() const override { return true; }
    const tGrowthList& GetGrowthList() const override { return list; }
    const tGrowthList& GetDeclineList() const override { return list; }
    cIVX9SimGrid<int16>* GetDesirabilityMap() const override { return nullptr; }
    cIVX9SimGrid<uint16>* GetCapacityMap() const override { return nullptr; }
    cIVX9SimGrid<int16>* GetPopulationMap() const override { return nullptr; }
    cIVX9SimGrid<uint16>* GetMaxCapacityMap() const override { return nullptr; }
    uint32 GetTotalCapacity() const override { return 0; }
    cIVX9Demand* GetSourceDemand() const override { return nullptr; }
    uint8 GetPowerSupplyCap() const override { return 0; }
    uint8 GetWaterSupplyCap() const override { return 0; }
    uint8 GetFireCoverageCap() const override { return 0; }
    uint8 GetParkCap() const override { return 0; }
    int32 GetDesirabilityThreshold() const override { return 0; }
    float GetAbandonmentThreshold(int32) const override { return 0.0f; }
    uint32 GetMonopolyUse() const override { return 1; }
    const tStyleMap& GetStylePercentages() const override { return styles; }
    void StartMapUpdate() override {}
    bool IsMapUpdateFinished() const override { return true; }
    int32 EstimateDesirability(int32, int32) const override { return 0; }
    void GetSubjectiveThresholds(int32, int32& low, int32& high) const override { low = high = 0; }
    bool Write(cIKWOStream& stream) const override { return stream.SetUint32(type); }
    bool Read(cIKWIStream& stream) override { return stream.GetUint32(type); }
    uint32 GetKWCLSID() const override { return kVX9GrowthDeveloperCLSID; }

    uint32 refs = 0;
    uint32 type = 0;
    int inits = 0, shutdowns = 0;
    tGrowthList list;
    tStyleMap styles;
};

// Demand channels by id, for the monthly construction resources.
class Demands : public devtest::Owned<cIVX9DemandSimulator> {
public:
    cIVX9Demand* GetDemand(uint32 id, uint32 offset) override {
        const auto found = channels.find(id + offset);
        return found == channels.end() ? nullptr : found->second.get();
    }
    void UpdateOccupantEffects(uint32, const VX9Percentage&, const VX9Percentage&) override {}
    void SetSupply(uint32 id, float supply) {
        auto& channel = channels[id];
        if (!channel)
            channel = cJNAutoRefCount<cVX9Demand>(new cVX9Demand);
        channel->SetSupplyValue(supply);
    }
    std::map<uint32, cJNAutoRefCount<cVX9Demand>> channels;
};

inline constexpr uint32 kBuildingGroup = 0x6B0D4B00;
inline constexpr uint32 kDeveloperGroup = 0x4A7E6300;

class BuildingWorld : public devtest::DevelopWorld {
protected:
    BuildingWorld() {
        cVX9BuildingTypeRegistry::Get().StaticShutdown();
        cVX9LotConfigurationManager::StaticShutdown();
        VX9GetCOMDirector()->ReplaceCls(kVX9DemandCLSID, &KWCOM_CreatecVX9Demand);
        VX9GetCOMDirector()->ReplaceCls(kVX9GrowthDeveloperCLSID, &StandInDeveloper::Make);
        StandInDeveloper::sMade = 0;
        QP::spDemandSim = &demands;
    }
    ~BuildingWorld() override {
        StopSimulator();
        VX9GetCOMDirector()->ReplaceCls(kVX9GrowthDeveloperCLSID, +[]() -> cIKWUnknown* { return nullptr; });
        cVX9BuildingTypeRegistry::Get().StaticShutdown();
        cVX9LotConfigurationManager::StaticShutdown();
    }

    // Stores an exemplar of the key with the properties the test sets on it.
    template <typename tSet> void StoreExemplar(uint32 group, uint32 instance, tSet set) {
        const propstest::Key key(kExemplarTypeID, group, instance);
        cJNAutoRefCount<cVXResExemplar> e = NewExemplar(key);
        set(e->AsIVXPropertyHolder());
        Store(key, Bytes(*e));
    }
    // A building exemplar: purpose, wealth, size (x, y, z) and pairs of (developer type, capacity).
    void StoreBuilding(uint32 type, uint8 purpose, uint8 wealth, std::vector<float> size, std::vector<uint32> capacity,
                       std::vector<uint32> families = {}, uint32 group = kBuildingGroup) {
        StoreExemplar(group, type, [&](cIVXPropertyHolder* h) {
            cVXPropertyHelp::SetPropertyValue(h, 0x10, uint32(2));
            cVXPropertyHelp::SetPropertyValue(h, 0x27812833, purpose);
            cVXPropertyHelp::SetPropertyValue(h, 0x27812832, wealth);
            if (!size.empty())
                cVXPropertyHelp::SetPropertyValue(h, 0x27812810, size);
            if (!capacity.empty())
                cVXPropertyHelp::SetPropertyValue(h, 0x27812834, capacity);
            if (!families.empty())
                cVXPropertyHelp::SetPropertyValue(h, 0x27812870, families);
        });
    }
    // A developer exemplar of the type; `demand` 0 leaves the source demand out, `tract` 0xFF the
    // tract size.
    void StoreDeveloper(uint32 instance, uint32 type, uint32 demand, uint8 tract = 0xFF) {
        StoreExemplar(kDeveloperGroup, instance, [&](cIVXPropertyHolder* h) {
            cVXPropertyHelp::SetPropertyValue(h, 0x10, uint32(4));
            cVXPropertyHelp::SetPropertyValue(h, 0x21, type);
            if (demand)
                cVXPropertyHelp::SetPropertyValue(h, 0x87CD6301, demand);
            if (tract != 0xFF)
                cVXPropertyHelp::SetPropertyValue(h, 0x87CD6310, tract);
        });
    }
    void StoreTuning(std::vector<float> multipliers, std::vector<uint32> range = {100, 2000}) {
        StoreExemplar(kVX9DevelopmentTuningGroup, kVX9DevelopmentTuningInstance, [&](cIVXPropertyHolder* h) {
            cVXPropertyHelp::SetPropertyValue(h, 0x47E2C380, range);
            cVXPropertyHelp::SetPropertyValue(h, 0x47E2C383, multipliers);
        });
    }

    // A fresh simulator, not started.
    static cVX9BuildingDevelopmentSimulator* NewSimulator() {
        auto* s = new cVX9BuildingDevelopmentSimulator;
        s->AddRef();
        return s;
    }
    void StartSimulator() {
        sim = NewSimulator();
        sim->Init();
        QP::spBuildingDevelopmentSim = sim;
    }
    void StopSimulator() {
        if (!sim)
            return;
        QP::spBuildingDevelopmentSim = nullptr;
        sim->Shutdown();
        sim->Release();
        sim = nullptr;
    }

    cVX9BuildingDevelopmentSimulator* sim = nullptr;
    Demands demands;
};

} // namespace bldtest
