// The preferences applied to the open city: the simulation's CPU share sets the scheduler's tick.
#include "app/city_life/city_app_fixture.h"
#include "app/vx9_preferences.h"
#include "framework/core/qp_pointers.h"

using namespace citylife;

namespace {

class CityPreferences : public CityAppTest {};

} // namespace

TEST_F(CityPreferences, TheCPUShareSetsTheOpenCitysTickLength) {
    // Without a city the change has nothing to apply to, and nothing fails.
    app->GetPreferences()->simulator.cpuShare = 100.0f;
    app->DoPreferencesChanged(false);

    ASSERT_NE(MakeCity(), nullptr);
    auto* simulator = static_cast<cVX9Simulator*>(app->GetCity()->GetSimulator());
    ASSERT_NE(simulator, nullptr);
    for (const auto& [share, milliseconds] :
         {std::pair{100.0f, 80u}, std::pair{50.0f, 20u}, std::pair{12.625f, 10u}, std::pair{0.0f, 5u}}) {
        app->GetPreferences()->simulator.cpuShare = share;
        app->DoPreferencesChanged(false);
        EXPECT_EQ(simulator->GetTickBudget(), milliseconds) << "share " << share;
    }
}
