// The prop developer tests' world: a city of a given size, lots and street lots with optional prop
// slots, and honest stand-ins for the lot manager, the network lot manager, the lot developer and
// the prop manager (which keeps the props of each lot and street cell, their profiles and families).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "city/city/vx9_city.h"
#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_lot_manager_interface.h"
#include "occupants/developer/developer_messages.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/developer/vx9_wealth_requester.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/vx9_occupant.h"
#include "props/vx_property_help.h"
#include "sim/services/vx9_power_simulator_interface.h"

namespace devtest {

// Objects owned by the world: references do not decide their lifetime.
#define DEVTEST_FIXED_LIFETIME                                                                               \
    uint32 AddRef() override {                                                                               \
        return 2;                                                                                            \
    }                                                                                                        \
    uint32 Release() override {                                                                              \
        return 1;                                                                                            \
    }

template <typename Face> bool AnswerOnly(Face* self, uint32 iid, uint32 own, void** out) {
    if (iid != own && iid != kIKWUnknownIID)
        return false;
    *out = self;
    return true;
}

// A prop for the developer tests: the occupant base with a position, a lot tag, a type and a state.
class TestProp final : public cVX9Occupant, public cIVX9PropOccupant {
public:
    explicit TestProp(uint32 type) : mPropType(type) {}

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVX9PropOccupantIID) {
            *out = static_cast<cIVX9PropOccupant*>(this);
            AddRef();
            return true;
        }
        return cVX9Occupant::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    void GetPosition(float out[3]) const override { std::copy(mPosition, mPosition + 3, out); }
    void SetPosition(const float in[3]) override { std::copy(in, in + 3, mPosition); }
    bool GetLotTag(uint32& tag) const override {
        tag = mTag;
        return mHasTag;
    }
    void SetLotTag(uint32 tag) override {
        mTag = tag;
        mHasTag = true;
    }

    cIVX9Occupant* AsOccupant() override { return this; }
    void SetBoundingBox(const float[3], const float[3]) override {}
    cVX9PropPlacementProperties* GetPropPlacementProperties() override { return nullptr; }
    void SetPropPlacementProperties(cVX9PropPlacementProperties*) override {}
    uint32 GetPropType() const override { return mPropType; }
    void SetPropType(uint32 type) override { mPropType = type; }
    int32 GetOrientation() const override { return 0; }
    bool SetOrientation(int32) override { return true; }
    void SetState(uint32 state) override { mPropState = static_cast<uint8>(state); }
    uint8 GetState() const override { return mPropState; }
    void SetTimeOfDayRange(float start, float end) override {
        mWindow[0] = start;
        mWindow[1] = end;
    }
    void GetTimeOfDayRange(float& start, float& end) const override {
        start = mWindow[0];
        end = mWindow[1];
    }
    void SetSimulatorDateRange(uint32, uint32, uint8, uint8) override {}
    void TickSimulatorDate(const cIKWDate&) override {}
    void SetRandomChance(uint8 percent) override { mChance = percent; }
    uint8 GetRandomChance() const override { return mChance; }
    uint8 GetPropTimerBitfield() const override { return mBits; }
    bool GetPropTimerState(tPropTimerMask mask) const override { return (mBits & mask) != 0; }
    void SetPropTimerState(tPropTimerMask mask, bool on) override {
        mBits = on ? uint8(mBits | mask) : uint8(mBits & ~mask);
    }
    uint8 GetPropUsage() const override { return 0; }
    void SetPropUsage(uint8) override {}
    void SetSize(const float[3]) override {}
    bool PlaceInOccupantManager(bool) override { return false; }
    bool PlaceInRenderer(bool) override { return false; }

    uint32 RequesterIndex() {
        uint32 index = 0xFFFFFFFF;
        cVXPropertyHelp::GetPropertyValue(AsPropertyHolder(), kVX9PropertyPropRequesterIndex, index);
        return index;
    }

private:
    float mPosition[3] = {0, 0, 0};
    uint32 mTag = 0;
    bool mHasTag = false;
    uint32 mPropType;
    uint8 mPropState = 0;
    float mWindow[2] = {0, 0};
    uint8 mChance = 100;
    uint8 mBits = 0;
};

class TestConfiguration final : public cIVX9LotConfiguration {
public:
    DEVTEST_FIXED_LIFETIME
    bool QueryInterface(uint32 iid, void** out) override { return false; }
    const std::vector<cVX9LotConfigurationObject>* GetLotConfigurationObjectArray() const override {
        return &objects;
    }
    std::vector<cVX9LotConfigurationObject> objects;
};

class TestLot final : public cIVX9Lot {
public:
    DEVTEST_FIXED_LIFETIME
    bool QueryInterface(uint32 iid, void** out) override { return AnswerOnly(this, iid, kIVX9LotIID, out); }
    void GetLocation(int32& ox, int32& oz) const override {
        ox = x;
        oz = z;
    }
    void GetSize(int32& w, int32& d) const override {
        w = width;
        d = depth;
    }
    uint32 GetState() const override { return state; }
    bool IsInLivableState() const override { return livable; }
    uint32 GetBuildingType(bool) const override { return building; }
    float GetOccupancy() const override { return occupancy; }
    uint32 GetOccupantWealth() const override { return wealth; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return configuration; }

    int32 x = 0, z = 0, width = 1, depth = 1;
    uint32 state = kVX9LotStateOccupied;
    bool livable = true;
    uint32 building = 0x1234;
    float occupancy = 1.0f;
    uint32 wealth = 1;
    TestConfiguration* configuration = nullptr;
};

class TestLotManager final : public cIVX9LotManager {
public:
    DEVTEST_FIXED_LIFETIME
    bool QueryInterface(uint32 iid, void** out) override {
        return AnswerOnly(this, iid, kIVX9LotManagerIID, out);
    }
    cIVX9Lot* GetLot(int32 x, int32 z, bool atLocationOnly) const override {
        for (const auto& lot : lots)
            if (atLocationOnly
                    ? (lot->x == x && lot->z == z)
                    : (x >= lot->x && x < lot->x + lot->width && z >= lot->z && z < lot->z + lot->depth))
                return lot.get();
        return nullptr;
    }
    std::vector<std::unique_ptr<TestLot>> lots;
};

class TestZoneManager final : public cIVX9ZoneManager {
public:
    DEVTEST_FIXED_LIFETIME
    bool QueryInterface(uint32 iid, void** out) override {
        return AnswerOnly(this, iid, kIVX9ZoneManagerIID, out);
    }
    uint32 GetZoneType(int32 x, int32 z) const override {
        const auto it = zones.find({x, z});
        return it == zones.end() ? 1 : it->second;
    }
    std::map<std::pair<int32, int32>, uint32> zones;
};

class TestPowerSimulator final : public cIVX9PowerSimulator {
public:
    DEVTEST_FIXED_LIFETIME
    bool QueryInterface(uint32 iid, void** out) override {
        return AnswerOnly(this, iid, kIVX9PowerSimulatorIID, out);
    }
    bool IsPowered(int32 x, int32 z) const override { return !unpowered.count({x, z}); }
    std::set<std::pair<int32, int32>> unpowered;
};

// The prop manager's records: props by lot and by street cell, one reference each.
class TestPropManager final : public cIVX9PropManager {
public:
    DEVTEST_FIXED_LIFETIME
    ~TestPropManager() {
        for (auto& [lot, props] : lotProps)
            for (TestProp* prop : props)
                prop->cVX9Occupant::Release();
        for (auto& [cell, props] : streetProps)
            for (TestProp* prop : props)
                prop->cVX9Occupant::Release();
    }
    bool QueryInterface(uint32 iid, void** out) override {
        return AnswerOnly(this, iid, kIVX9PropManagerIID, out);
    }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsPropTypeValid(uint32 type) override { return profiles.count(type) != 0; }
    bool GetPropTypesByFamily(std::vector<uint32>& out, uint32 family) override {
        const auto it = families.find(family);
        if (it == families.end())
            return false;
        out.insert(out.end(), it->second.begin(), it->second.end());
        return !it->second.empty();
    }
    const cIVX9PropOccupant::PropProfile& GetPropProfile(uint32 type) const override {
        static const cIVX9PropOccupant::PropProfile none{};
        const auto it = profiles.find(type);
        return it == profiles.end() ? none : it->second;
    }
    bool CreateProp(uint32 type, cIVX9PropOccupant*& out) override {
        auto* prop = new TestProp(type);
        prop->cVX9Occupant::AddRef();
        if (exemplar)
            prop->SetDefaultExemplar(exemplar);
        out = prop;
        ++created;
        return true;
    }
    bool GetLotProps(ilist<cIVX9Occupant*>& out, cIVX9Lot* lot) override {
        if (!lot)
            return false;
        for (TestProp* prop : lotProps[lot]) {
            prop->cVX9Occupant::AddRef();
            out.push_back(prop);
        }
        return true;
    }
    bool AddLotProp(cIVX9Lot* lot, cIVX9Occupant* occupant) override {
        auto* prop = dynamic_cast<TestProp*>(occupant);
        if (!lot || !prop)
            return false;
        prop->cVX9Occupant::AddRef();
        lotProps[lot].push_back(prop);
        return true;
    }
    void AddStreetProp(int32 x, int32 z, TestProp* prop) {
        prop->cVX9Occupant::AddRef();
        streetProps[{x, z}].push_back(prop);
    }
    bool RemovePropA(cIVX9Occupant* occupant) override {
        removedOccupants.push_back(occupant);
        auto* prop = dynamic_cast<TestProp*>(occupant);
        for (auto& [lot, props] : lotProps)
            if (Take(props, prop))
                return true;
        for (auto& [cell, props] : streetProps)
            if (Take(props, prop))
                return true;
        // A prop kept by no record here: take it out of the city's occupant manager.
        cJNAutoRefCount<cIVX9PropOccupant> face;
        if (occupant && occupant->QueryInterface(kIVX9PropOccupantIID, face.AsPPVoidParam()))
            face->PlaceInOccupantManager(false);
        return true;
    }
    bool GetStreetProps(ilist<cIVX9Occupant*>& out, int32 x, int32 z) override {
        for (TestProp* prop : streetProps[{x, z}]) {
            prop->cVX9Occupant::AddRef();
            out.push_back(prop);
        }
        return true;
    }
    bool GetStreetProps(ilist<cIVX9Occupant*>& out, const VX9Rect<int32>& cells) override {
        for (int32 x = cells.left; x <= cells.right; ++x)
            for (int32 z = cells.top; z <= cells.bottom; ++z)
                GetStreetProps(out, x, z);
        return true;
    }

    // Every prop on record, as (cell x, cell z, lot tag, prop type, requester index), sorted.
    std::vector<std::tuple<int32, int32, uint32, uint32, uint32>> Layout() {
        std::vector<std::tuple<int32, int32, uint32, uint32, uint32>> layout;
        auto add = [&](TestProp* prop) {
            float p[3];
            prop->GetPosition(p);
            uint32 tag = 0;
            prop->GetLotTag(tag);
            layout.emplace_back(int32(p[0] / 16), int32(p[2] / 16), tag, prop->GetPropType(),
                                prop->RequesterIndex());
        };
        for (auto& [lot, props] : lotProps)
            std::for_each(props.begin(), props.end(), add);
        for (auto& [cell, props] : streetProps)
            std::for_each(props.begin(), props.end(), add);
        std::sort(layout.begin(), layout.end());
        return layout;
    }
    std::size_t Count(cIVX9Lot* lot) { return lotProps[lot].size(); }

    std::map<uint32, cIVX9PropOccupant::PropProfile> profiles;
    std::map<uint32, std::vector<uint32>> families;
    std::map<cIVX9Lot*, std::vector<TestProp*>> lotProps;
    std::map<std::pair<int32, int32>, std::vector<TestProp*>> streetProps;
    uint32 created = 0;
    uint32 removed = 0;
    // The default exemplar every new prop shares, when set.
    cIVXResExemplar* exemplar = nullptr;
    std::vector<cIVX9Occupant*> removedOccupants;

private:
    bool Take(std::vector<TestProp*>& props, TestProp* prop) {
        const auto it = std::find(props.begin(), props.end(), prop);
        if (it == props.end())
            return false;
        props.erase(it);
        ++removed;
        prop->cVX9Occupant::Release();
        return true;
    }
};

// Places a prop for a configuration object at the centre of the lot's or street's cell.
inline TestProp* MakePlacedProp(TestPropManager& props, uint32 type, uint32 tag, int32 x, int32 z) {
    cIVX9PropOccupant* made = nullptr;
    props.CreateProp(type, made);
    auto* prop = static_cast<TestProp*>(made);
    prop->SetLotTag(tag);
    const float position[3] = {x * 16.0f + 8.0f, 0.0f, z * 16.0f + 8.0f};
    prop->SetPosition(position);
    return prop;
}

class TestLotDeveloper final : public cIVX9LotDeveloper {
public:
    DEVTEST_FIXED_LIFETIME
    explicit TestLotDeveloper(TestPropManager& props) : mProps(props) {}
    bool QueryInterface(uint32 iid, void** out) override {
        return AnswerOnly(this, iid, kIVX9LotDeveloperIID, out);
    }
    cIVX9PropOccupant* CreateLotProp(cIVX9Lot* lot, uint32 index, uint32 type) override {
        auto* test = static_cast<TestLot*>(lot);
        if (refuse || !test->configuration || index >= test->configuration->objects.size())
            return nullptr;
        TestProp* prop =
            MakePlacedProp(mProps, type, test->configuration->objects[index].objectId, test->x, test->z);
        mProps.AddLotProp(lot, prop);
        return prop;
    }
    bool refuse = false;

private:
    TestPropManager& mProps;
};

class TestStreet final : public cIVX9NetworkLot {
public:
    DEVTEST_FIXED_LIFETIME
    bool QueryInterface(uint32 iid, void** out) override { return false; }
    const std::vector<cVX9LotConfigurationObject>* GetLotConfigurationObjectArray() const override {
        return &objects;
    }
    int32 x = 0, z = 0;
    uint32 wealth = 1;
    std::vector<cVX9LotConfigurationObject> objects;
};

class TestNetworkLotManager final : public cIVX9NetworkLotManager {
public:
    DEVTEST_FIXED_LIFETIME
    explicit TestNetworkLotManager(TestPropManager& props) : mProps(props) {}
    bool QueryInterface(uint32 iid, void** out) override {
        return AnswerOnly(this, iid, kIVX9NetworkLotManagerIID, out);
    }
    cIVX9NetworkLot* GetNetworkLot(int32 x, int32 z) const override {
        for (const auto& street : streets)
            if (street->x == x && street->z == z)
                return street.get();
        return nullptr;
    }
    cIVX9PropOccupant* CreateProp(cIVX9NetworkLot* lot, uint32 index, uint32 type) override {
        auto* street = static_cast<TestStreet*>(lot);
        if (index >= street->objects.size())
            return nullptr;
        TestProp* prop = MakePlacedProp(mProps, type, street->objects[index].objectId, street->x, street->z);
        mProps.AddStreetProp(street->x, street->z, prop);
        return prop;
    }
    uint32 GetWealthForNetwork(int32 x, int32 z) const override {
        const auto* street = static_cast<TestStreet*>(GetNetworkLot(x, z));
        return street ? street->wealth : 0;
    }
    std::vector<std::unique_ptr<TestStreet>> streets;

private:
    TestPropManager& mProps;
};

// Wealth props: a family of three types per wealth (types 0x100 w + i) and the family id 0xF00 + w.
inline constexpr uint32 kWealthFamily = 0xF000;
inline uint32 WealthType(uint32 wealth, uint32 i) {
    return 0x100 * wealth + i;
}

// Keeps (type, occupant, data words 2-4) of every message the server delivers.
struct Seen {
    uint32 type;
    void* occupant;
    uint32 d1, d2, d3;
};
class MessageLog : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        return AnswerOnly(this, iid, kIKWMessageTarget2IID, out);
    }
    DEVTEST_FIXED_LIFETIME
    bool DoMessage(cIKWMessage2* message) override {
        auto* m = static_cast<cIKWMessage2Standard*>(message);
        seen.push_back({m->GetType(), m->GetVoid1(), m->GetData1(), m->GetData2(), m->GetData3()});
        return true;
    }
    uint32 Count(uint32 type) const {
        uint32 n = 0;
        for (const Seen& s : seen)
            n += s.type == type ? 1 : 0;
        return n;
    }
    std::vector<Seen> seen;
};

// Message server 2 in a framework, with a log of everything it delivers.
class MessageWorld : public ::testing::Test {
public:
    MessageWorld() {
        StartMessageWorld();
        server = MessageWorldServer();
        server->AddNotification(&messages, 0);
    }
    ~MessageWorld() override {
        server->RemoveNotification(&messages, 0);
        StopMessageWorld();
    }
    void Deliver() { DeliverPosted(); }

    cIKWMessageServer2* server = nullptr;
    MessageLog messages;
};

class DeveloperWorld : public MessageWorld {
public:
    DeveloperWorld() : developer(new cVX9PropDeveloper), lotDeveloper(propManager), networkLots(propManager) {
        city = new cVX9City;
        city->SetSize(16.0f * kCells, 16.0f * kCells);
        QP::spLotManager = &lotManager;
        QP::spPropManager = &propManager;
        QP::spNetworkLotManager = &networkLots;
        QP::spLotDeveloper = &lotDeveloper;
        QP::spZoneManager = &zones;
        QP::spPowerSim = &power;
        for (uint32 wealth = 1; wealth <= 3; ++wealth)
            for (uint32 i = 0; i < 3; ++i) {
                cIVX9PropOccupant::PropProfile profile;
                profile.mRequesterSatisfactionId = kVX9WealthSatisfactionId;
                profile.mWealth = static_cast<uint8>(wealth);
                propManager.profiles[WealthType(wealth, i)] = profile;
                propManager.families[kWealthFamily].push_back(WealthType(wealth, i));
            }
        developer->SetSeed(12345);
        cVX9WealthRequester::SeedSharedGenerator(777);
    }
    ~DeveloperWorld() override {
        developer->Shutdown();
        developer = nullptr;
        QP::spLotManager = nullptr;
        QP::spPropManager = nullptr;
        QP::spNetworkLotManager = nullptr;
        QP::spLotDeveloper = nullptr;
        QP::spZoneManager = nullptr;
        QP::spPowerSim = nullptr;
        city = nullptr;
    }

    // A lot at (x, z) with `slots` optional prop slots (object ids tag0 + j) for the wealth family.
    TestLot& AddLot(int32 x, int32 z, uint32 slots, float occupancy, uint32 wealth = 1, uint32 firstTag = 0) {
        auto configuration = std::make_unique<TestConfiguration>();
        for (uint32 j = 0; j < slots; ++j)
            configuration->objects.push_back({kVX9LotObjectKindProp,
                                              kVX9LotObjectFlagOptional,
                                              (firstTag ? firstTag : 0x1000 * (x * 64 + z + 1)) + j,
                                              {kWealthFamily}});
        auto lot = std::make_unique<TestLot>();
        lot->x = x;
        lot->z = z;
        lot->occupancy = occupancy;
        lot->wealth = wealth;
        lot->configuration = configuration.get();
        configurations.push_back(std::move(configuration));
        lotManager.lots.push_back(std::move(lot));
        return *lotManager.lots.back();
    }
    TestStreet& AddStreet(int32 x, int32 z, uint32 slots, uint32 wealth = 1) {
        auto street = std::make_unique<TestStreet>();
        street->x = x;
        street->z = z;
        street->wealth = wealth;
        for (uint32 j = 0; j < slots; ++j)
            street->objects.push_back({kVX9LotObjectKindProp,
                                       kVX9LotObjectFlagOptional,
                                       0x80000 + 0x100 * uint32(x * 64 + z) + j,
                                       {kWealthFamily}});
        networkLots.streets.push_back(std::move(street));
        return *networkLots.streets.back();
    }

    static constexpr int32 kCells = 32;
    void TestBody() override {}

    cJNAutoRefCount<cVX9City> city;
    cJNAutoRefCount<cVX9PropDeveloper> developer;
    TestPropManager propManager;
    TestLotManager lotManager;
    TestLotDeveloper lotDeveloper;
    TestNetworkLotManager networkLots;
    TestZoneManager zones;
    TestPowerSimulator power;
    std::vector<std::unique_ptr<TestConfiguration>> configurations;
};

} // namespace devtest
