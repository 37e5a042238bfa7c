// Street lamps under the game's own light (the lighting exemplar and colour maps of the built data
// folder), with the view following the clock: the prop timers hold night from dusk to dawn as the
// light does, and a city loaded at night comes back at night, with no switch under way.
#include <filesystem>
#include <string>

#include "app/city_life/city_app_fixture.h"
#include "app_interface/vx9_preferences.h"
#include "framework/core/qp_pointers.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "props/vx_property_help.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/lighting/vx9_lighting_tuning.h"

using namespace citylife;

namespace {

class CityStreetLamps : public CityAppTest {
protected:
    void SetUp() override {
        for (const char* file : {"Rendering.dat", "Lighting.dat"})
            folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/" + file, folder.DataDirectory() + file);
        CityAppTest::SetUp();
    }
    void TearDown() override {
        CityAppTest::TearDown();
        // The tuning is the process's: the next test starts from the built-in values.
        VX9ResetLightingTuning();
    }
    const char* CommandLine() const override { return "-AllowMultipleInstances -backgroundLoader:off"; }

    static const cVX9PropTimers& Timers() {
        return static_cast<cVX9PropDeveloper*>(QP::spPropDeveloper)->Timers();
    }
    static void PlaceLamp(float x, float z) {
        auto* lamp = new cVX9PropOccupant;
        lamp->AddRef();
        lamp->SetPropType(0x5100);
        const float lo[3] = {x, 0, z}, hi[3] = {x + 32, 16, z + 32};
        lamp->SetBoundingBox(lo, hi);
        EXPECT_TRUE(lamp->Init());
        cVXPropertyHelp::SetPropertyValue(lamp->AsPropertyHolder(), kVX9PropertyNightChange, uint8(1));
        EXPECT_TRUE(QP::spOccupantManager->InsertOccupant(lamp, 0));
        lamp->Release();
    }
    // Sets the hour and runs until the light has been set for it. (A switch of the lamps it began
    // goes on by the animation ticks, which go by real time.)
    void RunAt(uint32 hour) {
        app->GetCity()->Get24HourClock()->SetHour(hour);
        Run(8);
    }
};

TEST_F(CityStreetLamps, TheLampsFollowTheLightAcrossNightfallAndDawnAndALoadAtNight) {
    app->GetPreferences()->view.dayNightMode = cIVX924HourClock::kFollowClock;
    app->GetNewCitySpecification()->citySize = 1024.0f;
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    ASSERT_NE(QP::spLightingManager, nullptr) << "the city view did not start";
    city->Get24HourClock()->SetTimeMagnification(1000.0f);
    for (int i = 0; i < 6; ++i)
        PlaceLamp(float(60 + 140 * i), float(80 + 120 * i));
    RunAt(12);

    // A day from noon, in the clock's own steps, across nightfall and dawn.
    cIVX924HourClock* clock = city->Get24HourClock();
    bool sawNight = false, sawDayAfter = false;
    for (int i = 0; i < 400 && !(sawNight && sawDayAfter); ++i) {
        Run(4);
        const uint32 hour = clock->GetVisualHour();
        SCOPED_TRACE(testing::Message() << "at " << hour << ":" << clock->GetVisualMinute());
        if (hour == 23 || hour < 3) {
            sawNight = true;
            EXPECT_TRUE(QP::spLightingManager->IsNight());
            EXPECT_TRUE(Timers().IsNight()) << "the lamps are set for day in the night";
        } else if (hour >= 8 && hour <= 16) {
            sawDayAfter = sawNight;
            EXPECT_FALSE(QP::spLightingManager->IsNight());
            EXPECT_FALSE(Timers().IsNight()) << "the lamps are set for night by day";
        }
    }
    EXPECT_TRUE(sawNight && sawDayAfter);

    // Saved at 23:00, gone on to noon, and loaded: night again, as the light says, with the lamps
    // switched at once and no switch begun after.
    RunAt(23);
    ASSERT_TRUE(Timers().IsNight());
    const std::string night = regionsFolder + "night.vx9";
    ASSERT_TRUE(app->SaveCity(false));
    std::filesystem::copy_file(SavePathOfCity(), night, std::filesystem::copy_options::overwrite_existing);
    RunAt(12);
    ASSERT_FALSE(Timers().IsNight());
    ASSERT_TRUE(app->LoadCity(cJNString(night.c_str()), nullptr));
    ASSERT_NE(QP::spLightingManager, nullptr);
    EXPECT_EQ(app->GetCity()->Get24HourClock()->GetVisualHour(), 23u);
    EXPECT_TRUE(QP::spLightingManager->IsNight());
    EXPECT_TRUE(Timers().IsNight());
    EXPECT_EQ(Timers().PendingSwitch(), 0u);
    Run(8);
    EXPECT_TRUE(Timers().IsNight());
    EXPECT_EQ(Timers().PendingSwitch(), 0u) << "a switch to day and back began after the load";
}

} // namespace
