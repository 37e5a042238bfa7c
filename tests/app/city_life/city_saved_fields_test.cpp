// What the player set in a city beyond its date and name comes back from the file as it was: the
// clock's hour, speed, bounds and pause, the scheduler's speed and pause, the statistics history,
// and in the running game's view the ground grid; saved again at once, the file is the same.
#include <filesystem>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/saved_city_records.h"
#include "app_interface/vx9_preferences.h"
#include "city/history/vx9_history_warehouse.h"
#include "framework/core/qp_pointers.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"
#include "terrain/view/lnd_terrain_view_3d.h"

using namespace citylife;

namespace {

constexpr uint32 kSeries = 0x7A110001;

struct Fields {
    uint32 hour = 0, minute = 0;
    bool clockPaused = false;
    float magnification = 0, maximum = 0; // the minimum is not stored: each city starts at the default
    uint32 night0 = 0, night1 = 0;
    int32 speed = -1;
    bool simPaused = false;
    std::vector<float> history;
    friend bool operator==(const Fields&, const Fields&) = default;
};

void PrintTo(const Fields& f, std::ostream* os) {
    *os << "{" << f.hour << ":" << f.minute << (f.clockPaused ? " halted" : "") << " x" << f.magnification << " max "
        << f.maximum << " night " << f.night0 << "-" << f.night1 << " speed " << f.speed
        << (f.simPaused ? " paused" : "") << " history";
    for (float v : f.history)
        *os << " " << v;
    *os << "}";
}

Fields FieldsOf(cIVX9City* city, uint32 firstDay) {
    Fields f;
    if (city == nullptr)
        return f;
    if (cIVX924HourClock* clock = city->Get24HourClock()) {
        f.hour = clock->GetHour();
        f.minute = clock->GetMinute();
        f.clockPaused = clock->IsPaused();
        clock->GetTimeMagnification(f.magnification);
        float minimum = 0;
        clock->GetTimeMagnificationMinMax(minimum, f.maximum);
        f.night0 = clock->GetEventHour(0);
        f.night1 = clock->GetEventHour(1);
    }
    if (cIVX9Simulator* sim = city->GetSimulator()) {
        f.speed = sim->GetSimSpeed();
        f.simPaused = sim->IsPaused();
    }
    if (cIVX9HistoryWarehouse* history = city->GetHistoryWarehouse())
        for (uint32 day = firstDay; day < firstDay + 6; ++day) {
            float value = -1;
            f.history.push_back(history->GetPoint(kSeries, day, value) ? value : -1);
        }
    return f;
}

class CitySavedFields : public CityAppTest {};

TEST_F(CitySavedFields, TheClockTheSchedulerAndTheHistoryComeBackAsSaved) {
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    cIVX924HourClock* clock = city->Get24HourClock();
    cIVX9HistoryWarehouse* history = city->GetHistoryWarehouse();
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(history, nullptr);

    const uint32 firstDay = city->GetSimulator()->GetSimDateNumber();
    history->SetHistoryDataQueueLength(kSeries, 50);
    for (int32 day = 0; day < 4; ++day) {
        history->RecordHistoryData(kSeries, 10 * (day + 1));
        RunDays(1);
    }
    ASSERT_TRUE(clock->SetTimeMagnificationMinMax(0.5f, 900.0f));
    ASSERT_TRUE(clock->SetTimeMagnification(250.0f));
    clock->SetHour(19);
    clock->SetMinute(45);
    clock->Pause(true);
    ASSERT_TRUE(city->GetSimulator()->SetSimSpeed(1));
    city->GetSimulator()->Pause();
    Run(2);

    const Fields before = FieldsOf(city, firstDay);
    ASSERT_EQ(before.hour, 19u);
    ASSERT_EQ(before.magnification, 250.0f);
    ASSERT_EQ(before.speed, 1);
    ASSERT_EQ(before.history[0], 10.0f) << ::testing::PrintToString(before);

    ASSERT_TRUE(app->SaveCity(false));
    const auto first = SavedRecordsOf(CityPath());
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    ASSERT_NE(app->GetCity(), nullptr);
    EXPECT_EQ(FieldsOf(app->GetCity(), firstDay), before);

    // Saved again without playing, the file holds the same records byte for byte.
    ASSERT_TRUE(app->SaveCity(false));
    ExpectSameRecords(first, SavedRecordsOf(CityPath()));
}

} // namespace

namespace {

// The city view's own saved state, in the world of the running game's view.
class CitySavedViewFields : public CityAppTest {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:2 -StarterProps"; }

    cLNDTerrainView3D* TerrainView() const {
        cILNDTerrainView* view = QP::spTerrain ? QP::spTerrain->GetView() : nullptr;
        void* face = nullptr;
        if (view == nullptr || !view->QueryInterface(kLNDTerrainView3DIID, &face) || face == nullptr)
            return nullptr;
        auto* terrainView = static_cast<cLNDTerrainView3D*>(static_cast<cIVX9ViewObject3D*>(face));
        terrainView->Release();
        return terrainView;
    }
    // Runs until the view has started over the city's terrain (bounded).
    cLNDTerrainView3D* WaitForView() {
        for (int i = 0; i < 20 && TerrainView() == nullptr; ++i)
            Run(1);
        return TerrainView();
    }
};

TEST_F(CitySavedViewFields, TheGroundGridComesBackAsTheCityWasSavedWithIt) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "grid shown" : "grid hidden");
        // The player's preference is the other way: the city's own setting wins when it is loaded.
        ASSERT_NE(QP::spPreferences, nullptr);
        QP::spPreferences->view.terrainGridShown = shown ? 0 : 1;
        app->GetNewCitySpecification()->citySize = 1024.0f;
        ASSERT_NE(MakeCity(), nullptr);
        cLNDTerrainView3D* view = WaitForView();
        ASSERT_NE(view, nullptr) << "the city view did not start over the terrain";
        view->SetDisplayGridFlag(shown);
        ASSERT_EQ(view->GetDisplayGridFlag(), shown);
        ASSERT_TRUE(app->SaveCity(false));
        ASSERT_TRUE(app->CloseCity());
        QP::spPreferences->view.terrainGridShown = shown ? 0 : 1;

        ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
        cLNDTerrainView3D* loaded = WaitForView();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetDisplayGridFlag(), shown);
        // Saved again without playing: the same records, byte for byte.
        const auto first = SavedRecordsOf(CityPath());
        ASSERT_TRUE(app->SaveCity(false));
        ExpectSameRecords(first, SavedRecordsOf(CityPath()));
        ASSERT_TRUE(app->CloseCity());
        std::filesystem::remove(CityPath());
    }
}

} // namespace
