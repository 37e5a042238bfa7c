#include <gtest/gtest.h>

#include <cmath>

#include "sim/services/vx9_weather_simulator_interface.h"
#include "sim/sim_city.h"
#include "sim/weather/vx9_weather_simulator.h"
#include "sim/weather/weather_values.h"

using simtest::ReadRecord;
using simtest::Record;

namespace {

TEST(WeatherValues, TemperaturesMoisturesAndSeasons) {
    const struct {
        float celsius;
        int32 value;
    } temperatures[] = {{-20.0f, 0}, {-15.0f, 0}, {0.0f, 64}, {24.0f, 166}, {45.0f, 255}, {80.0f, 255}, {NAN, 0}};
    for (const auto& c : temperatures)
        EXPECT_EQ(VX9TemperatureToTemperatureValue(c.celsius), c.value) << c.celsius;

    // Moistures above 200 saturate instead of wrapping round a byte (255 would give 69).
    const struct {
        float moisture;
        int32 value;
    } moistures[] = {{-3.0f, 0}, {0.0f, 0}, {100.0f, 128}, {200.0f, 255}, {220.0f, 255}, {255.0f, 255},
                     {1.0e9f, 255}, {NAN, 0}};
    for (const auto& c : moistures)
        EXPECT_EQ(VX9MoistureToMoistureValue(c.moisture), c.value) << c.moisture;

    const struct {
        int32 calendarMonth;
        uint32 hemisphere;
        int32 seasonMonth, season;
    } seasons[] = {{1, 1, 1, 0}, {7, 1, 7, 2}, {12, 1, 12, 3}, {1, 2, 7, 2}, {7, 2, 1, 0}, {6, 2, 12, 3}};
    for (const auto& c : seasons) {
        EXPECT_EQ(VX9SeasonMonth(c.calendarMonth, c.hemisphere), c.seasonMonth) << c.calendarMonth;
        EXPECT_EQ(VX9Season(VX9SeasonMonth(c.calendarMonth, c.hemisphere)), c.season) << c.calendarMonth;
    }
}

class WeatherSimulatorTest : public simtest::SimCity {
protected:
    // The city shuts its components down before it lets them go; so does the test.
    ~WeatherSimulatorTest() override {
        for (auto& weather : made)
            weather->Shutdown();
    }
    cJNAutoRefCount<cVX9WeatherSimulator> Made() {
        cJNAutoRefCount<cVX9WeatherSimulator> weather(new cVX9WeatherSimulator);
        weather->SetSeed(77);
        made.push_back(weather);
        return weather;
    }
    std::vector<cJNAutoRefCount<cVX9WeatherSimulator>> made;
    uint32 Posted(uint32 type) const { return uint32(posts.OfType(type).size()); }
};

TEST_F(WeatherSimulatorTest, InitSizesTheCellsAndTheMonthSetsTheSeasonValues) {
    StartCity(64);
    auto weather = Made();
    ASSERT_TRUE(weather->Init());
    EXPECT_TRUE(weather->Init()); // a second Init registers nothing twice
    EXPECT_EQ(weather->CellCountX(), 64);
    EXPECT_EQ(weather->CellCountZ(), 64);
    EXPECT_EQ(weather->State().cellsPerWeek, 512);
    EXPECT_FLOAT_EQ(weather->GetHumidity(-1e9f, 5.0f), 0.75f);
    // Base moisture stays within the region's default bounds.
    for (const auto& row : weather->State().baseMoisture)
        for (uint8 v : row)
            ASSERT_TRUE(v >= 60 && v <= 100);

    // January of the northern hemisphere is season month 1; the first month always posts.
    weather->DoMonthlySimulation(1);
    server->OnTick(0);
    EXPECT_EQ(Posted(kVX9MsgSeasonChanged), 1u);
    EXPECT_EQ(weather->GetCurrentSeasonMonth(), 1);
    EXPECT_NEAR(weather->State().humidity, 0.6f, 1e-5f);
    weather->DoMonthlySimulation(1);
    server->OnTick(0);
    EXPECT_EQ(Posted(kVX9MsgSeasonChanged), 1u);
    // The default wind takes over on the season change.
    EXPECT_FLOAT_EQ(weather->GetAmbientWind(nullptr), 3.0f);
    float direction[2] = {9.0f, 9.0f};
    weather->GetAmbientWind(direction);
    EXPECT_NEAR(direction[0], 0.0f, 1e-6f);
    EXPECT_NEAR(direction[1], 3.0f, 1e-6f);
    weather->Shutdown();
    EXPECT_TRUE(weather->Shutdown());
}

TEST_F(WeatherSimulatorTest, AmbientTemperatureFollowsTheSeasonMonth) {
    StartCity(16);
    auto weather = Made();
    ASSERT_TRUE(weather->Init());
    RunDays(31); // into February
    ASSERT_EQ(Month(), 2);
    weather->DoMonthlySimulation(2);
    EXPECT_NEAR(weather->State().ambientTemperature, 18.0f, 1e-4f);
    RunDays(200); // into August
    ASSERT_EQ(Month(), 8);
    weather->DoMonthlySimulation(8);
    EXPECT_NEAR(weather->State().ambientTemperature, 30.0f, 1e-4f);
    EXPECT_NEAR(weather->State().humidity, 0.5f * (1.0f + std::cos(2.0f * 3.14159265f * 7.0f / 12.0f) * 0.2f), 1e-5f);
}

TEST_F(WeatherSimulatorTest, AWeekRenewsItsShareAndAFinishedWalkStartsOverWithinTheSameWeek) {
    StartCity(16);
    auto weather = Made();
    ASSERT_TRUE(weather->Init());
    // 256 cells at 32 a week: the eighth week ends the pass, the ninth starts the next one.
    EXPECT_EQ(weather->State().cellsPerWeek, 32);
    for (int week = 0; week < 7; ++week)
        EXPECT_FALSE(weather->DoWeeklySimulation()) << week;
    EXPECT_FALSE(weather->DoWeeklySimulation());
    EXPECT_TRUE(weather->DoWeeklySimulation());
    server->OnTick(0);
    EXPECT_EQ(Posted(kVX9MsgTemperaturePassDone), 1u);
    EXPECT_EQ(Posted(kVX9MsgMoistureComputed), 9u);
}

TEST_F(WeatherSimulatorTest, MoreWeeksPerPassThanCellsStillEndsACompleteSimulation) {
    StoreExemplar({kExemplarTypeID, kVX9WeatherTuningGroup, kVX9WeatherTuningInstance},
                  "0xA7607D70:{\"Weeks\"}=Sint32:0:{100000}\n", 1);
    StartCity(4);
    auto weather = Made();
    ASSERT_TRUE(weather->Init());
    EXPECT_EQ(weather->State().weeksPerPass, 100000);
    EXPECT_EQ(weather->State().cellsPerWeek, 1);
    weather->DoPostCityInit();
    server->OnTick(0);
    EXPECT_EQ(Posted(kVX9MsgTemperaturePassDone), 1u);
}

TEST_F(WeatherSimulatorTest, MoistureOfFlatDryGroundAndBesideWater) {
    StartCity(16);
    auto weather = Made();
    ASSERT_TRUE(weather->Init());
    // A base of 80 and humidity 0.5 (a = 128) give 208 on flat dry ground.
    weather->SetManualMoistureAddition(0.0f, 0.0f, 256.0f, 256.0f, 80.0f / 1.275f);
    weather->SimulateMoisture(cJNRect(0, 0, 16, 16));
    EXPECT_EQ(weather->GetMoistureValue(100.0f, 100.0f), 208);
    EXPECT_EQ(weather->GetMoistureType(100.0f, 100.0f), 13u);
    // Clamped positions read the edge cells.
    EXPECT_EQ(weather->GetMoistureValue(-5.0f, -5.0f), weather->State().moisture[0][0]);
    EXPECT_EQ(weather->GetMoistureValue(1.0e9f, 1.0e9f), weather->State().moisture[15][15]);
    EXPECT_EQ(weather->GetMoistureValue(NAN, 3.0f), 0);

    // Both bounds of each axis are clamped: a rectangle past the far edge reaches the last cells.
    weather->SetManualMoistureAddition(200.0f, -50.0f, 1.0e6f, 32.0f, 50.0f);
    const auto& base = weather->State().baseMoisture;
    EXPECT_EQ(base[15][0], VX9MoistureToMoistureValue(50.0f));
    EXPECT_EQ(base[15][1], VX9MoistureToMoistureValue(50.0f));
    EXPECT_EQ(base[12][0], VX9MoistureToMoistureValue(50.0f));
    EXPECT_EQ(base[11][0], VX9MoistureToMoistureValue(80.0f / 1.275f));
    EXPECT_EQ(base[15][2], VX9MoistureToMoistureValue(80.0f / 1.275f));
    weather->SetManualMoistureAddition(NAN, 0.0f, 10.0f, 10.0f, 50.0f); // ignored
    weather->UpdateMoisture(INFINITY, 0.0f, 1.0f, 1.0f);                 // ignored

    // A sunken water cell: the blur carries its 255 to dry neighbours within two cells.
    for (int32 x = 6; x <= 7; ++x)
        for (int32 z = 6; z <= 7; ++z)
            terrain->Vertex(terrain->GetVertIndex(x, z)).altitude = terrain->GetSeaLevel() - 20.0f;
    water->ResetWaterToSeaLevel(terrain->CityRect());
    ASSERT_TRUE(terrain->CellHasWater(6, 6));
    weather->SetManualMoistureAddition(0.0f, 0.0f, 256.0f, 256.0f, 80.0f / 1.275f);
    weather->SimulateMoisture(cJNRect(0, 0, 16, 16));
    EXPECT_GT(weather->State().moisture[4][6], 208);
    EXPECT_EQ(weather->State().moisture[12][12], 208);
}

TEST_F(WeatherSimulatorTest, RecordRoundTripsAndRefusedRecordsLeaveTheSimulatorAsConstructed) {
    StartCity(16);
    auto weather = Made();
    ASSERT_TRUE(weather->Init());
    weather->DoPostCityInit();
    weather->DoWeeklySimulation();
    const std::vector<uint8> bytes = Record(*weather);

    auto copy = Made();
    ASSERT_TRUE(ReadRecord(*copy, bytes));
    EXPECT_EQ(Record(*copy), bytes);
    EXPECT_TRUE(copy->FitsCitySize(16, 16));
    EXPECT_FALSE(copy->FitsCitySize(32, 32));

    // Offsets: the version, the cell counts, six floats, six integers (the last season at 42).
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8> value;
        size_t keep = 0;
    };
    const Case cases[] = {
        {"a newer version", 0, {3, 0}},
        {"cell count beyond the sizes", 2, {17, 0, 0, 0}},
        {"negative cell count", 6, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"a cell width other than 16", 10, {0, 0, 0x80, 0x40}},
        {"a last season out of range", 54, {9, 0, 0, 0}},
        {"zero weeks per pass", 46, {0, 0, 0, 0}},
        {"truncated", 0, {}, bytes.size() / 2},
        {"truncated by one byte", 0, {}, bytes.size() - 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8> damaged = bytes;
        if (c.keep)
            damaged.resize(c.keep);
        std::copy(c.value.begin(), c.value.end(), damaged.begin() + std::ptrdiff_t(c.at));
        auto fresh = Made();
        EXPECT_FALSE(ReadRecord(*fresh, damaged)) << c.what;
        // As constructed: Init makes the maps of the open city.
        ASSERT_TRUE(fresh->Init()) << c.what;
        EXPECT_EQ(fresh->CellCountX(), 16) << c.what;
        EXPECT_EQ(fresh->State().lastSeason, -1) << c.what;
        EXPECT_EQ(fresh->State().moisture[3][3], 64) << c.what;
        fresh->Shutdown();
    }
}

TEST_F(WeatherSimulatorTest, OlderRecordsAreReadWithTheirRetiredFieldsSkipped) {
    StartCity(16);
    auto weather = Made();
    ASSERT_TRUE(weather->Init());
    weather->DoPostCityInit();
    std::vector<uint8> bytes = Record(*weather);
    // The generator (20 bytes) and the wind month (4) follow the winds; a version 1 record holds
    // one wind sample and two small grids between them.
    const size_t tail = bytes.size() - 24;
    std::vector<uint8> old(bytes.begin(), bytes.begin() + std::ptrdiff_t(tail));
    old[0] = 1;
    const uint8 retired[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             1, 0, 0, 0, 2, 0, 0, 0, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0};
    old.insert(old.end(), std::begin(retired), std::end(retired));
    old.insert(old.end(), bytes.begin() + std::ptrdiff_t(tail), bytes.end());
    auto copy = Made();
    ASSERT_TRUE(ReadRecord(*copy, old));
    EXPECT_EQ(Record(*copy), bytes);
}

TEST_F(WeatherSimulatorTest, TwentyFourMonthsTwiceGiveTheSameRecordAndAMidPassSaveCarriesOn) {
    auto run = [this](uint32 days, std::vector<uint8>* midway) {
        StartCity(32);
        auto weather = Made();
        EXPECT_TRUE(weather->Init());
        weather->DoPostCityInit();
        if (midway) {
            RunDays(days / 2);
            *midway = Record(*weather);
            RunDays(days - days / 2);
        } else {
            RunDays(days);
        }
        std::vector<uint8> out = Record(*weather);
        weather->Shutdown();
        StopScheduler();
        return out;
    };
    const uint32 days = 731;
    std::vector<uint8> midway;
    const std::vector<uint8> first = run(days, &midway);
    const std::vector<uint8> second = run(days, nullptr);
    EXPECT_EQ(first, second);

    // The record saved half way, loaded into a new simulator, runs on to the same end: the city's
    // start after a load (its post-init message) leaves the loaded weather as it was saved.
    StartCity(32);
    RunDays(days / 2);
    auto loaded = Made();
    ASSERT_TRUE(ReadRecord(*loaded, midway));
    ASSERT_TRUE(loaded->Init());
    loaded->DoPostCityInit();
    EXPECT_EQ(Record(*loaded), midway);
    RunDays(days - days / 2);
    EXPECT_EQ(Record(*loaded), first);
}

TEST_F(WeatherSimulatorTest, TheDailyWindBlendsInEitherHemisphere) {
    for (float latitude : {40.0f, -40.0f}) {
        StartCity(16);
        city->SetWorldPosition(0.0f, latitude);
        auto weather = Made();
        ASSERT_TRUE(weather->Init());
        RunDays(1);
        const int32 calendarMonth = Month();
        weather->DoMonthlySimulation(calendarMonth);
        const auto start = weather->State().monthStartWind;
        const auto end = weather->State().monthEndWind;
        uint32 day16 = scheduler->GetSimDateNumber();
        int32 dayOfMonth = 0;
        scheduler->GetSimDate(nullptr, nullptr, &dayOfMonth, nullptr, nullptr);
        day16 += uint32(16 - dayOfMonth);
        weather->DoDailyWind(day16);
        EXPECT_NEAR(weather->GetAmbientWind(nullptr), start.speed + (end.speed - start.speed) * 0.5f, 1e-5f)
            << latitude;
        weather->Shutdown();
        StopScheduler();
    }
}

} // namespace
