// The prop manager: its registry of prop exemplars (types, families, profiles, names), making props
// from it, the lists of city, lot, street and building props, the "TextDecal" command and the
// stored record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/commands/kw_command_parameter_set.h"
#include "framework/commands/kw_command_server.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/object/game_directors.h"
#include "occupants/city_fakes.h"
#include "occupants/props/prop_occupant_classes.h"
#include "occupants/props/vx9_prop_manager.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/props/vx9_prop_occupant_filter.h"
#include "occupants/props/vx9_prop_occupant_terrain_decal.h"
#include "occupants/signs/vx9_text_decal_occupant_interface.h"
#include "persist/savegame/reference_streams.h"
#include "props/vx_property_help.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_string.h"

namespace {

using occtest::CityWorld;
using occtest::FakeLot;

// A text decal stand-in: a prop that keeps what it is given. Made by class id only while enabled.
class FakeTextDecal final : public cVX9PropOccupant, public cIVX9TextDecalOccupant {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == ::kIVX9TextDecalOccupantIID) {
            *out = static_cast<cIVX9TextDecalOccupant*>(this);
            AddRef();
            return true;
        }
        return cVX9PropOccupant::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cVX9PropOccupant::AddRef(); }
    uint32 Release() override { return cVX9PropOccupant::Release(); }
    cIVX9Occupant* AsOccupant() override { return cVX9PropOccupant::AsOccupant(); }
    void SetText(const cIKWString& t) override { text = t.ToChar(); }
    void GetText(cIKWString& t) const override { t.FromChar(text.c_str()); }
    void SetTextHeight(float h) override { height = h; }
    void SetDynamic(bool) override {}
    void SetTextColor(const cY3DVector3& c) override { color = c; }
    void SetOrientation(TextDecalOrientation) override {}
    void SetAlpha(float a) override { alpha = a; }
    bool SetOrientation(int32 o) override { return cVX9PropOccupant::SetOrientation(o); }

    static inline bool sEnabled = false;
    static inline FakeTextDecal* sLast = nullptr;
    std::string text;
    float height = -1.0f, alpha = -1.0f;
    cY3DVector3 color{-1.0f, -1.0f, -1.0f};
};

class PropManagerTest : public CityWorld {
protected:
    PropManagerTest() {
        cVX9PropManager::StaticShutdown();
        EXPECT_TRUE(VX9RegisterPropOccupantClasses());
        VX9GetCOMDirector()->ReplaceCls(kVX9TextDecalOccupantCLSID, +[]() -> cIKWUnknown* {
            if (!FakeTextDecal::sEnabled)
                return nullptr;
            FakeTextDecal::sLast = new FakeTextDecal;
            return static_cast<cIVX9TextDecalOccupant*>(FakeTextDecal::sLast);
        });
        FakeTextDecal::sEnabled = false;
        FakeTextDecal::sLast = nullptr;
    }
    ~PropManagerTest() override {
        if (props) {
            props->Shutdown();
            props->Release();
        }
        QP::spPropManager = nullptr;
        cVX9PropManager::StaticShutdown();
    }

    // A prop exemplar (exemplar type 30 unless told otherwise) stored in the segment.
    void AddExemplar(uint32 instance, std::vector<uint32> families, std::vector<float> size = {},
                     uint32 exemplarType = kVX9ExemplarTypeProp, const char* name = nullptr,
                     uint32 classId = 0, uint8 wealth = 0) {
        auto e = NewExemplar(propstest::ExemplarKey(instance));
        cIVXPropertyHolder* h = e->AsIVXPropertyHolder();
        cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyExemplarType, exemplarType);
        if (!families.empty())
            cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyPropFamilies, families);
        if (!size.empty())
            cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyPropSize, size);
        if (name)
            cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyExemplarName, cJNString(name));
        if (classId)
            cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyOccupantClassId, classId);
        if (wealth)
            cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyPropWealth, wealth);
        Store(propstest::ExemplarKey(instance), Bytes(*e));
    }

    cVX9PropManager& Start() {
        props = static_cast<cVX9PropManager*>(reinterpret_cast<cIVX9PropManager*>(KWCOM_CreatecVX9PropManager()));
        props->AddRef();
        QP::spPropManager = props;
        EXPECT_TRUE(props->Init());
        return *props;
    }

    static uint8 UsageOf(cIVX9Occupant* occupant) {
        cJNAutoRefCount<cIVX9PropOccupant> prop;
        occupant->QueryInterface(kIVX9PropOccupantIID, prop.AsPPVoidParam());
        return prop ? prop->GetPropUsage() : 0xFF;
    }
    static std::vector<cIVX9Occupant*> Taken(ilist<cIVX9Occupant*>& list) {
        std::vector<cIVX9Occupant*> out(list.begin(), list.end());
        for (cIVX9Occupant* o : list)
            o->Release();
        list.clear();
        return out;
    }

    cVX9PropManager* props = nullptr;
};

TEST_F(PropManagerTest, RegistryKeepsFamiliesProfilesAndNames) {
    AddExemplar(0x5001, {0x1234}, {2.0f, 3.0f, 4.0f}, kVX9ExemplarTypeProp, "bench", 0, 2);
    AddExemplar(0x5002, {0x1234, 0x1234, 0x9999});
    AddExemplar(0x5003, {}, {}, 31); // an exemplar of another type is no prop
    cVX9PropManager& m = Start();

    struct Row {
        uint32 id;
        bool type, family;
        std::vector<uint32> members;
        uint32 count;
    } rows[] = {
        {0x1234, false, true, {0x5001, 0x5002}, 2}, // a family in registration order, no repeats
        {0x9999, false, true, {0x5002}, 1},
        {0x5001, true, true, {0x5001}, 0}, // a plain type is its own family, counted 0
        {0x5003, false, false, {0xAA}, 0}, // unknown: out untouched
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(m.IsPropTypeValid(r.id), r.type);
        EXPECT_EQ(m.IsPropFamilyTypeValid(r.id), r.family);
        std::vector<uint32> out{0xAA};
        EXPECT_EQ(m.CountPropTypesInFamily(out, r.id), r.count);
        EXPECT_EQ(out, r.members);
        EXPECT_TRUE(m.IsPropInFamily(r.id, r.id));
    }
    EXPECT_TRUE(m.IsPropInFamily(0x5002, 0x9999));
    EXPECT_FALSE(m.IsPropInFamily(0x5001, 0x9999));

    const auto& profile = m.GetPropProfile(0x5001);
    EXPECT_EQ(profile.mOccupantClassId, kVX9PropOccupantCLSID);
    EXPECT_EQ(profile.mSize[0], 2.0f);
    EXPECT_EQ(profile.mSize[2], 4.0f);
    EXPECT_EQ(profile.mWealth, 2);
    EXPECT_EQ(m.GetPropName(0x5001), "bench");
    EXPECT_EQ(m.GetPropName(0x5002), "");

    // Asking for what is not there adds nothing.
    EXPECT_EQ(m.GetPropProfile(0x7777).mOccupantClassId, 0u);
    EXPECT_EQ(m.GetPropProfile(0x7777).mSize[1], 0.0f);
    EXPECT_EQ(m.GetPropProfilePtr(0x7777), nullptr);
    m.GetPropName(0x7777);
    std::vector<uint32> all;
    m.GetAllPropTypes(all);
    EXPECT_EQ(all.size(), 2u);

    cKWPersistResourceKey key;
    EXPECT_TRUE(m.GetPropKeyFromType(0x5002, key));
    EXPECT_EQ(key, propstest::ExemplarKey(0x5002));

    // The registry loaded once announces itself with the number of types.
    bool announced = false;
    Deliver();
    for (const occtest::Seen& s : messages.seen)
        announced |= s.type == kVX9MsgPropExemplarDataUpdated && s.visible == 2;
    EXPECT_TRUE(announced);

    // A shut down registry is empty everywhere, and loads afresh.
    cVX9PropManager::StaticShutdown();
    EXPECT_FALSE(m.IsPropTypeValid(0x5001));
    EXPECT_FALSE(m.IsPropFamilyTypeValid(0x1234));
    EXPECT_EQ(m.GetPropProfilePtr(0x5001), nullptr);
    EXPECT_EQ(m.GetPropName(0x5001), "");
    cVX9PropManager::StaticInit(rm);
    EXPECT_TRUE(m.IsPropTypeValid(0x5001));
}

TEST_F(PropManagerTest, CreatePropSetsTypeBoxAndClass) {
    AddExemplar(0x5001, {}, {2.0f, 3.0f, 4.0f});
    AddExemplar(0x5002, {});
    AddExemplar(0x5003, {}, {}, kVX9ExemplarTypeProp, nullptr, kVX9PropOccupantTerrainDecalCLSID);
    cVX9PropManager& m = Start();

    struct Row {
        uint32 type;
        float max[3];
    } rows[] = {{0x5001, {2, 3, 4}}, {0x5002, {1, 1, 1}}};
    for (const Row& r : rows) {
        cIVX9PropOccupant* prop = nullptr;
        ASSERT_TRUE(m.CreateProp(r.type, prop));
        EXPECT_EQ(prop->GetPropType(), r.type);
        float min[3], max[3];
        prop->AsOccupant()->GetBoundingBox(min, max);
        EXPECT_EQ(min[0], 0.0f);
        EXPECT_EQ(max[0], r.max[0]);
        EXPECT_EQ(max[1], r.max[1]);
        EXPECT_EQ(max[2], r.max[2]);
        EXPECT_EQ(prop->Release(), 0u); // the caller held the only reference
    }

    cIVX9PropOccupant* decal = nullptr;
    ASSERT_TRUE(m.CreateProp(0x5003, decal));
    cJNAutoRefCount<cIVX9PropOccupantTerrainDecal> face;
    EXPECT_TRUE(decal->QueryInterface(kIVX9PropOccupantTerrainDecalIID, face.AsPPVoidParam()));
    face = nullptr;
    decal->Release();

    cIVX9PropOccupant* untouched = reinterpret_cast<cIVX9PropOccupant*>(0x1);
    EXPECT_FALSE(m.CreateProp(0x6000, untouched));
    EXPECT_EQ(untouched, reinterpret_cast<cIVX9PropOccupant*>(0x1));
    cIVX9PropOccupant* generic = nullptr;
    EXPECT_FALSE(m.CreateGenericProp(propstest::ExemplarKey(0x6000), generic));
    ASSERT_TRUE(m.CreateGenericProp(propstest::ExemplarKey(0x5001), generic));
    EXPECT_EQ(generic->GetPropType(), 0u);
    generic->Release();
}

TEST_F(PropManagerTest, StreetPropsBelongToTheCellOfTheirPosition) {
    AddExemplar(0x5001, {}, {10.0f, 1.0f, 2.0f});
    cVX9PropManager& m = Start();
    // Position in cell (4, 4); its box reaches back into cell (3, 4).
    const float at[3] = {4 * 16.0f + 1.0f, 0.0f, 4 * 16.0f + 8.0f};
    cIVX9Occupant* street = m.AddStreetProp(0x5001, at, 0);
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(UsageOf(street), kVX9PropUsageStreet);

    struct Row {
        int32 x, z;
        size_t found;
    } rows[] = {{4, 4, 1}, {3, 4, 0}, {5, 4, 0}};
    for (const Row& r : rows) {
        ilist<cIVX9Occupant*> list;
        EXPECT_TRUE(m.GetStreetProps(list, r.x, r.z)) << r.x;
        EXPECT_EQ(Taken(list).size(), r.found) << r.x;
    }
    ilist<cIVX9Occupant*> list;
    EXPECT_TRUE(m.GetStreetProps(list, VX9Rect<int32>(3, 4, 3, 4)));
    EXPECT_EQ(Taken(list), std::vector<cIVX9Occupant*>{street});
    // City props are another usage.
    EXPECT_TRUE(m.GetCityProps(list, VX9Rect<int32>(0, 0, 63, 63)));
    EXPECT_TRUE(list.empty());

    EXPECT_TRUE(m.RemoveStreetPropsFromTile(4, 4));
    EXPECT_TRUE(m.GetStreetProps(list, VX9Rect<int32>(0, 0, 63, 63)));
    EXPECT_TRUE(list.empty());
}

TEST_F(PropManagerTest, LotPropsAreThoseStandingOnTheLotAndTheCallersEntriesStay) {
    AddExemplar(0x5001, {}, {4.0f, 1.0f, 4.0f});
    cVX9PropManager& m = Start();
    FakeLot& lot = AddLot(2, 2, 3, 3, 0.0f, false); // world 32 .. 64 on both axes
    const float inside[3] = {40.0f, 0.0f, 40.0f};
    const float farEdge[3] = {64.0f, 0.0f, 64.0f};
    const float outside[3] = {66.0f, 0.0f, 40.0f}; // its box reaches into the lot
    cIVX9Occupant* a = m.AddLotProp(0x5001, inside, 0);
    cIVX9Occupant* b = m.AddLotProp(0x5001, farEdge, 0);
    ASSERT_NE(m.AddLotProp(0x5001, outside, 0), nullptr);
    ASSERT_TRUE(a && b);

    // An entry the caller had before stays, with its reference.
    const float elsewhere[3] = {500.0f, 0.0f, 500.0f};
    ASSERT_TRUE(m.AddCityProp(0x5001, elsewhere, 0));
    ilist<cIVX9Occupant*> list;
    ASSERT_TRUE(m.GetCityProps(list, VX9Rect<int32>(0, 0, 63, 63)));
    ASSERT_EQ(list.size(), 1u);
    cIVX9Occupant* callers = list.front();
    EXPECT_TRUE(m.GetLotProps(list, &lot));
    std::vector<cIVX9Occupant*> got = Taken(list);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], callers);
    EXPECT_EQ(std::count(got.begin(), got.end(), a) + std::count(got.begin(), got.end(), b), 2);

    // An occupant already filed keeps its usage when filed again as a city prop.
    EXPECT_TRUE(m.AddCityProp(a));
    EXPECT_EQ(UsageOf(a), kVX9PropUsageLot);

    EXPECT_FALSE(m.GetLotProps(list, 40, 40)); // no lot there
    EXPECT_FALSE(m.GetLotProps(list, nullptr));
    EXPECT_TRUE(m.RemoveLotProps(2, 2));
    EXPECT_TRUE(m.GetLotProps(list, &lot));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(m.RemoveCityProps(VX9Rect<int32>(10, 10, 10, 10))); // nothing there
    EXPECT_TRUE(m.GetCityProps(list, VX9Rect<float>(0.0f, 0.0f, 1024.0f, 1024.0f)));
    EXPECT_EQ(Taken(list).size(), 1u);
}

TEST_F(PropManagerTest, BuildingPropsAreKeptInTheBuildingsList) {
    AddExemplar(0x5001, {});
    cVX9PropManager& m = Start();
    cJNAutoRefCount<cVX9PropOccupant> building(new cVX9PropOccupant);
    cIVX9PropOccupant* made = nullptr;
    ASSERT_TRUE(m.CreateProp(0x5001, made));
    cIVX9Occupant* prop = made->AsOccupant();

    ilist<cIVX9Occupant*> list;
    EXPECT_FALSE(m.GetBuildingProps(list, building.get()));
    EXPECT_TRUE(m.AddBuildingProp(building.get(), prop));
    EXPECT_TRUE(m.AddBuildingProp(building.get(), prop));
    EXPECT_EQ(UsageOf(prop), kVX9PropUsageBuilding);
    EXPECT_TRUE(m.GetBuildingProps(list, building.get()));
    EXPECT_EQ(Taken(list), std::vector<cIVX9Occupant*>{prop});

    // The filter of usage 3 with an owner only passes the owner's props.
    cVX9PropOccupantFilter owned(kVX9PropUsageBuilding, building.get());
    EXPECT_TRUE(owned.IsOccupantIncluded(prop));
    cVX9PropOccupantFilter otherOwner(kVX9PropUsageBuilding, prop);
    EXPECT_FALSE(otherOwner.IsOccupantIncluded(prop));

    EXPECT_TRUE(m.RemoveBuildingProp(building.get(), prop));
    EXPECT_FALSE(building->AsPropertyHolder()->HasProperty(kVX9PropertyBuildingProps));
    EXPECT_FALSE(prop->IsFlagSet(kVX9OccupantFlagInManager));
    EXPECT_FALSE(m.RemoveBuildingProp(building.get(), prop));
    EXPECT_FALSE(m.RemoveBuildingProps(building.get()));
    made->Release();
}

TEST_F(PropManagerTest, WithoutAnOccupantManagerEveryListFails) {
    AddExemplar(0x5001, {});
    cVX9PropManager* m = static_cast<cVX9PropManager*>(reinterpret_cast<cIVX9PropManager*>(KWCOM_CreatecVX9PropManager()));
    m->AddRef();
    const float at[3] = {1, 0, 1};
    ilist<cIVX9Occupant*> list;
    EXPECT_FALSE(m->AddCityProp(0x5001, at, 0));
    EXPECT_EQ(m->AddLotProp(0x5001, at, 0), nullptr);
    EXPECT_FALSE(m->GetCityProps(list, VX9Rect<int32>(0, 0, 3, 3)));
    EXPECT_FALSE(m->GetStreetProps(list, 0, 0));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(m->RemoveCityProps(VX9Rect<int32>(0, 0, 3, 3)));
    m->Release();
}

// Parameters in the command's order, as the command server hands them over.
cJNAutoRefCount<cKWCommandParameterSet> Parameters(const char* text, std::vector<float> numbers) {
    cJNAutoRefCount<cKWCommandParameterSet> set(new cKWCommandParameterSet);
    cJNVariant t;
    t.SetValString(cJNString(text));
    set->AppendParameter(t);
    for (float n : numbers) {
        cJNVariant v;
        v.SetValFloat32(n);
        set->AppendParameter(v);
    }
    return set;
}

TEST_F(PropManagerTest, TextDecalCommandReadsItsParameters) {
    cVX9PropManager& m = Start();
    terrain.flat = 7.5f;
    // While no text decal class answers, the command lays nothing.
    EXPECT_FALSE(m.DoTextDecalCommand(Parameters("Main St", {10, 20}).get()));
    FakeTextDecal::sEnabled = true;
    EXPECT_FALSE(m.DoTextDecalCommand(Parameters("Main St", {10}).get()));
    EXPECT_EQ(FakeTextDecal::sLast, nullptr);

    struct Row {
        std::vector<float> numbers;
        float height, red, alpha;
    } rows[] = {
        {{10, 20}, 1.0f, 1.0f, 1.0f},
        {{10, 20, 3, 0.2f}, 3.0f, 1.0f, 1.0f}, // five parameters: the colour is not read
        {{10, 20, 3, 0.2f, 0.3f, 0.4f, 0.5f}, 3.0f, 0.2f, 0.5f},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(m.DoTextDecalCommand(Parameters("Main St", r.numbers).get()));
        FakeTextDecal* decal = FakeTextDecal::sLast;
        ASSERT_NE(decal, nullptr);
        EXPECT_EQ(decal->text, "Main St");
        EXPECT_EQ(decal->height, r.height);
        EXPECT_EQ(decal->color.x, r.red);
        EXPECT_EQ(decal->alpha, r.alpha);
        float p[3];
        decal->GetPosition(p);
        EXPECT_EQ(p[0], 10.0f);
        EXPECT_EQ(p[1], 7.5f);
        EXPECT_EQ(p[2], 20.0f);
        EXPECT_EQ(UsageOf(decal), kVX9PropUsageCity);
    }
    // An overlong text is cut to the cap.
    const std::string longText(cVX9PropManager::kMaxTextDecalLength + 50, 'a');
    ASSERT_TRUE(m.DoTextDecalCommand(Parameters(longText.c_str(), {10, 20}).get()));
    EXPECT_EQ(FakeTextDecal::sLast->text.size(), cVX9PropManager::kMaxTextDecalLength);
    FakeTextDecal::sEnabled = false;
}

TEST_F(PropManagerTest, TheTextDecalCommandTellsItsCallerWhetherADecalWasLaid) {
    cVX9PropManager& m = Start();
    FakeTextDecal::sEnabled = true;
    const auto statusOf = [&m](cKWCommandParameterSet* input) {
        cJNAutoRefCount<cKWCommandParameterSet> output(new cKWCommandParameterSet);
        cJNMessage2Standard message;
        message.SetType(kVX9CommandTextDecal);
        message.SetVoid1(input);
        message.SetVoid2(output.get());
        m.DoMessage(&message);
        cIKWVariant* status = output->GetParameter(kKWCommandStatusParameterID);
        return status ? status->GetValSint32() : -1;
    };
    EXPECT_EQ(statusOf(Parameters("Main St", {10, 20}).get()), kKWCommandStatusDone);
    EXPECT_EQ(statusOf(Parameters("Main St", {10}).get()), kKWCommandStatusFailed) << "no place given";
    EXPECT_EQ(statusOf(Parameters("Main St", {std::nanf(""), 20}).get()), kKWCommandStatusFailed);
    FakeTextDecal::sEnabled = false;
    EXPECT_EQ(statusOf(Parameters("Main St", {10, 20}).get()), kKWCommandStatusFailed) << "no decal made";
}

TEST_F(PropManagerTest, StoredRecordKeepsTheManagersAndRefusesOtherVersions) {
    QP::spLotManager = nullptr; // written as a null reference
    cVX9PropManager& m = Start();
    const std::vector<const void*> addresses = {
        static_cast<const cIKWUnknown*>(static_cast<cIVX9OccupantManager*>(manager))};
    cMemReferenceOStream out(addresses);
    ASSERT_TRUE(m.Write(out));
    ASSERT_GT(out.GetSize(), 2u);
    EXPECT_EQ(out.GetData()[0], 1); // u16 version 1, little-endian
    EXPECT_EQ(out.GetData()[1], 0);

    std::vector<cIKWSerializable*> objects = {static_cast<cIKWSerializable*>(manager)};
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    cJNAutoRefCount<cVX9PropManager> read(
        static_cast<cVX9PropManager*>(reinterpret_cast<cIVX9PropManager*>(KWCOM_CreatecVX9PropManager())));
    cMemReferenceIStream in(bytes.data(), static_cast<uint32>(bytes.size()), objects);
    EXPECT_TRUE(read->Read(in));

    for (uint16 version : {uint16(0), uint16(2)}) {
        std::vector<uint8> other = bytes;
        other[0] = static_cast<uint8>(version);
        cMemReferenceIStream bad(other.data(), static_cast<uint32>(other.size()), objects);
        EXPECT_FALSE(read->Read(bad)) << version;
    }
    std::vector<uint8> cut(bytes.begin(), bytes.begin() + 5);
    cMemReferenceIStream truncated(cut.data(), static_cast<uint32>(cut.size()), objects);
    EXPECT_FALSE(read->Read(truncated));
}

TEST_F(PropManagerTest, MadeByClassIdOnceRegistered) {
    ASSERT_TRUE(VX9RegisterPropManagerClass());
    cJNAutoRefCount<cIVX9PropManager> made;
    ASSERT_TRUE(KWCOM()->GetClassObject(kVX9PropManagerCLSID, kIVX9PropManagerIID, made.AsPPVoidParam()));
    cJNAutoRefCount<cIVX9CityComponent> component;
    EXPECT_TRUE(made->QueryInterface(kIVX9CityComponentIID, component.AsPPVoidParam()));
    EXPECT_EQ(static_cast<cVX9PropManager*>(made.get())->GetKWCLSID(), kVX9PropManagerCLSID);
}

} // namespace
