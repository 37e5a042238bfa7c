// The city detail manager over one lot whose configuration places props and flora, with the real
// occupant manager, props and flora occupants, and stand-in lot, prop, flora and network lot
// managers that write down what they are asked: lowering and raising the detail, a city saved at the
// current detail, and the saved record.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_lot_manager_interface.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "render/detail/vx9_city_detail_manager.h"
#include "sim/services/vx9_flora_simulator_interface.h"
#include "util/io/jn_mem_stream.h"

namespace detailtest {

#define DETAILTEST_STATIC_REFS                                                                                         \
    bool QueryInterface(uint32, void**) override { return false; }                                                     \
    uint32 AddRef() override { return 2; }                                                                             \
    uint32 Release() override { return 1; }

class Configuration final : public cIVX9LotConfiguration {
public:
    DETAILTEST_STATIC_REFS
    const std::vector<cVX9LotConfigurationObject>* GetLotConfigurationObjectArray() const override { return &objects; }
    std::vector<cVX9LotConfigurationObject> objects;
};

class Lot final : public cIVX9Lot {
public:
    DETAILTEST_STATIC_REFS
    void GetLocation(int32& x, int32& z) const override { x = z = 0; }
    void GetSize(int32& w, int32& d) const override { w = d = 4; }
    uint32 GetState() const override { return kVX9LotStateOccupied; }
    bool IsInLivableState() const override { return true; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 1; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return configuration; }
    bool GetBoundingRect(VX9Rect<int32>& cells) const override { return cells = {0, 0, 3, 3}, true; }
    void GetLotOccupants(std::vector<cIVX9Occupant*>& out) const override {
        out.clear();
        for (auto& o : occupants)
            out.push_back(o.get());
    }
    cIVX9LotConfiguration* configuration = nullptr;
    std::vector<cJNAutoRefCount<cIVX9Occupant>> occupants;
};

class Lots final : public cIVX9LotManager {
public:
    DETAILTEST_STATIC_REFS
    cIVX9Lot* GetLot(int32, int32, bool) const override { return nullptr; }
    void GetAllLots(std::vector<cIVX9Lot*>& out) const override { out = lots; }
    std::vector<cIVX9Lot*> lots;
};

class Developer final : public cIVX9LotDeveloper {
public:
    DETAILTEST_STATIC_REFS
    cIVX9PropOccupant* CreateLotProp(cIVX9Lot*, uint32, uint32) override { return nullptr; }
    bool GetPositionForLotConfigurationObject(cIVX9Lot*, const cVX9LotConfigurationObject& object, float p[3],
                                              int32& orientation) override {
        p[0] = 8.0f + float(object.objectId), p[1] = 0, p[2] = 8.0f;
        orientation = 1;
        return true;
    }
};

class Flora final : public cIVX9FloraSimulator {
public:
    DETAILTEST_STATIC_REFS
    cVX9StaticFloraData* GetStaticFloraData(uint32) const override { return nullptr; }
    bool SaveObliterated(cIKWPersistDBSegment*) override { return true; }
    bool PlantFloraOccupant(uint32 type, const float position[3], cIVX9Occupant** out) override {
        planted.push_back(type);
        auto* plant = new cVX9FloraOccupant;
        plant->AddRef();
        plant->SetPosition(position);
        *out = plant;
        made.emplace_back(plant);
        return true;
    }
    bool DemolishFloraOccupant(cIVX9Occupant* o, uint32) override { return demolished.push_back(o), true; }
    std::vector<uint32> planted;
    std::vector<cIVX9Occupant*> demolished;
    std::vector<cJNAutoRefCount<cIVX9Occupant>> made;
};

class Props final : public cIVX9PropManager {
public:
    DETAILTEST_STATIC_REFS
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsPropTypeValid(uint32) override { return true; }
    bool GetPropTypesByFamily(std::vector<uint32>&, uint32) override { return false; }
    const cIVX9PropOccupant::PropProfile& GetPropProfile(uint32) const override { return profile; }
    bool CreateProp(uint32 type, cIVX9PropOccupant*& out) override {
        created.push_back(type);
        auto* prop = new cVX9PropOccupant;
        prop->AddRef();
        out = prop;
        return true;
    }
    bool GetLotProps(ilist<cIVX9Occupant*>&, cIVX9Lot*) override { return false; }
    bool AddLotProp(cIVX9Lot*, cIVX9Occupant* o) override { return filed.emplace_back(o), true; }
    bool RemovePropA(cIVX9Occupant* o) override { return removed.push_back(o), true; }
    bool GetStreetProps(ilist<cIVX9Occupant*>&, int32, int32) override { return false; }
    bool GetStreetProps(ilist<cIVX9Occupant*>&, const VX9Rect<int32>&) override { return false; }
    cIVX9PropOccupant::PropProfile profile{};
    std::vector<uint32> created;
    std::vector<cJNAutoRefCount<cIVX9Occupant>> filed;
    std::vector<cIVX9Occupant*> removed;
};

class NetworkLots final : public cIVX9NetworkLotManager {
public:
    DETAILTEST_STATIC_REFS
    cIVX9NetworkLot* GetNetworkLot(int32, int32) const override { return nullptr; }
    cIVX9PropOccupant* CreateProp(cIVX9NetworkLot*, uint32, uint32) override { return nullptr; }
    uint32 GetWealthForNetwork(int32, int32) const override { return 0; }
    void IterateAllNetworkLots(tNetworkLotVisitor visit, void* context) override {
        for (int32 i = 0; i < 3; ++i)
            visit(i, 5, nullptr, context);
    }
    bool RedevelopLot(int32 x, int32, cIVX9NetworkLot*) override { return redeveloped.push_back(x), true; }
    std::vector<int32> redeveloped;
};

cVX9LotConfigurationObject Object(uint8 kind, uint8 flags, uint32 id, std::vector<uint32> candidates) {
    cVX9LotConfigurationObject o;
    o.kind = kind;
    o.flags = flags;
    o.objectId = id;
    o.candidates = std::move(candidates);
    return o;
}

class DetailManager : public ::testing::Test {
protected:
    DetailManager() {
        configuration.objects = {Object(kVX9LotObjectKindProp, 0, 11, {0x100}),
                                 Object(kVX9LotObjectKindFlora, 0, 12, {0x200, 0x201}),
                                 Object(kVX9LotObjectKindProp, 0x01, 13, {0x300}), // optional: never added back
                                 Object(2, 0, 14, {0x400})};                       // not decoration
        lot.configuration = &configuration;
        lots.lots = {&lot, &bare};
        occupants->SetCitySize(256.0f, 256.0f);
        occupants->Init();
        QP::spLotManager = &lots;
        QP::spLotDeveloper = &developer;
        QP::spFloraSim = &flora;
        QP::spPropManager = &props;
        QP::spNetworkLotManager = &networkLots;
        QP::spOccupantManager = occupants;
    }
    ~DetailManager() override {
        for (auto& o : inCity)
            occupants->RemoveOccupant(o.get(), false, 0);
        occupants->Shutdown();
        QP::spLotManager = nullptr;
        QP::spLotDeveloper = nullptr;
        QP::spFloraSim = nullptr;
        QP::spPropManager = nullptr;
        QP::spNetworkLotManager = nullptr;
        QP::spOccupantManager = nullptr;
    }
    template <class T> cIVX9Occupant* OnLot(int32 tag, float x = 20, float z = 20) {
        cJNAutoRefCount<T> o(new T);
        if (tag >= 0)
            o->SetLotTag(uint32(tag));
        const float p[3] = {x, 0, z};
        o->SetPosition(p);
        lot.occupants.emplace_back(static_cast<cIVX9Occupant*>(o.get()));
        return lot.occupants.back().get();
    }
    cJNAutoRefCount<cVX9CityDetailManager> Loaded(uint32 saved, int32 current) {
        cJNAutoRefCount<cVX9CityDetailManager> m(new cVX9CityDetailManager);
        const uint8 record[8] = {0, 0, 0, 0, uint8(saved), 0, 0, 0};
        cJNMemIStream in(record, sizeof record);
        EXPECT_TRUE(m->Read(in));
        m->SetCurrentDetailForTest(current);
        m->SetSeed(7);
        return m;
    }

    Configuration configuration;
    Lot lot, bare; // the bare lot has no configuration
    Lots lots;
    Developer developer;
    Flora flora;
    Props props;
    NetworkLots networkLots;
    cJNAutoRefCount<cVX9OccupantManager> occupants{new cVX9OccupantManager};
    std::vector<cJNAutoRefCount<cIVX9Occupant>> inCity;
};

TEST_F(DetailManager, ALowerDetailRemovesDecorationsTheConfigurationNoLongerPlaces) {
    OnLot<cVX9PropOccupant>(11);                       // still placed: stays
    cIVX9Occupant* oldProp = OnLot<cVX9PropOccupant>(99);
    cIVX9Occupant* oldTree = OnLot<cVX9FloraOccupant>(98);
    OnLot<cVX9PropOccupant>(-1);                       // no lot tag: stays
    OnLot<cVX9FloraOccupant>(12);                      // still placed: stays
    auto manager = Loaded(2, 1);
    EXPECT_TRUE(manager->Init());
    EXPECT_EQ(props.removed, std::vector<cIVX9Occupant*>{oldProp});
    EXPECT_EQ(flora.demolished, std::vector<cIVX9Occupant*>{oldTree});
    EXPECT_EQ(networkLots.redeveloped, (std::vector<int32>{0, 1, 2}));
    EXPECT_EQ(manager->GetDetailSetting(), 1u);
    EXPECT_TRUE(flora.planted.empty());
}

TEST_F(DetailManager, AHigherDetailPlacesWhatIsMissingOnceWithARandomCandidate) {
    cIVX9Occupant* present = OnLot<cVX9PropOccupant>(11, 20, 20); // already in the lot's cells
    inCity.emplace_back(present);
    ASSERT_TRUE(occupants->InsertOccupant(present, 0));
    auto manager = Loaded(0, 2);
    EXPECT_TRUE(manager->Init());
    EXPECT_TRUE(props.created.empty()) << "object 11 is present; 13 is optional";
    ASSERT_EQ(flora.planted.size(), 1u);
    EXPECT_TRUE(flora.planted[0] == 0x200 || flora.planted[0] == 0x201);
    uint32 tag = 0;
    ASSERT_TRUE(flora.made[0]->GetLotTag(tag));
    EXPECT_EQ(tag, 12u);
    float p[3];
    flora.made[0]->GetPosition(p);
    EXPECT_FLOAT_EQ(p[0], 20.0f) << "placed where the developer puts object 12";
    EXPECT_EQ(networkLots.redeveloped.size(), 3u);
}

TEST_F(DetailManager, AMissingPropIsMadeFiledAndTagged) {
    auto manager = Loaded(1, 2);
    manager->Init();
    ASSERT_EQ(props.created, std::vector<uint32>{0x100});
    ASSERT_EQ(props.filed.size(), 1u);
    uint32 tag = 0;
    ASSERT_TRUE(props.filed[0]->GetLotTag(tag));
    EXPECT_EQ(tag, 11u);
    EXPECT_EQ(flora.planted.size(), 1u);
}

TEST_F(DetailManager, TheSameDetailOrANewCityReconcilesNothing) {
    OnLot<cVX9PropOccupant>(99);
    auto same = Loaded(2, 2);
    same->Init();
    cJNAutoRefCount<cVX9CityDetailManager> fresh(new cVX9CityDetailManager);
    fresh->SetCurrentDetailForTest(0);
    fresh->Init();
    EXPECT_EQ(fresh->GetDetailSetting(), 0u);
    EXPECT_TRUE(props.removed.empty());
    EXPECT_TRUE(flora.planted.empty());
    EXPECT_TRUE(networkLots.redeveloped.empty());
}

TEST(DetailRecord, VersionZeroThenTheSettingAndNothingElseReads) {
    cJNAutoRefCount<cVX9CityDetailManager> m(new cVX9CityDetailManager);
    EXPECT_EQ(m->GetDetailSetting(), kVX9DetailSettingUnset);
    m->SetCurrentDetailForTest(2);
    m->Init();
    cJNMemOStream out;
    ASSERT_TRUE(m->Write(out));
    const std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    EXPECT_EQ(bytes, (std::vector<uint8>{0, 0, 0, 0, 2, 0, 0, 0}));
    const std::vector<std::vector<uint8>> bad = {{1, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {}};
    for (const auto& record : bad) {
        cJNMemIStream in(record.data(), uint32(record.size()));
        EXPECT_FALSE(m->Read(in));
        EXPECT_EQ(m->GetDetailSetting(), 2u);
    }
}

} // namespace detailtest
