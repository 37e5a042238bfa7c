// The prop developer as a city component: the city creates it by class id, starts it, saves it in a
// real saved-city file with the props it keeps and loads it back; the occupant manager's props are
// the same objects in both.
#include <gtest/gtest.h>

#include "city/city/vx9_city.h"
#include "city/city_clock_classes.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com.h"
#include "framework/object/kw_com_director.h"
#include "occupants/developer/prop_developer_classes.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "occupants/props/prop_occupant_classes.h"
#include "occupants/timers/timers_world.h"
#include "persist/kw_persist_db_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"

using namespace devtest;

namespace {

constexpr uint32 kRootType = 0x7E57C180;

class PropDeveloperCity : public MessageWorld {
protected:
    PropDeveloperCity() {
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        EXPECT_TRUE(VX9RegisterCityClockClasses());
        EXPECT_TRUE(VX9RegisterOccupantClasses());
        EXPECT_TRUE(VX9RegisterPropOccupantClasses());
        EXPECT_TRUE(VX9RegisterPropDeveloperClasses());
    }

    cJNAutoRefCount<cVX9City> NewCity() {
        void* out = nullptr;
        EXPECT_TRUE(KWCOM()->GetClassObject(kVX9CityCLSID, kIVX9CityIID, &out));
        cJNAutoRefCount<cVX9City> city(static_cast<cVX9City*>(static_cast<cIVX9City*>(out)));
        if (out)
            static_cast<cIVX9City*>(out)->Release();
        return city;
    }
    static cVX9PropDeveloper* Developer(cVX9City* city) {
        return static_cast<cVX9PropDeveloper*>(city->GetPropDeveloper());
    }
    cJNString Path() const { return cJNString((folder.Path() + "City - Lamps.vx9").c_str()); }
    bool Save(cVX9City* city) {
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path(), temporary);
        if (!segment)
            return false;
        bool written = false;
        {
            cVX9AutoSaveStream root(segment, kRootType, 0, 0, 1);
            written = root.IsOpen() &&
                      VX9WriteKWSerializable(*root.GetStream(), static_cast<cIKWSerializable*>(city));
        }
        return VX9CommitSaveGame(segment, temporary, Path()) && written;
    }
    cJNAutoRefCount<cVX9City> Load() {
        cJNAutoRefCount<cVX9City> city;
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(Path(), false, true);
        if (!segment)
            return city;
        {
            cJNAutoRefCount<cIVX9DBSegment> citySegment;
            EXPECT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, citySegment.AsPPVoidParam()));
            const bool objects = citySegment->LoadClassObjects();
            cVX9AutoLoadStream root(segment, kRootType, 0, 0);
            cJNAutoRefCount<cIVX9City> loaded;
            if (objects && root.IsOpen() &&
                VX9ReadKWSerializable(*root.GetStream(), kIVX9CityIID, loaded.AsPPVoidParam(), false))
                city = static_cast<cVX9City*>(loaded.get());
        }
        VX9CloseSaveGame(segment);
        return city;
    }
    cJNAutoRefCount<cVX9PropOccupant> Lamp(float x, float z) {
        cJNAutoRefCount<cVX9PropOccupant> lamp(new cVX9PropOccupant);
        lamp->SetPropType(0x5200);
        const float lo[3] = {x - 1, 0, z - 1}, hi[3] = {x + 1, 3, z + 1};
        lamp->SetBoundingBox(lo, hi);
        NightChange()(lamp->AsPropertyHolder());
        return lamp;
    }

    PersistTestFolder folder;
};

} // namespace

TEST_F(PropDeveloperCity, TheCityStartsSavesAndLoadsItsPropDeveloper) {
    {
        cJNAutoRefCount<cVX9City> city = NewCity();
        ASSERT_TRUE(city);
        city->SetSize(1024.0f, 1024.0f);
        ASSERT_TRUE(city->Init());
        // Held here: a city lets go of its components when it shuts down.
        cJNAutoRefCount<cVX9PropDeveloper> developer(Developer(city.get()));
        ASSERT_NE(developer, nullptr) << "made by class id";
        EXPECT_EQ(static_cast<cIVX9PropDeveloper*>(developer.get()), QP::spPropDeveloper);
        EXPECT_TRUE(developer->IsInitialised());
        EXPECT_EQ(developer->Requesters().size(), 1u);
        EXPECT_EQ(developer->TractScan().x2, 7); // 64 cells: 8 tracts a side
        ASSERT_NE(QP::spOccupantManager, nullptr);

        // Lamps filed in the city's occupant manager reach the developer by message.
        auto a = Lamp(100, 100), b = Lamp(300, 100);
        ASSERT_TRUE(a->PlaceInOccupantManager(true));
        ASSERT_TRUE(b->PlaceInOccupantManager(true));
        Deliver();
        EXPECT_EQ(developer->Timers().NightChangeProps().size(), 2u);
        developer->ShowSignsAndLabels(false);
        for (int i = 0; i < 5; ++i)
            developer->DoMessage(MakeMessage(kVX9MsgSimulatorIdle));
        EXPECT_EQ(developer->TractScan().x, 3);

        ASSERT_TRUE(Save(city.get()));
        city->Shutdown();
        EXPECT_FALSE(developer->IsInitialised());
        EXPECT_TRUE(developer->Timers().NightChangeProps().empty());
    }
    Deliver();

    cJNAutoRefCount<cVX9City> city = Load();
    ASSERT_TRUE(city);
    ASSERT_TRUE(city->Init());
    Deliver(); // whatever the loaded manager announces reaches the developer too
    cVX9PropDeveloper* developer = Developer(city.get());
    ASSERT_NE(developer, nullptr);
    EXPECT_TRUE(developer->IsInitialised());
    EXPECT_EQ(developer->TractScan().x, 3);
    EXPECT_FALSE(developer->AreSignsAndLabelsVisible());
    ASSERT_EQ(developer->Requesters().size(), 1u) << "the stored wealth requester, not a second one";
    // Each lamp once, though it came back both in the developer's record and from the manager.
    ASSERT_EQ(developer->Timers().NightChangeProps().size(), 2u);
    EXPECT_NE(developer->Timers().NightChangeProps()[0], developer->Timers().NightChangeProps()[1]);
    for (cIVX9PropOccupant* lamp : developer->Timers().NightChangeProps())
        EXPECT_TRUE(lamp->AsOccupant()->IsFlagSet(kVX9OccupantFlagInManager)) << "the manager's own objects";

    developer->Timers().SwitchNightChangeProps(true);
    for (cIVX9PropOccupant* lamp : developer->Timers().NightChangeProps())
        EXPECT_EQ(lamp->GetState(), kVX9PropStateOn) << "no power simulator: the lamps stay dark";
    // Taking a lamp out of the city takes it out of the developer's vector.
    cIVX9PropOccupant* first = developer->Timers().NightChangeProps()[0];
    first->PlaceInOccupantManager(false);
    Deliver();
    EXPECT_EQ(developer->Timers().NightChangeProps().size(), 1u);
    city->Shutdown();
}
