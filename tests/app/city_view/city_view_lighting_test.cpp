// The city's light in the running game, with the lighting exemplar and colour maps of the built data
// folder: dark blue nights, warm dawns, white noons and orange dusks, shaded sides a neutral grey
// and model shadows a dark neutral; and the clock's visual time mode taken from the preferences.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_message_pumps.h"
#include "app_interface/vx9_preferences.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "framework/core/qp_pointers.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/lighting/vx9_lighting_tuning.h"

namespace cityviewlighting {

class CityViewLighting : public citylife::CityAppTest {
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

    cIVX9City* MakeStandardCity() {
        app->GetNewCitySpecification()->citySize = 4096.0f;
        return MakeCity();
    }
};

float Spread(const cY3DVector3& c) {
    return std::max({c.x, c.y, c.z}) - std::min({c.x, c.y, c.z});
}

TEST_F(CityViewLighting, TheStarterLightFollowsTheDayFromBlueNightToOrangeDusk) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    auto* lighting = dynamic_cast<cVX9LightingManager*>(QP::spLightingManager);
    ASSERT_NE(lighting, nullptr) << "the city view did not start";
    const struct {
        float hour;
        bool night;
        bool (*looks)(const cY3DVector3&);
        const char* what;
    } hours[] = {
        {0.0f, true,
         [](const cY3DVector3& c) { return c.z > c.x + 0.15f && c.z < 0.7f && c.x > 0.2f && c.y > 0.2f; },
         "a dark moonlit blue, not black"},
        {6.0f, false, [](const cY3DVector3& c) { return c.x > c.z + 0.15f && c.x > 0.6f; }, "warm"},
        {12.0f, false,
         [](const cY3DVector3& c) {
             return std::min({c.x, c.y, c.z}) > 0.9f && Spread(c) < 0.08f;
         },
         "white"},
        {18.0f, false,
         [](const cY3DVector3& c) { return c.x > c.y + 0.15f && c.y > c.z + 0.1f && c.x > 0.8f; }, "orange"},
    };
    for (const auto& h : hours) {
        SCOPED_TRACE(h.hour);
        lighting->SetTimeOfDay(h.hour);
        cY3DVector3 light;
        lighting->GetGlobalLight(&light);
        EXPECT_TRUE(h.looks(light)) << h.what << ": (" << light.x << ", " << light.y << ", " << light.z
                                    << ")";
        EXPECT_EQ(lighting->IsNight(), h.night);
    }

    // Shading by direction: level ground takes nearly the full light; sides facing any way round
    // stay a readable neutral grey, never the navy of the sky light alone.
    lighting->SetTimeOfDay(12.0f);
    const cY3DVector3 up = lighting->GetColor(cY3DVector3(0, 1, 0));
    EXPECT_GT(std::min({up.x, up.y, up.z}), 0.75f);
    for (const cY3DVector3& side :
         {cY3DVector3(1, 0, 0), cY3DVector3(-1, 0, 0), cY3DVector3(0, 0, 1), cY3DVector3(0, 0, -1)}) {
        for (const cY3DVector3& c : {lighting->GetColor(side), lighting->GetModelColor(side)}) {
            EXPECT_LT(Spread(c), 0.06f) << side.x << " " << side.z;
            EXPECT_GT(std::min({c.x, c.y, c.z}), 0.35f) << side.x << " " << side.z;
        }
    }
    float strength = 0, threshold = 0;
    cY3DVector3 shadow(1, 1, 1);
    lighting->GetShadowParams(&strength, &threshold, &shadow);
    EXPECT_LT(Spread(shadow), 0.03f) << "a neutral shadow";
    EXPECT_LT(std::max({shadow.x, shadow.y, shadow.z}), 0.2f) << "a dark shadow";
    EXPECT_GT(strength, 0.0f);
    EXPECT_LE(strength, 1.0f);
}

// The player's day/night mode (the preferences' first byte) holds the view at midnight from the
// moment the city is set up.
TEST_F(CityViewLighting, TheClocksVisualModeComesFromThePreferences) {
    app->GetPreferences()->view.dayNightMode = 2;
    ASSERT_NE(MakeStandardCity(), nullptr);
    VX9PumpCityMessages();
    cIVX924HourClock* clock = QP::sp24HourClock;
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(QP::spLightingManager, nullptr);
    EXPECT_EQ(clock->GetVisualTimeMode(), cIVX924HourClock::kFixedMidnight);
    EXPECT_EQ(clock->GetVisualHour(), 0u);
    EXPECT_EQ(QP::spLightingManager->GetTimeOfDay(), 0.0f);
    EXPECT_TRUE(QP::spLightingManager->IsNight());
}

// A day/night mode the game does not know (the byte of a damaged preferences file) follows the
// clock, where the light stood still at the hour the city opened with.
TEST_F(CityViewLighting, AnUnknownDayNightModeFollowsTheClock) {
    app->GetPreferences()->view.dayNightMode = 7;
    ASSERT_NE(MakeStandardCity(), nullptr);
    VX9PumpCityMessages();
    cIVX924HourClock* clock = QP::sp24HourClock;
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetVisualTimeMode(), cIVX924HourClock::kFollowClock);
    const uint32 later = (clock->GetVisualHour() + 12) % 24;
    clock->SetHour(later);
    Run(20);
    EXPECT_EQ(clock->GetVisualHour(), clock->GetHour()) << "the light moves on with the clock";
    EXPECT_NE(clock->GetVisualHour(), (later + 12) % 24);
}

} // namespace cityviewlighting
