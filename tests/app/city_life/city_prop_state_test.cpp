// A prop whose state changes in a running city (a street lamp at nightfall, a prop whose hours or
// days come round) has its models made again for the new state, and the city runs on.
#include "app/city_life/city_app_fixture.h"
#include "framework/core/qp_pointers.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "props/vx_property_help.h"

using namespace citylife;

namespace {

class CityPropState : public CityAppTest {
protected:
    // Models are made on the frame that shows them.
    const char* CommandLine() const override { return "-AllowMultipleInstances -backgroundLoader:off"; }
};

TEST_F(CityPropState, APropThatChangesStateIsMadeAgainAndTheCityRunsOn) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    auto* lamp = new cVX9PropOccupant;
    lamp->AddRef();
    lamp->SetPropType(0x5100);
    const float lo[3] = {100, 0, 100}, hi[3] = {132, 16, 132};
    lamp->SetBoundingBox(lo, hi);
    ASSERT_TRUE(lamp->Init());
    ASSERT_TRUE(QP::spOccupantManager->InsertOccupant(lamp, 0));
    Run(2);
    ASSERT_TRUE(lamp->IsFlagSet(kVX9OccupantFlagModelsInRenderer));

    // Off and on again, as the timers switch it; each change reaches the model maker on the next
    // frame.
    for (const uint32 state : {1u, 0u}) {
        lamp->SetState(state);
        Run(2);
        EXPECT_TRUE(lamp->IsFlagSet(kVX9OccupantFlagModelsInRenderer)) << state;
        EXPECT_EQ(lamp->GetState(), state);
    }
    const uint32 date = city->GetSimulator()->GetSimDateNumber();
    RunDays(3);
    EXPECT_GE(city->GetSimulator()->GetSimDateNumber(), date + 3);
    lamp->Release();
}

} // namespace
