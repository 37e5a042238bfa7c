#include <gtest/gtest.h>

#include "occupants/flora/vx9_static_flora_data.h"
#include "sim/flora/flora_scoring.h"
#include "sim/flora/vx9_flora_types.h"
#include "sim/services/vx9_weather_simulator_interface.h"
#include "sim/sim_city.h"

namespace {

// A weather of one moisture class everywhere.
class OneMoisture final : public cIVX9WeatherSimulator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    int32 GetCurrentSeasonMonth() const override { return 1; }
    uint32 GetMoistureType(float, float) const override { return moisture; }
    uint32 moisture = 6;
};

// A type scoring `value` / 255 in one band and column, 0 elsewhere.
void AddType(cVX9FloraTypes& types, uint32 type, int32 band, int32 column, uint8 value, bool aquatic = false,
             bool notAutoPlanted = false) {
    auto* data = new cVX9StaticFloraData;
    data->Attach();
    data->Values().type = type;
    data->Values().aquatic = aquatic;
    data->Values().notAutoPlanted = notAutoPlanted;
    for (auto& row : data->Values().preferences)
        for (uint8& v : row)
            v = 0;
    data->Values().preferences[band][column] = value;
    EXPECT_TRUE(types.Add(data));
    data->Detach();
}

using FloraScoring = simtest::SimCity;

// Bands from the height above the sea (or the depth below it for water plants), and the type that
// suits a place best.
TEST_F(FloraScoring, BandsAndTheBestTypeForAPlace) {
    StartCity(16);
    const float sea = terrain->GetSeaLevel();
    OneMoisture weather;
    const tVX9FloraPlace place{terrain, &weather, 0.08f};
    const struct {
        float above; // ground height above the sea
        int32 land, water;
    } bands[] = {{100.0f, 8, 0},   {12.4f, 0, 0},  {12.5f, 1, 0},
                 {1000.0f, 15, 0}, {-50.0f, 0, 4}, {-5000.0f, 0, 15}};
    for (const auto& b : bands) {
        Flat(sea + b.above);
        EXPECT_EQ(VX9FloraElevationIndex(place, 40.0f, 40.0f, false), b.land) << b.above;
        EXPECT_EQ(VX9FloraElevationIndex(place, 40.0f, 40.0f, true), b.water) << b.above;
    }

    cVX9FloraTypes types;
    Flat(sea + 100.0f); // band 8; the defaults score 0.6 in bands and columns 5 to 12
    float score = -1.0f;
    EXPECT_EQ(VX9BestFloraTypeForLocation(types, place, 40.0f, 40.0f, score), 0u);
    EXPECT_FLOAT_EQ(score, 0.6f);
    AddType(types, 0x300, 8, 6, 153);              // no better than the defaults
    AddType(types, 0x500, 8, 6, 240, false, true); // best, but never planted on its own
    AddType(types, 0x400, 0, 6, 250, true);        // a water plant: band 0 below the sea here
    EXPECT_EQ(VX9BestFloraTypeForLocation(types, place, 40.0f, 40.0f, score), 0x400u);
    AddType(types, 0x200, 8, 6, 250); // as good: the lower id wins
    EXPECT_EQ(VX9BestFloraTypeForLocation(types, place, 40.0f, 40.0f, score), 0x200u);
    EXPECT_FLOAT_EQ(score, 250.0f / 255.0f);
    EXPECT_FLOAT_EQ(VX9FloraPropagationScore(types, place, 0x500, 40.0f, 40.0f), 240.0f / 255.0f);
    EXPECT_FLOAT_EQ(VX9FloraPropagationScore(types, place, 0x999, 40.0f, 40.0f), 0.0f);
    weather.moisture = 7;
    EXPECT_EQ(VX9BestFloraTypeForLocation(types, place, 40.0f, 40.0f, score), 0u) << "another moisture class";
    // A weather beyond the 16 classes is read as the last one, not past the map.
    weather.moisture = 99;
    EXPECT_FLOAT_EQ(VX9FloraPropagationScore(types, place, 0x200, 40.0f, 40.0f), 0.0f);
    // Without a terrain and a weather every place is at the sea with moisture class 0.
    EXPECT_EQ(VX9FloraElevationIndex(tVX9FloraPlace{}, 1.0f, 1.0f, false), 0);
    EXPECT_EQ(VX9BestFloraTypeForLocation(types, tVX9FloraPlace{}, 1.0f, 1.0f, score), 0u);
    EXPECT_FLOAT_EQ(score, 0.0f);
}

} // namespace
