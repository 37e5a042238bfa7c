// Cities opened and closed over and over in one run: every city, its scheduler, its clock and its
// components go with the city that closed them, whether founded or loaded, and nothing the game
// keeps (services, message listeners, cheat codes, resource segments) still holds any of them.
#include <algorithm>
#include <string>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/core/qp_pointers.h"
#include "persist/interfaces/kw_persist_resource_manager.h"

using namespace citylife;

namespace {

class CityReopen : public CityAppTest {
protected:
    static cIKWUnknown* Identity(cIKWUnknown* object) {
        void* self = nullptr;
        if (!object->QueryInterface(kIKWUnknownIID, &self) || !self)
            return object;
        static_cast<cIKWUnknown*>(self)->Release();
        return static_cast<cIKWUnknown*>(self);
    }
    // The city and every object it made, each with a reference of the test's own.
    std::vector<cIKWUnknown*> HoldCityObjects() {
        std::vector<cIKWUnknown*> held;
        cVX9City* city = AsCity(app->GetCity());
        if (city == nullptr)
            return held;
        held.push_back(app->GetCity());
        held.push_back(city->GetSimulator());
        held.push_back(city->Get24HourClock());
        // One component may stand in two slots under two of its faces (the zone developer is the
        // lot manager too): each object is held once, through its identity face.
        std::vector<cIKWUnknown*> identities;
        for (cIKWUnknown* object : held)
            identities.push_back(Identity(object));
        for (uint32 i = 0; i < kVX9CityComponentCount; ++i)
            if (cIKWUnknown* component = city->GetComponent(i);
                component != nullptr && std::find(identities.begin(), identities.end(), Identity(component)) ==
                                            identities.end()) {
                held.push_back(component);
                identities.push_back(Identity(component));
            }
        for (cIKWUnknown* object : held)
            object->AddRef();
        return held;
    }

    uint32 CheatCodeCount() {
        uint32 count = 0;
        return QP::spCCM ? QP::spCCM->GetListOfAllCheatStrings(nullptr, count) : 0;
    }
    uint32 SegmentCount() { return QP::spRM ? QP::spRM->GetSegmentCount() : 0; }
};

TEST_F(CityReopen, ClosedCitiesLeaveNothingBehindOverManyFoundingsAndLoads) {
    const uint32 cheats = CheatCodeCount();
    const uint32 segments = SegmentCount();
    std::string saved;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const bool loaded = round % 2 == 1;
        if (loaded) {
            ASSERT_TRUE(app->LoadCity(cJNString(saved.c_str()), nullptr));
            ASSERT_NE(app->GetCity(), nullptr);
            Run(1);
        } else {
            ASSERT_NE(MakeCity(), nullptr);
        }
        RunDays(3);
        const uint32 date = app->GetCity()->GetSimulator()->GetSimDateNumber();
        ASSERT_TRUE(app->SaveCity(false));
        saved = SavePathOfCity(); // a founded city beside the file of another of its name gets a numbered one
        EXPECT_GT(CheatCodeCount(), cheats) << "an open city's cheat codes are registered";

        std::vector<cIKWUnknown*> held = HoldCityObjects();
        ASSERT_GE(held.size(), 3u);
        ASSERT_TRUE(app->CloseCity());
        Run(2);
        EXPECT_EQ(app->GetCity(), nullptr);
        EXPECT_EQ(CheatCodeCount(), cheats);
        EXPECT_EQ(SegmentCount(), segments);
        cIKWUnknown* service = nullptr;
        EXPECT_FALSE(fw->GetSystemService(kVX9SimulatorServiceID, kIVX9SimulatorIID, reinterpret_cast<void**>(&service)));
        EXPECT_FALSE(
            fw->GetSystemService(kVX924HourClockServiceID, kIVX924HourClockIID, reinterpret_cast<void**>(&service)));
        // Nothing but the test holds what the closed city made.
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(held[i]->Release(), 0u) << "object " << i << " of the closed city is still held";

        // The file of this round loads back at its date in the next.
        if (!loaded) {
            ASSERT_TRUE(app->LoadCity(cJNString(saved.c_str()), nullptr));
            ASSERT_NE(app->GetCity(), nullptr);
            EXPECT_EQ(app->GetCity()->GetSimulator()->GetSimDateNumber(), date);
            ASSERT_TRUE(app->CloseCity());
        }
    }
}

} // namespace
