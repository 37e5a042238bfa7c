// The prop developer as a city component: the city creates it by class id, starts it, saves it in a
// real saved-city file with the props it keeps and loads it back; the occupant manager's props are
// the same objects in both.
#include <gtest/gtest.h>

#include "city/simulator/vx9_simulator_interface.h"
#include "occupants/developer/prop_developer_classes.h"
#include "occupants/occupant_saved_city.h"
#include "occupants/props/prop_occupant_classes.h"
#include "occupants/timers/timers_world.h"

using namespace devtest;

namespace {

constexpr uint32 kRootType = 0x7E57C180;

class PropDeveloperCity : public occtest::SavedCityWorld<MessageWorld> {
protected:
    PropDeveloperCity() : SavedCityWorld("City - Lamps.vx9", kRootType) {
        EXPECT_TRUE(VX9RegisterPropOccupantClasses());
        EXPECT_TRUE(VX9RegisterPropDeveloperClasses());
    }

    static cVX9PropDeveloper* Developer(cVX9City* city) {
        return static_cast<cVX9PropDeveloper*>(city->GetPropDeveloper());
    }
    cJNAutoRefCount<cVX9PropOccupant> Lamp(float x, float z) {
        cJNAutoRefCount<cVX9PropOccupant> lamp(new cVX9PropOccupant);
        lamp->SetPropType(0x5200);
        const float lo[3] = {x - 1, 0, z - 1}, hi[3] = {x + 1, 3, z + 1};
        lamp->SetBoundingBox(lo, hi);
        NightChange()(lamp->AsPropertyHolder());
        return lamp;
    }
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
