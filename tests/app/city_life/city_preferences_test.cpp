// The preferences applied to the open city: the simulation's CPU share sets the scheduler's tick;
// a preferences file holding the most extreme values still starts a game that plays and saves.
#include <cmath>
#include <limits>

#include "app/city_life/city_app_fixture.h"
#include "app/settings/preferences_file.h"
#include "app/vx9_preferences.h"
#include "framework/core/qp_pointers.h"

using namespace citylife;

namespace {

class CityPreferences : public CityAppTest {};

// Every number of the stored block at the end of its range (or not a number at all), as a
// damaged or hand-edited file may hold them.
class CityWithExtremePreferences : public CityAppTest {
protected:
    void SetUp() override {
        VX9Preferences prefs;
        prefs.view.dayNightMode = 0xff;
        prefs.audio.soundVolume = 0xffffffff;
        prefs.audio.musicVolume = 0xffffffff;
        prefs.audio.audioDefaultsPending = 0;
        prefs.audio.musicSelectionMode = 0xff;
        prefs.newCity.lastDifficulty = 0xffffffff;
        prefs.simulator.cpuShare = std::numeric_limits<float>::quiet_NaN();
        prefs.tipOfTheDay.nextTipIndex = 0xffffffff;
        prefs.app.timeDisplayState = 0xff;
        for (uint32 i = 0; i < prefs.app.windowPositions.size(); ++i)
            prefs.app.windowPositions[i] = {i + 1, i % 2 ? INT32_MIN : INT32_MAX, i % 2 ? INT32_MAX : INT32_MIN};
        prefs.region.viewX = INT32_MAX;
        prefs.region.viewY = INT32_MIN;
        prefs.video.autoConfigPending = 0;
        for (uint8* group : {&prefs.video.visualEffects, &prefs.video.carsVells, &prefs.video.shadows,
                             &prefs.video.textureQuality, &prefs.video.atmosphericEffects,
                             &prefs.video.waterEffects, &prefs.video.cursor, &prefs.video.translucentUI,
                             &prefs.video.graphicDetail, &prefs.video.variableSpeedAutomata,
                             &prefs.video.buildingLoadSpeed})
            *group = 0xff;
        prefs.video.fullScreen = 0;
        prefs.video.width = 0xffffffff;
        prefs.video.height = 0xffffffff;
        prefs.video.depth = 0xffffffff;
        std::filesystem::create_directories(folder.UserDirectory());
        ASSERT_TRUE(WritePreferencesFile(cJNString((folder.UserDirectory() + "Veldrane 4.cfg").c_str()), prefs));
        CityAppTest::SetUp();
    }
};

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

TEST_F(CityWithExtremePreferences, StillStartPlayAndSave) {
    ASSERT_FALSE(app->IsRunFirstTimeAfterInstall()) << "the file was read";
    EXPECT_TRUE(std::isnan(app->GetPreferences()->simulator.cpuShare));
    ASSERT_NE(MakeCity(), nullptr);
    auto* simulator = static_cast<cVX9Simulator*>(app->GetCity()->GetSimulator());
    ASSERT_NE(simulator, nullptr);
    app->DoPreferencesChanged(false);
    EXPECT_EQ(simulator->GetTickBudget(), 5u) << "a share that is no number gives the shortest tick";
    RunDays(3);
    EXPECT_TRUE(app->SaveCity(false));
    EXPECT_TRUE(app->CloseCity());
    EXPECT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    Run(5);
}
