// Props of every kind filed in a real city, saved in a saved-city file with their own properties and
// flags and loaded back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/occupant_saved_city.h"
#include "occupants/occupant_world.h"
#include "occupants/props/prop_occupant_classes.h"
#include "occupants/props/vx9_prop_occupant_terrain_decal.h"
#include "props/vx_property_help.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kPropRootType = 0x7E57C1F0;

// What a loaded prop must keep.
struct PropSeen {
    uint32 clsid;
    uint32 flags;
    uint32 propType;
    uint8 state, timerBits, chance, usage;
    int32 orientation;
    uint32 lotTag;
    std::vector<float> box;
    std::set<uint32> groups;
    bool operator==(const PropSeen&) const = default;
};

PropSeen Describe(cIVX9Occupant* occupant) {
    PropSeen seen{};
    cJNAutoRefCount<cIKWSerializable> stored;
    if (occupant->QueryInterface(kIKWSerializableIID, stored.AsPPVoidParam()))
        seen.clsid = stored->GetKWCLSID();
    seen.flags = occupant->GetFlags();
    cJNAutoRefCount<cIVX9PropOccupant> prop;
    if (occupant->QueryInterface(kIVX9PropOccupantIID, prop.AsPPVoidParam())) {
        seen.propType = prop->GetPropType();
        seen.state = prop->GetState();
        seen.timerBits = prop->GetPropTimerBitfield();
        seen.chance = prop->GetRandomChance();
        seen.usage = prop->GetPropUsage();
        seen.orientation = prop->GetOrientation();
    }
    occupant->GetLotTag(seen.lotTag);
    float a[3], b[3];
    occupant->GetBoundingBox(a, b);
    seen.box = {a[0], a[1], a[2], b[0], b[1], b[2]};
    occupant->GetOccupantGroups(seen.groups);
    return seen;
}

class PropCity : public occtest::SavedCityWorld<occtest::OccupantWorld> {
protected:
    PropCity() : SavedCityWorld("City - Props.vx9", kPropRootType) {
        EXPECT_TRUE(VX9RegisterPropOccupantClasses());
    }
    static std::vector<PropSeen> Everything(cIVX9OccupantManager* m) {
        tVX9OccupantList list;
        const int32 lo[2] = {0, 0}, hi[2] = {191, 191};
        m->GetOccupantsByOccupantManagerCells(list, lo, hi, kVX9OccupantTypeProp, 0xFFFFFFFF);
        std::vector<PropSeen> out;
        for (cIVX9Occupant* o : list)
            out.push_back(Describe(o));
        m->ReleaseOccupantList(list);
        std::sort(out.begin(), out.end(),
                  [](const PropSeen& a, const PropSeen& b) { return a.clsid < b.clsid; });
        return out;
    }
};

} // namespace

TEST_F(PropCity, EveryKindIsSavedAndLoadedWithItsFlagsAndProperties) {
    const uint32 kinds[] = {kVX9PropOccupantCLSID, kVX9PropOccupantTerrainDecalCLSID,
                            kVX9PropOccupantVisualEffectCLSID, kVX9PropOccupantAutomataControllerCLSID,
                            kVX9PropOccupantBurntBuildingCLSID};
    std::vector<PropSeen> before;
    {
        cJNAutoRefCount<cVX9City> city = NewCity();
        ASSERT_TRUE(city);
        city->SetSize(1024.0f, 1024.0f);
        ASSERT_TRUE(city->Init());
        ASSERT_NE(QP::spOccupantManager, nullptr);
        float x = 40.0f;
        for (uint32 clsid : kinds) {
            auto prop = Make<cIVX9PropOccupant>(clsid, kIVX9PropOccupantIID);
            ASSERT_TRUE(prop);
            cIVX9Occupant* occupant = prop->AsOccupant();
            const float size[3] = {6, 3, 6};
            prop->SetSize(size);
            const float at[3] = {x, 2, 300};
            occupant->SetPosition(at);
            x += 100.0f;
            prop->SetPropType(0x7000 + clsid % 11);
            prop->SetOrientation(static_cast<int32>(clsid % 4));
            prop->SetRandomChance(35);
            prop->SetPropUsage(2);
            prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerPower, true);
            occupant->SetLotTag(clsid ^ 0xFF);
            occupant->AddOccupantGroup(0x4217);
            cVXPropertyHelp::SetPropertyValue(occupant->AsPropertyHolder(), 0x12345, cJNString("kept"));
            ASSERT_TRUE(prop->PlaceInOccupantManager(true));
            prop->SetState(3);
            occupant->SetFlag(kVX9OccupantFlagRubble | kVX9OccupantFlagConstructionMarker);
            occupant->SetVisibility(false, false);
        }
        before = Everything(QP::spOccupantManager);
        ASSERT_EQ(before.size(), 5u);
        ASSERT_TRUE(Save(city.get()));
        city->Shutdown();
    }
    Deliver();

    cJNAutoRefCount<cVX9City> city = Load();
    ASSERT_TRUE(city);
    ASSERT_TRUE(city->Init());
    EXPECT_EQ(Everything(QP::spOccupantManager), before);
    for (const PropSeen& seen : before) {
        EXPECT_EQ(seen.flags,
                  kVX9OccupantFlagInManager | kVX9OccupantFlagRubble | kVX9OccupantFlagConstructionMarker);
        EXPECT_EQ(seen.groups, std::set<uint32>{0x4217});
        EXPECT_EQ(seen.state, 3);
    }
    // The own property came back too.
    cIVX9Occupant* found = nullptr;
    ASSERT_TRUE(
        QP::spOccupantManager->GetFirstOccupantByPosition(found, 40.0f, 300.0f, kVX9OccupantTypeProp));
    cJNString text;
    EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(found->AsPropertyHolder(), 0x12345, text));
    EXPECT_STREQ(text.ToChar(), "kept");
    EXPECT_TRUE(found->IsInitialized()) << "the manager starts what it loaded";
    found->Release();
    city->Shutdown();
}
