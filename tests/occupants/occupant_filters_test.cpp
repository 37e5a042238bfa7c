#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "city/city/vx9_city.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/city_fakes.h"
#include "occupants/filters/group_occupant_filters.h"
#include "occupants/filters/occupant_count_command.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "occupants/filters/occupant_queries.h"
#include "occupants/filters/occupant_type_filters.h"
#include "occupants/filters/view_occupant_filters.h"
#include "occupants/lots/vx9_lot_base_texture_occupant_interface.h"
#include "occupants/manager/manager_fixture.h"
#include "occupants/occupant_box_query.h"
#include "occupants/occupant_world.h"
#include "occupants/vx9_occupant.h"
#include "props/vx_property_help.h"
#include "util/io/jn_mem_stream.h"

using namespace vx9occupantquery;

namespace {

// An occupant of a chosen type, groups, markers and extra interfaces, at a chosen position. As a
// network piece it carries network type (x / 16) mod 14.
class TestOccupant : public cVX9Occupant, public cIVX9NetworkOccupant {
public:
    TestOccupant(uint32 type, std::vector<uint32> groups, std::vector<uint32> markers,
                 std::vector<uint32> flags, std::vector<uint32> iids, float x)
        : mIids(std::move(iids)), mX(x) {
        mType = type;
        if (!groups.empty())
            cVXPropertyHelp::SetPropertyValue(this, kVX9PropertyOccupantGroups, groups);
        for (uint32 id : markers)
            cVXPropertyHelp::SetPropertyValue(this, id, uint32{0});
        for (uint32 id : flags)
            cVXPropertyHelp::SetPropertyValue(this, id, true);
    }
    bool QueryInterface(uint32 iid, void** out) override {
        for (uint32 own : mIids)
            if (own == iid) {
                if (iid == kIVX9NetworkOccupantIID)
                    *out = static_cast<cIVX9NetworkOccupant*>(this);
                else
                    *out = static_cast<cIVX9Occupant*>(this);
                AddRef();
                return true;
            }
        return cVX9Occupant::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }
    uint32 GetNetworkFlag() const override { return 1u << (static_cast<uint32>(mX / 16) % 14); }
    void GetPosition(float out[3]) const override {
        out[0] = mX;
        out[1] = 0;
        out[2] = 8;
    }
    std::vector<uint32> mIids;
    float mX;
};

// The population every filter is tried on: types x groups x markers x interfaces.
std::vector<cJNAutoRefCount<TestOccupant>> Population() {
    std::vector<cJNAutoRefCount<TestOccupant>> all;
    const uint32 types[] = {kVX9OccupantTypeBuilding, kVX9OccupantTypeProp, kVX9OccupantTypeLotBaseTexture,
                            kVX9OccupantTypeNetwork, kVX9OccupantTypeFlora};
    const std::vector<uint32> groups[] = {{}, {0x1234}, {0x4217}, {0x5001}, {0x77, 0x1234}};
    const struct {
        std::vector<uint32> markers, flags;
    } props[] = {{{}, {}},
                 {{kPropertyPlumbingObject}, {}},
                 {{kPropertySubwayObject}, {}},
                 {{}, {kPropertyUnderground}},
                 {{}, {kPropertyUnderground, kPropertyUndergroundPlumbing}},
                 {{}, {kPropertyUndergroundSubway}}};
    const std::vector<uint32> iids[] = {{},
                                        {kIVX9PipeOccupantIID},
                                        {kIVX9SubwayConnectionOccupantIID},
                                        {kIVX9UndergroundOccupantIID},
                                        {kIVX9SignpostOccupantIID},
                                        {kIVX9LotBaseTextureOccupantIID},
                                        {kIVX9NetworkOccupantIID}};
    float x = 0;
    for (uint32 type : types)
        for (const auto& g : groups)
            for (const auto& p : props)
                for (const auto& i : iids) {
                    all.emplace_back(new TestOccupant(type, g, p.markers, p.flags, i, x));
                    x += 16;
                }
    return all;
}

// The lot manager: an empty lot (no building) on every odd cell along x, a built one on the others.
class AlternatingLots : public occtest::Static<cIVX9LotManager> {
public:
    AlternatingLots() { empty.state = kVX9LotStateEmpty; }
    cIVX9Lot* GetLot(int32 x, int32, bool) const override {
        return x % 2 ? const_cast<occtest::FakeLot*>(&empty) : const_cast<occtest::FakeLot*>(&built);
    }
    occtest::FakeLot empty, built;
};

// The city maps positions to cells; the lot manager finds the lots on them.
class OccupantFilters : public occtest::OccupantWorld {
protected:
    OccupantFilters() {
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        EXPECT_TRUE(VX9RegisterOccupantClasses());
        city = new cVX9City;
        city->AddRef();
        QP::spCity = city;
        QP::spLotManager = &lots;
    }
    ~OccupantFilters() override {
        QP::spLotManager = nullptr;
        city->Release();
        QP::spCity = nullptr;
    }

    cVX9City* city = nullptr;
    AlternatingLots lots;

    // Indices of the population that the filter includes.
    std::set<size_t> Selected(cIVX9OccupantFilter& filter) {
        std::set<size_t> chosen;
        for (size_t i = 0; i < population.size(); ++i)
            if (filter.IsOccupantIncluded(population[i].get()))
                chosen.insert(i);
        return chosen;
    }

    // Writes the filter, makes a fresh one of its class through the object model, reads it back
    // and checks that it selects what the original selected.
    void ExpectSameAfterReload(cVX9OccupantFilter& filter, const char* what) {
        SCOPED_TRACE(what);
        cJNMemOStream out;
        ASSERT_TRUE(filter.Write(out));
        cJNAutoRefCount<cIKWSerializable> fresh;
        ASSERT_TRUE(KWCOM()->GetClassObject(filter.GetKWCLSID(), kIKWSerializableIID, fresh.AsPPVoidParam()));
        cJNMemIStream in(out.GetData(), out.GetSize());
        ASSERT_TRUE(fresh->Read(in));
        EXPECT_EQ(in.GetAvailable(), 0u);
        cJNAutoRefCount<cIVX9OccupantFilter> back;
        ASSERT_TRUE(fresh->QueryInterface(kIVX9OccupantFilterIID, back.AsPPVoidParam()));
        EXPECT_EQ(Selected(*back), Selected(filter));
    }

    std::vector<cJNAutoRefCount<TestOccupant>> population = Population();
};

// Holds a filter made on the heap with one reference.
template <typename T> cJNAutoRefCount<T> Held(T* filter) {
    return cJNAutoRefCount<T>(filter);
}

} // namespace

TEST_F(OccupantFilters, EveryKindSelectsTheSameSetAfterAReload) {
    auto base = Held(new cVX9OccupantFilter);
    auto def = Held(new cVX9DefaultOccupantFilter);
    auto type = Held(new cVX9OccupantTypeFilter);
    type->mType = kVX9OccupantTypeProp;
    auto types = Held(new cVX9OccupantTypesFilter);
    types->mTypes = {kVX9OccupantTypeFlora, kVX9OccupantTypeBuilding};
    auto hashed = Held(new cVX9OccupantTypesFilterHashed);
    hashed->mTypes = {kVX9OccupantTypeNetwork, kVX9OccupantTypeLotBaseTexture, 0x1};
    auto realistic = Held(new cVX9RealisticOccupantFilter);
    auto realisticAll = Held(new cVX9RealisticOccupantFilter);
    realisticAll->mShowEmptyLotBaseTextures = realisticAll->mShowHiddenGroup =
        realisticAll->mShowSignsAndTextDecals = true;
    auto network = Held(new cVX9NetworkOccupantFilter);
    network->mNetworkMask = 0x40; // the network occupants stand at every 7th place: half have bit 6
    auto subway = Held(new cVX9ViewLevelOccupantFilter);
    subway->mViewLevel = kVX9ViewLevelSubway;
    auto groups = Held(new cVX9OccupantGroupOccupantFilter(std::vector<uint32>{0x1234, 0x5001}));
    auto spec = Held(new cVX9StringSpecificationOccupantFilter);
    spec->BuildSpecification(cJNString("Building prop 0x1234 SurfaceLevel"));

    const struct {
        cVX9OccupantFilter* filter;
        const char* what;
        size_t expectedCount;
    } filters[] = {
        {base.get(), "base", 1050},
        {def.get(), "default", 0},
        {type.get(), "type", 210},
        {types.get(), "types", 420},
        {hashed.get(), "hashed", 420},
        {realistic.get(), "realistic", 0},
        {realisticAll.get(), "realistic, everything shown", 0},
        {network.get(), "network", 75},
        {subway.get(), "subway level", 0},
        {groups.get(), "groups", 0},
        {spec.get(), "specification", 0},
    };
    // The specification by hand: a building or prop of group 0x1234 on the surface level.
    for (size_t i = 0; i < population.size(); ++i) {
        TestOccupant* o = population[i].get();
        const bool expected =
            (o->GetType() == kVX9OccupantTypeBuilding || o->GetType() == kVX9OccupantTypeProp) &&
            o->IsOccupantGroup(0x1234) && VX9GetOccupantViewLevel(o) == kVX9ViewLevelSurface;
        ASSERT_EQ(spec->IsOccupantIncluded(o), expected) << i;
    }
    for (const auto& f : filters) {
        const std::set<size_t> chosen = Selected(*f.filter);
        if (f.expectedCount)
            EXPECT_EQ(chosen.size(), f.expectedCount) << f.what;
        EXPECT_FALSE(chosen.empty()) << f.what << " selects something";
        if (f.filter != base.get())
            EXPECT_LT(chosen.size(), population.size()) << f.what << " leaves something out";
        ExpectSameAfterReload(*f.filter, f.what);
    }
}

TEST_F(OccupantFilters, RecordsAreLaidOutByteForByte) {
    auto base = Held(new cVX9OccupantFilter);
    auto def = Held(new cVX9DefaultOccupantFilter);
    auto type = Held(new cVX9OccupantTypeFilter);
    type->mType = kVX9OccupantTypeProp;
    auto types = Held(new cVX9OccupantTypesFilter);
    types->mTypes = {kVX9OccupantTypeFlora};
    auto hashed = Held(new cVX9OccupantTypesFilterHashed);
    hashed->mTypes = {2, 1};
    auto realistic = Held(new cVX9RealisticOccupantFilter);
    realistic->mShowEmptyLotBaseTextures = realistic->mShowSignsAndTextDecals = true;
    auto network = Held(new cVX9NetworkOccupantFilter);
    network->mNetworkMask = 0x40;
    auto level = Held(new cVX9ViewLevelOccupantFilter);
    level->mViewLevel = kVX9ViewLevelSubway;
    auto groups = Held(new cVX9OccupantGroupOccupantFilter(0x5001u));
    auto spec = Held(new cVX9StringSpecificationOccupantFilter(
        std::vector<cJNString>{cJNString("Prop"), cJNString("Rect:0 0 64 64")}));
    const struct {
        cVX9OccupantFilter* filter;
        uint32 clsid;
        std::vector<uint8> bytes;
    } rows[] = {
        {base.get(), 0xa9c74dc9, {3, 0}},
        {def.get(), 0xc9c75eae, {3, 0, 3, 0}},
        {type.get(), 0xe9c75ed1, {3, 0, 3, 0, 0x1e, 0x82, 0x23, 0xa8}},
        {types.get(), 0xe9c75ee8, {3, 0, 3, 0, 1, 0, 0, 0, 0x26, 0x89, 0x75, 0x74}},
        {hashed.get(), 0xaa25cb90, {3, 0, 3, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        {realistic.get(), 0x8a7a1c2c, {4, 0, 1, 0, 1, 3, 0, 3, 0}},
        {network.get(), 0xeac3a3d2, {1, 0, 0x40, 0, 0, 0}},
        {level.get(), 0xaac3c01d, {1, 0, 2}},
        {groups.get(), 0xa9c74dca, {3, 0, 3, 0, 1, 0, 0, 0, 1, 0x50, 0, 0}},
        {spec.get(),
         0x0bceb6c2,
         {2, 0,                                                          // version
          0, 0, 0, 0, 0xff, 0xff, 0x7f, 0xff, 0, 0, 0, 0,                // (0, lowest, 0)
          0, 0, 0x80, 0x42, 0xff, 0xff, 0x7f, 0x7f, 0, 0, 0x80, 0x42,    // (64, highest, 64)
          1, 0, 0, 0, 0x1e, 0x82, 0x23, 0xa8, 0, 0, 0, 0, 0, 0, 0, 0}}, // types, groups, levels
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.filter->GetKWCLSID(), r.clsid);
        cJNMemOStream out;
        ASSERT_TRUE(r.filter->Write(out));
        EXPECT_EQ(std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize()), r.bytes)
            << std::hex << r.clsid;
        // Every shorter record is refused.
        for (uint32 size = 0; size < r.bytes.size(); ++size) {
            cJNAutoRefCount<cIKWSerializable> fresh;
            ASSERT_TRUE(KWCOM()->GetClassObject(r.clsid, kIKWSerializableIID, fresh.AsPPVoidParam()));
            cJNMemIStream in(r.bytes.data(), size);
            EXPECT_FALSE(fresh->Read(in)) << std::hex << r.clsid << std::dec << " cut at " << size;
        }
    }
}

TEST_F(OccupantFilters, AStoredCountBeyondTheRecordIsRefusedBeforeAnythingIsAllocated) {
    const uint8 huge[] = {3, 0, 3, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0};
    for (uint32 clsid : {0xe9c75ee8u, 0xaa25cb90u, 0xa9c74dcau}) {
        cJNAutoRefCount<cIKWSerializable> fresh;
        ASSERT_TRUE(KWCOM()->GetClassObject(clsid, kIKWSerializableIID, fresh.AsPPVoidParam()));
        cJNMemIStream in(huge, sizeof huge);
        EXPECT_FALSE(fresh->Read(in)) << std::hex << clsid;
    }
    cVX9StringSpecificationOccupantFilter spec(std::vector<cJNString>{cJNString("Prop")});
    std::vector<uint8> record(2 + 24, 0);
    record[0] = 2;
    for (uint8 b : {0xff, 0xff, 0xff, 0x7f})
        record.push_back(b);
    cJNMemIStream in(record.data(), static_cast<uint32>(record.size()));
    EXPECT_FALSE(spec.Read(in));
    EXPECT_EQ(spec.mTypes, (std::vector<uint32>{kVX9OccupantTypeProp})) << "the filter is left as it was";
}

TEST_F(OccupantFilters, EveryClassHasItsMakerAndClassIdFunctions) {
    const struct {
        cIKWUnknown* (*make)();
        uint32 (*clsid)();
        uint32 expected;
    } rows[] = {
        {&KWCOM_CreatecVX9OccupantFilter, &KWCOM_cVX9OccupantFilterCLSID, 0xa9c74dc9},
        {&KWCOM_CreatecVX9DefaultOccupantFilter, &KWCOM_cVX9DefaultOccupantFilterCLSID, 0xc9c75eae},
        {&KWCOM_CreatecVX9OccupantTypeFilter, &KWCOM_cVX9OccupantTypeFilterCLSID, 0xe9c75ed1},
        {&KWCOM_CreatecVX9OccupantTypesFilter, &KWCOM_cVX9OccupantTypesFilterCLSID, 0xe9c75ee8},
        {&KWCOM_CreatecVX9OccupantTypesFilterHashed, &KWCOM_cVX9OccupantTypesFilterHashedCLSID, 0xaa25cb90},
        {&KWCOM_CreatecVX9RealisticOccupantFilter, &KWCOM_cVX9RealisticOccupantFilterCLSID, 0x8a7a1c2c},
        {&KWCOM_CreatecVX9NetworkOccupantFilter, &KWCOM_cVX9NetworkOccupantFilterCLSID, 0xeac3a3d2},
        {&KWCOM_CreatecVX9ViewLevelOccupantFilter, &KWCOM_cVX9ViewLevelOccupantFilterCLSID, 0xaac3c01d},
        {&KWCOM_CreatecVX9StringSpecificationOccupantFilter, &KWCOM_cVX9StringSpecificationOccupantFilterCLSID,
         0x0bceb6c2},
        {&KWCOM_CreatecVX9OccupantGroupOccupantFilter, &KWCOM_cVX9OccupantGroupOccupantFilterCLSID, 0xa9c74dca},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.clsid(), r.expected);
        cIKWUnknown* made = r.make();
        cJNAutoRefCount<cIKWSerializable> serial;
        ASSERT_TRUE(made->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()));
        EXPECT_EQ(serial->GetKWCLSID(), r.expected);
        cJNAutoRefCount<cIVX9OccupantFilter> filter;
        ASSERT_TRUE(made->QueryInterface(kIVX9OccupantFilterIID, filter.AsPPVoidParam()));
        void* none = nullptr;
        EXPECT_FALSE(made->QueryInterface(0x12345678, &none));
        EXPECT_EQ(made->AddRef(), 3u) << "made with a count of 0; two faces held";
        made->Release();
    }
}

TEST_F(OccupantFilters, EmptyListsIncludeAllOrNothingAsEachKindSays) {
    cVX9OccupantTypesFilter types;
    cVX9OccupantTypesFilterHashed hashed;
    cVX9OccupantGroupOccupantFilter groups(0u);
    cVX9StringSpecificationOccupantFilter spec;
    EXPECT_EQ(Selected(types).size(), population.size());
    EXPECT_TRUE(Selected(hashed).empty());
    EXPECT_TRUE(groups.GetGroupIds().empty()) << "group 0 adds nothing";
    EXPECT_TRUE(Selected(groups).empty());
    EXPECT_EQ(Selected(spec).size(), population.size());

    groups.AddGroupId(0);
    EXPECT_TRUE(groups.GetGroupIds().empty());
    groups.SetGroupIdVector({0, 5});
    EXPECT_EQ(groups.GetGroupIds(), (std::vector<uint32>{0, 5})) << "a given vector is kept as it is";
    EXPECT_FALSE(groups.IsOccupantIncluded(nullptr));
}

TEST_F(OccupantFilters, ViewLevelsFollowTheirOrderOfSteps) {
    const struct {
        std::vector<uint32> groups, markers, flags, iids;
        uint32 level;
        const char* why;
    } rows[] = {
        {{}, {}, {}, {}, 1, "nothing: surface"},
        {{}, {kPropertySubwayObject}, {}, {kIVX9PipeOccupantIID}, 2, "subway steps come after the pipe"},
        {{}, {}, {kPropertyUndergroundPlumbing}, {}, 1, "0xcaa45670 clear wins"},
        {{}, {}, {kPropertyUnderground, kPropertyUndergroundPlumbing}, {}, 3, "underground plumbing"},
        {{},
         {},
         {kPropertyUnderground, kPropertyUndergroundSubway, kPropertyUndergroundPlumbing},
         {},
         2,
         "subway after plumbing"},
        {{0x421d}, {}, {}, {}, 2, "a subway group"},
        {{}, {kPropertyPlumbingObject}, {}, {}, 3, "plumbing marker"},
        {{}, {}, {}, {kIVX9PipeConnectionOccupantIID}, 3, "pipe connection"},
    };
    for (const auto& r : rows) {
        cJNAutoRefCount<TestOccupant> o(
            new TestOccupant(kVX9OccupantTypeNetwork, r.groups, r.markers, r.flags, r.iids, 0));
        EXPECT_EQ(VX9GetOccupantViewLevel(o.get()), r.level) << r.why;
    }
}

// The surface filter, the network filter and the group filter, rule by rule on one occupant each.
TEST_F(OccupantFilters, SurfaceNetworkAndGroupFiltersRuleByRule) {
    const struct {
        std::vector<uint32> groups, markers, flags, iids;
        bool surface;
        const char* why;
    } rows[] = {
        {{}, {}, {}, {}, true, "nothing underground"},
        {{}, {}, {}, {kIVX9UndergroundOccupantIID}, false, "an underground occupant"},
        {{}, {}, {}, {kIVX9UndergroundConnectionOccupantIID}, false, "an underground connection"},
        {{0x4217}, {}, {}, {}, false, "subway group 0x4217"},
        {{0x4208}, {}, {}, {}, false, "subway group 0x4208"},
        {{0x99, 0x421d}, {}, {}, {}, false, "subway group 0x421d among others"},
        {{0x1234}, {}, {}, {}, true, "another group"},
        {{}, {kPropertyPlumbingObject}, {}, {}, false, "plumbing marker"},
        {{}, {kPropertySubwayObject}, {}, {}, false, "subway marker"},
        {{}, {}, {kPropertyUnderground}, {}, false, "underground"},
        {{}, {}, {kPropertyUndergroundSubway, kPropertyUndergroundPlumbing}, {}, true,
         "underground on a level but not underground"},
        {{}, {}, {}, {kIVX9PipeOccupantIID}, true, "the pipe's interface alone is no rule here"},
    };
    cVX9DefaultOccupantFilter surface;
    for (const auto& r : rows) {
        cJNAutoRefCount<TestOccupant> o(
            new TestOccupant(kVX9OccupantTypeProp, r.groups, r.markers, r.flags, r.iids, 0));
        EXPECT_EQ(surface.IsOccupantIncluded(o.get()), r.surface) << r.why;
    }
    EXPECT_FALSE(surface.IsOccupantIncluded(nullptr));

    // Network pieces by the bits of their network type; anything else is left out.
    cVX9NetworkOccupantFilter networks;
    auto piece = [](float x) {
        return cJNAutoRefCount<TestOccupant>(
            new TestOccupant(kVX9OccupantTypeNetwork, {}, {}, {}, {kIVX9NetworkOccupantIID}, x));
    };
    auto third = piece(3 * 16), fifth = piece(5 * 16);
    cJNAutoRefCount<TestOccupant> notPiece(new TestOccupant(kVX9OccupantTypeNetwork, {}, {}, {}, {}, 3 * 16));
    EXPECT_TRUE(networks.IsOccupantIncluded(third.get())) << "every type by default";
    EXPECT_FALSE(networks.IsOccupantIncluded(notPiece.get())) << "no network face";
    networks.mNetworkMask = 1u << 3;
    EXPECT_TRUE(networks.IsOccupantIncluded(third.get()));
    EXPECT_FALSE(networks.IsOccupantIncluded(fifth.get()));
    networks.mNetworkMask = 0;
    EXPECT_FALSE(networks.IsOccupantIncluded(third.get()));

    // Groups: any listed group includes.
    cVX9OccupantGroupOccupantFilter groups(std::vector<uint32>{0x10, 0x20});
    cJNAutoRefCount<TestOccupant> in20(new TestOccupant(kVX9OccupantTypeProp, {0x30, 0x20}, {}, {}, {}, 0));
    cJNAutoRefCount<TestOccupant> in30(new TestOccupant(kVX9OccupantTypeProp, {0x30}, {}, {}, {}, 0));
    EXPECT_TRUE(groups.IsOccupantIncluded(in20.get()));
    EXPECT_FALSE(groups.IsOccupantIncluded(in30.get()));
    groups.AddGroupId(0x30);
    EXPECT_TRUE(groups.IsOccupantIncluded(in30.get()));
}

TEST_F(OccupantFilters, RealisticFilterHidesGroupEmptyLotTexturesAndSigns) {
    cVX9RealisticOccupantFilter filter;
    auto at = [](uint32 type, std::vector<uint32> groups, std::vector<uint32> iids, float x) {
        return cJNAutoRefCount<TestOccupant>(
            new TestOccupant(type, std::move(groups), {}, {}, std::move(iids), x));
    };
    auto hidden = at(kVX9OccupantTypeBuilding, {0x5001}, {}, 0);
    auto emptyLot = at(kVX9OccupantTypeLotBaseTexture, {}, {kIVX9LotBaseTextureOccupantIID}, 16);
    auto builtLot = at(kVX9OccupantTypeLotBaseTexture, {}, {kIVX9LotBaseTextureOccupantIID}, 32);
    auto sign = at(kVX9OccupantTypeProp, {}, {kIVX9SignpostOccupantIID}, 0);
    auto decal = at(kVX9OccupantTypeProp, {}, {kIVX9TextDecalOccupantIID}, 0);
    auto plain = at(kVX9OccupantTypeProp, {}, {}, 0);
    EXPECT_FALSE(filter.IsOccupantIncluded(hidden.get()));
    EXPECT_FALSE(filter.IsOccupantIncluded(emptyLot.get()));
    EXPECT_TRUE(filter.IsOccupantIncluded(builtLot.get()));
    EXPECT_FALSE(filter.IsOccupantIncluded(sign.get()));
    EXPECT_FALSE(filter.IsOccupantIncluded(decal.get()));
    EXPECT_TRUE(filter.IsOccupantIncluded(plain.get()));
    QP::spLotManager = nullptr;
    EXPECT_TRUE(filter.IsOccupantIncluded(emptyLot.get())) << "no lot found: the texture stays";
    QP::spLotManager = &lots;

    // A version-3 record: two switches, the third takes the second's value; version 2 is refused.
    const uint8 v3[] = {3, 0, 1, 1, 3, 0, 3, 0};
    cVX9RealisticOccupantFilter old;
    cJNMemIStream in(v3, sizeof v3);
    ASSERT_TRUE(old.Read(in));
    EXPECT_TRUE(old.mShowEmptyLotBaseTextures && old.mShowHiddenGroup && old.mShowSignsAndTextDecals);
    const uint8 v3b[] = {3, 0, 1, 0, 3, 0, 3, 0};
    cJNMemIStream inb(v3b, sizeof v3b);
    ASSERT_TRUE(old.Read(inb));
    EXPECT_FALSE(old.mShowSignsAndTextDecals);
    const uint8 v2[] = {2, 0, 1, 1, 3, 0, 3, 0};
    cJNMemIStream in2(v2, sizeof v2);
    EXPECT_FALSE(old.Read(in2));
}

TEST_F(OccupantFilters, SpecificationWordsBuildTheBoxAndLists) {
    constexpr float lo = std::numeric_limits<float>::lowest(), hi = std::numeric_limits<float>::max();
    const struct {
        std::vector<const char*> words;
        std::array<float, 6> box;
        std::vector<uint32> types, groups, levels;
    } rows[] = {
        {{}, {lo, lo, lo, hi, hi, hi}, {}, {}, {}},
        {{"Building", "Prop", "0x1234", "SurfaceLevel"},
         {lo, lo, lo, hi, hi, hi},
         {kVX9OccupantTypeBuilding, kVX9OccupantTypeProp},
         {0x1234},
         {1}},
        {{"building", "Propeller", "PowerLine"},
         {lo, lo, lo, hi, hi, hi},
         {kVX9OccupantTypeBuilding, kVX9OccupantTypeProp, kVX9OccupantTypePowerLine},
         {},
         {}},
        {{"Rect:0 0 64 64"}, {0, lo, 0, 64, hi, 64}, {}, {}, {}},
        {{"Rect:5 6"}, {5, lo, 6, 0, hi, 0}, {}, {}, {}},
        {{"Rect:0 0 64 64", "Position:3 -4"}, {3, lo, -4, 3, hi, -4}, {}, {}, {}},
        {{"BBox:1 2 3 4 5 6"}, {1, 2, 3, 4, 5, 6}, {}, {}, {}},
        {{"cell:2 3"}, {32, lo, 48, 32, hi, 48}, {}, {}, {}},
        {{"CellRect:1 1 x 2"}, {16, lo, 16, 0, hi, 32}, {}, {}, {}},
        {{"SubwayLevel", "PlumbingLevel", "0xFFFFFFFFF"}, {lo, lo, lo, hi, hi, hi}, {}, {0xFFFFFFFF}, {2, 3}},
    };
    for (const auto& r : rows) {
        std::vector<cJNString> words;
        for (const char* w : r.words)
            words.emplace_back(w);
        cVX9StringSpecificationOccupantFilter spec(words);
        const std::array<float, 6> box{spec.mMin[0], spec.mMin[1], spec.mMin[2],
                                       spec.mMax[0], spec.mMax[1], spec.mMax[2]};
        const std::string what = r.words.empty() ? "(none)" : r.words[0];
        EXPECT_EQ(box, r.box) << what;
        EXPECT_EQ(spec.mTypes, r.types) << what;
        EXPECT_EQ(spec.mGroups, r.groups) << what;
        EXPECT_EQ(spec.mLevels, r.levels) << what;
    }

    // Quoted words keep their blanks.
    cVX9StringSpecificationOccupantFilter quoted;
    quoted.BuildSpecification(cJNString("Flora \"Rect:1 2 3 4\""));
    EXPECT_EQ(quoted.mMax[2], 4.0f);
    EXPECT_EQ(quoted.mTypes, (std::vector<uint32>{kVX9OccupantTypeFlora}));

    // An old record (version 1) holds no specification and leaves it as it was.
    const uint8 v1[] = {1, 0};
    cJNMemIStream in(v1, sizeof v1);
    ASSERT_TRUE(quoted.Read(in));
    EXPECT_EQ(quoted.mMax[2], 4.0f);
}

// The specification filter's box query through the real occupant manager over a 1024 x 1024 city.
class SpecificationQueries : public mgrtest::ManagerWorld {
protected:
    SpecificationQueries() {
        const struct {
            float x0, z0, x1, z1;
            uint32 type;
        } placed[] = {
            {8, 8, 24, 24, kVX9OccupantTypeProp},           // cells (0, 0)-(1, 1)
            {40, 8, 56, 24, kVX9OccupantTypeBuilding},      // cells (2, 0)-(3, 1)
            {500, 500, 520, 520, kVX9OccupantTypeProp},     // the middle of the city
            {1000, 1000, 1016, 1016, kVX9OccupantTypeProp}, // its far corner
            {1000, 8, 1016, 24, kVX9OccupantTypeFlora},
        };
        for (const auto& p : placed) {
            occupants.push_back(mgrtest::Make(p.x0, p.z0, p.x1, p.z1, p.type));
            EXPECT_TRUE(manager->InsertOccupant(occupants.back().get(), 0));
        }
    }
    ~SpecificationQueries() override {
        for (auto& o : occupants)
            manager->RemoveOccupant(o.get(), false, 0);
    }

    // The positions in `occupants` of what the filter's box query finds.
    std::set<size_t> Found(cVX9StringSpecificationOccupantFilter& filter) {
        std::list<cIVX9Occupant*> found;
        EXPECT_TRUE(filter.GetOccupantsByBBox(found, 0xFFFFFFFF));
        std::set<size_t> at;
        for (cIVX9Occupant* o : found) {
            for (size_t i = 0; i < occupants.size(); ++i)
                if (occupants[i].get() == o)
                    at.insert(i);
            o->Release();
        }
        EXPECT_EQ(at.size(), found.size()) << "each occupant once";
        return at;
    }

    std::vector<cJNAutoRefCount<mgrtest::BoxOccupant>> occupants;
};

std::vector<cJNString> Words(std::initializer_list<const char*> words) {
    return {words.begin(), words.end()};
}

TEST_F(SpecificationQueries, BoxQueriesSelectTheSameOccupantsAfterAReload) {
    const struct {
        std::vector<cJNString> words;
        std::set<size_t> expected;
        const char* what;
    } rows[] = {
        {Words({"Prop"}), {0, 2, 3}, "no area words: props over the whole city"},
        {{}, {0, 1, 2, 3, 4}, "no words at all: everything"},
        {Words({"Prop", "CellRect:0 0 4 4"}), {0}, "props in cells 0-4"},
        {Words({"CellRect:0 0 4 4"}), {0, 1}, "everything in cells 0-4"},
        {Words({"Rect:0 0 1024 30", "Flora"}), {4}, "flora along the first row of cells"},
        {Words({"Position:510 510"}), {2}, "a point"},
        {Words({"BBox:0 20 0 1024 30 1024"}), {}, "above every occupant"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        cVX9StringSpecificationOccupantFilter spec(r.words);
        EXPECT_EQ(Found(spec), r.expected);
        uint32 count = 0;
        EXPECT_TRUE(VX9GetOccupantCountCommand()->CountOccupants(r.words, count));
        EXPECT_EQ(count, r.expected.size());

        cJNMemOStream out;
        ASSERT_TRUE(spec.Write(out));
        cVX9StringSpecificationOccupantFilter back(Words({"Building", "Cell:1 1"}));
        cJNMemIStream in(out.GetData(), out.GetSize());
        ASSERT_TRUE(back.Read(in));
        EXPECT_EQ(in.GetAvailable(), 0u);
        EXPECT_EQ(Found(back), r.expected);
    }

    // A damaged record is refused and leaves the filter as it was.
    cVX9StringSpecificationOccupantFilter spec(Words({"Prop"}));
    cJNMemOStream out;
    ASSERT_TRUE(spec.Write(out));
    for (uint32 size = 0; size < out.GetSize(); ++size) {
        cVX9StringSpecificationOccupantFilter back(Words({"Flora"}));
        cJNMemIStream in(out.GetData(), size);
        EXPECT_FALSE(back.Read(in)) << size;
        EXPECT_EQ(Found(back), (std::set<size_t>{4})) << size;
    }
}

TEST_F(SpecificationQueries, WithoutAnOccupantManagerNothingIsFound) {
    EXPECT_EQ(KWGetCommandSetServices().occupants, VX9GetOccupantCountCommand())
        << "a running manager answers the occupant-count command";
    manager->Shutdown();
    EXPECT_EQ(KWGetCommandSetServices().occupants, nullptr) << "and takes it away when it stops";
    cVX9StringSpecificationOccupantFilter spec(Words({"Prop"}));
    std::list<cIVX9Occupant*> found;
    EXPECT_FALSE(spec.GetOccupantsByBBox(found, 0xFFFFFFFF));
    EXPECT_TRUE(found.empty());
    uint32 count = 1;
    EXPECT_FALSE(VX9GetOccupantCountCommand()->CountOccupants(Words({"Prop"}), count));
    EXPECT_EQ(count, 0u);
}
