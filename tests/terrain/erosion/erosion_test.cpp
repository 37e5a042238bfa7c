// The terrain ini file and erosion: tunables and the climate table read from text (rows outside the
// table refused), wind and water erosion, the flood, and the distances to the nearest water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "terrain/terrain_world.h"

using namespace terraintest;

namespace {

class Erosion : public TerrainWorld {};

} // namespace

TEST_F(Erosion, TalusAngleAndRampsBecomeRisesAcrossACell) {
    const tLNDTerrainTuning& t = LNDTuning();
    EXPECT_EQ(t.crossHtDiffThreshold, 16.0f) << "before any file";
    EXPECT_FLOAT_EQ(t.diagonalHtDiffThreshold, 22.627417f);
    Ini("[WindErosion]\nTalusAngle=45\n[Hydrology]\nHydrErosionRateRampBegin=10\nRainFallFactor=0.5\n");
    EXPECT_NEAR(t.crossHtDiffThreshold, 16.0f, 1e-5f);
    EXPECT_NEAR(t.diagonalHtDiffThreshold, 22.627417f, 1e-4f);
    EXPECT_NEAR(t.hydrErosionRateRampBegin, 2.8212f, 1e-3f);
    EXPECT_EQ(t.rainFallFactor, 0.5f);
    EXPECT_EQ(t.hydrErosionRateRampEnd, 38.14f) << "a missing key keeps its default";
    LNDResetTuning();
    Ini("[WindErosion]\nErosionFactor=0.2\n");
    EXPECT_FLOAT_EQ(t.crossHtDiffThreshold, 16.0f * std::tan(0.79f)) << "present file, no talus key";
    EXPECT_EQ(t.windErosionFactor, 0.2f);
}

TEST_F(Erosion, TheTextureTableTakesOnlyCommaTerminatedIdsAndRowsOfTheTable) {
    Ini("[TropicalTextureMapTable]\n"
        "0=1,2,3\n"
        "1=1,2,3,\n"
        "2=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,\n"
        "40=7,7,7,\n"
        "3=5000,6,\n"
        "[TropicalMiscTextures]\nHighCliff=9\nLowCliff=10\nBeach=9999\n");
    const tLNDTerrainTuning& t = LNDTuning();
    const auto row = [&t](int r) { return std::vector<uint16>(t.surfaceCoverMap[r], t.surfaceCoverMap[r] + 16); };
    EXPECT_EQ(row(0), (std::vector<uint16>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row(1), (std::vector<uint16>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row(2), (std::vector<uint16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(row(3)[0], 0) << "an id beyond the 12-bit base ids is refused";
    EXPECT_EQ(row(3)[1], 6);
    EXPECT_EQ(t.lowCliffTexture, 10);
    EXPECT_EQ(t.beachTexture, 0) << "refused";
    for (uint32 id : {1u, 16u, 9u, 10u, 19u, 20u, 224u, 17u, 21u})
        EXPECT_TRUE(t.texturesUsed.count(id)) << id;
    EXPECT_FALSE(t.texturesUsed.count(5000));
}

TEST_F(Erosion, WindErosionMovesNothingWithoutAFactorAndSlidesSteepGroundWithOne) {
    Start(8, 8);
    Alt(4, 4) = 150.0f;
    const std::vector<float> before = Altitudes();
    terrain->DoWindErosion(5);
    EXPECT_EQ(Altitudes(), before) << "the default factor is 0";
    LNDTuning().windErosionFactor = 0.25f;
    terrain->DoWindErosion(1);
    EXPECT_LT(Alt(4, 4), 150.0f);
    EXPECT_GT(Alt(5, 4), 50.0f);
    float total = 0, expected = 0;
    for (float a : Altitudes())
        total += a;
    for (float a : before)
        expected += a;
    EXPECT_NEAR(total, expected, 0.01f) << "earth moves, none is made or lost";
}

// Smoothing moves earth from the higher of two vertices to the lower, never past the point where
// they meet: whatever the file's factor, it makes no new peak or pit. A negative factor (which would
// pile the earth up the slope) is refused; one past a half, where the move overshoots, is held there.
TEST_F(Erosion, WindErosionNeverRaisesAPeakOrDigsAPitWhateverTheFactor) {
    for (const char* factor : {"-0.25", "3", "0.75"}) {
        LNDResetTuning();
        Ini(std::string("[WindErosion]\nErosionFactor=") + factor + "\n");
        Start(8, 8);
        Alt(4, 4) = 150.0f;
        Alt(2, 6) = 5.0f;
        terrain->DoWindErosion(5);
        for (float a : Altitudes())
            ASSERT_TRUE(a >= 5.0f && a <= 150.0f) << "factor " << factor << ": " << a;
        if (factor[0] == '-')
            EXPECT_EQ(Alt(4, 4), 150.0f) << "refused: the default moves nothing";
        else
            EXPECT_LT(Alt(4, 4), 150.0f) << "factor " << factor << " still smooths";
    }
    EXPECT_EQ(LNDTuning().windErosionFactor, 0.5f);
}

TEST_F(Erosion, WaterErosionCarriesEarthDownhillAndNeverMovesALockedVertex) {
    Start(16, 16);
    terrain->SetSeaLevel(10.0f);
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x)
            Alt(x, z) = 20.0f + 6.0f * float(x) + (x == 8 && z == 8 ? 30.0f : 0.0f);
    water->ResetWaterToSeaLevel(terrain->CityRect());
    terrain->LockAltitude({8, 8, 8, 8}, true);
    const float peak = Alt(8, 8);
    const float slope = Alt(12, 4);
    terrain->DoWaterErosion(terrain->CityRect(), 35);
    EXPECT_EQ(Alt(8, 8), peak);
    EXPECT_NE(Alt(12, 4), slope);
    EXPECT_EQ(DepthAt(3, 3), 10.0f - Alt(3, 3)) << "the water is reset from the sea afterwards";

    // At the sea level and below base nothing erodes: rain falls only above sea level - 15.
    Start(8, 8);
    terrain->SetSeaLevel(40.0f);
    Flat(20.0f);
    const std::vector<float> low = Altitudes();
    terrain->DoWaterErosion(terrain->CityRect(), 35);
    EXPECT_EQ(Altitudes(), low);
}

TEST_F(Erosion, WaterErosionNeverLeavesAnAltitudeThatIsNotANumber) {
    // A plug-in's rain far past any sense: the runoff grows past the floats within a few steps. A
    // saved city refuses altitudes that are not numbers, so erosion must never leave one.
    Ini("[Hydrology]\nRainFallFactor=1e30\n");
    Start(16, 16);
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x)
            Alt(x, z) = 20.0f + 9.0f * float((x * 7 + z * 3) % 11);
    water->ResetWaterToSeaLevel(terrain->CityRect());
    for (int i = 0; i < 3; ++i)
        terrain->DoErosion(0, false);
    for (float a : Altitudes())
        ASSERT_TRUE(std::isfinite(a)) << a;
}

// A plug-in's hydrology past any sense: rates below 0 make earth from nothing and past 1 take more
// than the water holds, a load below 0 the same; heavy rain or a huge load carved the slope to
// trillions of units below the sea and piled it as high. Rates and loads below 0 are refused, rates
// past 1 held there, and the water carves no deeper than the lowest ground a terrain keeps
// (kLNDMaxAltitude below 0), so the ground stays between that and the top it had.
TEST_F(Erosion, WaterErosionKeepsTheGroundWithinWhatATerrainHoldsWhateverTheHydrology) {
    const struct {
        const char* line;
        float tuningRead; // the rate or load in force afterwards; NAN for rain, not checked
    } cases[] = {
        {"MinErosionRate=-5", 0.02f},           {"MaxErosionRate=-1e30", 0.06f},
        {"MaxErosionRate=1e30", 1.0f},          {"MinErosionRate=1", 1.0f},
        {"DepositRate=5", 1.0f},                {"DepositRate=-5", 0.2f},
        {"MaxSedimentPerUnitWater=-1e30", 5.0f}, {"MaxSedimentPerUnitWater=1e30", 1e30f},
        {"RainFallFactor=1e10", NAN},
    };
    for (const auto& c : cases) {
        LNDResetTuning();
        Ini(std::string("[Hydrology]\n") + c.line + "\n");
        const tLNDTerrainTuning& t = LNDTuning();
        const std::string key(c.line, std::strchr(c.line, '='));
        const float read = key == "MinErosionRate"   ? t.minHydrErosionRate
                           : key == "MaxErosionRate" ? t.maxHydrErosionRate
                           : key == "DepositRate"    ? t.hydrDepositRate
                           : key == "RainFallFactor" ? NAN
                                                     : t.maxSedimentPerUnitWater;
        if (!std::isnan(c.tuningRead))
            EXPECT_EQ(read, c.tuningRead) << c.line;
        Start(16, 16);
        for (int32 z = 0; z <= 16; ++z)
            for (int32 x = 0; x <= 16; ++x)
                Alt(x, z) = 20.0f + 8.0f * float(x) + float((x * z) % 5);
        water->ResetWaterToSeaLevel(terrain->CityRect());
        const std::vector<float> before = Altitudes();
        const float top = *std::max_element(before.begin(), before.end());
        terrain->DoErosion(0, false);
        for (float a : Altitudes())
            ASSERT_TRUE(a >= -kLNDMaxAltitude && a <= top) << c.line << ": " << a;
        EXPECT_NE(Altitudes(), before) << c.line << ": the water still erodes";
    }
}

// With the hydrology as shipped a strong enough stream carves on below the base: the base is where
// the rain stops, not where the carving does. A corner just above the base (sea level 40, base 25)
// sheds its first step's rain off the map and gives up 0.02 x 5 x that rain of its earth.
TEST_F(Erosion, TheWaterCarvesOnBelowItsBaseWithTheShippedHydrology) {
    Start(4, 4);
    terrain->SetSeaLevel(40.0f);
    Flat(25.01f);
    const float rain = 0.01f * 25.01f;
    terrain->DoWaterErosion(terrain->CityRect(), 1);
    EXPECT_FLOAT_EQ(Alt(0, 0), 25.01f - 0.02f * (5.0f * rain));
    EXPECT_LT(Alt(0, 0), 25.0f) << "carved below the base";
}

TEST_F(Erosion, OneErosionRunsAtMostTenThousandFlowStepsWhateverTheCounts) {
    // Counts from a plug-in's ini far past any wait: one run of water erosion is held to 10,000 flow
    // steps in all, here one iteration of 10,000 instead of a million of them.
    Ini("[Hydrology]\nNumWaterErosionIterationsPerPlayerClick=1000000\nNumFlowStepsForGlobalWaterErosion=10000\n");
    Start(2, 2);
    Hills();
    terrain->DoWaterErosion(terrain->CityRect(), 10000);
    const std::vector<float> once = Altitudes();
    Hills();
    terrain->DoErosion(0, false);
    EXPECT_EQ(Altitudes(), once);
}

TEST_F(Erosion, TheFloodRunsItsCourseAndGivesTheWaterBack) {
    Start(64, 64);
    WithView();
    const std::vector<float> before = [&] {
        std::vector<float> d;
        for (const auto& w : water->Records())
            d.push_back(w.depth);
        return d;
    }();
    terrain->StartFlood();
    EXPECT_TRUE(terrain->IsFlooding());
    EXPECT_GT(DepthAt(30, 30), 100.0f);
    for (int i = 0; i < 600 && terrain->IsFlooding(); ++i)
        terrain->DoFloodFlowStep();
    EXPECT_FALSE(terrain->IsFlooding());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(water->Records()[i].depth, before[i]) << i;

    // A second flood started while the first runs gives back the water from before the first.
    terrain->StartFlood();
    for (int i = 0; i < 20; ++i)
        terrain->DoFloodFlowStep();
    terrain->StartFlood();
    for (int i = 0; i < 600 && terrain->IsFlooding(); ++i)
        terrain->DoFloodFlowStep();
    EXPECT_FALSE(terrain->IsFlooding());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(water->Records()[i].depth, before[i]) << i;
}

TEST_F(Erosion, ProximityCountsStepsToTheNearestWater) {
    Start(16, 16);
    terrain->ComputeWaterProximityValues(terrain->CityRect());
    EXPECT_EQ(terrain->WaterProximity(3, 3), 6) << "no water anywhere: the beach width + 2";
    DepthAt(5, 5) = 2.0f;
    terrain->ComputeWaterProximityValues({5, 5, 5, 5});
    EXPECT_EQ(terrain->WaterProximity(5, 5), 6) << "a small change waits";
    terrain->ComputeWaterProximityValues(terrain->CityRect());
    EXPECT_EQ(terrain->WaterProximity(5, 5), 0);
    EXPECT_EQ(terrain->WaterProximity(7, 5), 2);
    EXPECT_EQ(terrain->WaterProximity(6, 6), 2) << "four-neighbour steps";
    EXPECT_EQ(terrain->WaterProximity(5, 10), 5);
    EXPECT_EQ(terrain->WaterProximity(5, 11), 6) << "beyond the beach width + 1 steps the value stays";
    EXPECT_EQ(terrain->NumberOfWaterVertices(), 1u);
}

// Once enough change has gathered, only the ground within reach of it is worked out again; what it
// gives is what working out the whole map gives, water count included.
TEST_F(Erosion, ProximityAroundAnEditIsTheWholeMapsAnswer) {
    Start(64, 64);
    for (int32 z = 0; z <= 64; ++z)
        for (int32 x = 0; x <= 64; ++x)
            DepthAt(x, z) = ((x * 7 + z * 3) % 23 == 0 || (x > 40 && z > 40)) ? 1.0f : -1.0f;
    terrain->ComputeWaterProximityValues(terrain->CityRect());
    // A dry square in the middle of the lake, a pond on the plain, and a lake edge moved.
    for (int32 z = 45; z <= 55; ++z)
        for (int32 x = 45; x <= 55; ++x)
            DepthAt(x, z) = -1.0f;
    DepthAt(10, 50) = 3.0f;
    DepthAt(41, 41) = -2.0f;
    terrain->ComputeWaterProximityValues({45, 45, 55, 55});
    terrain->ComputeWaterProximityValues({10, 50, 10, 50});
    terrain->ComputeWaterProximityValues({41, 41, 41, 41});
    std::vector<uint8> local;
    for (int32 z = 0; z <= 64; ++z)
        for (int32 x = 0; x <= 64; ++x)
            local.push_back(terrain->WaterProximity(x, z));
    const uint32 localCount = terrain->NumberOfWaterVertices();
    EXPECT_EQ(terrain->WaterProximity(47, 50), 3) << "three steps into the dry square";
    EXPECT_EQ(terrain->WaterProximity(50, 50), 6) << "its middle, further than the beach reaches";
    terrain->ComputeWaterProximityValues(terrain->CityRect());
    size_t differ = 0;
    for (int32 z = 0; z <= 64; ++z)
        for (int32 x = 0; x <= 64; ++x)
            differ += local[size_t(z * 65 + x)] != terrain->WaterProximity(x, z);
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(localCount, terrain->NumberOfWaterVertices());
}

// A number a double holds but a float does not is no value: the default stays, and the rain still
// carries earth down a slope as it does without the file.
TEST_F(Erosion, ANumberPastWhatAFloatHoldsKeepsTheDefault) {
    for (const char* line : {"RainFallFactor=1e39", "MaxSedimentPerUnitWater=1e39", "MinErosionRate=-1e39"}) {
        LNDResetTuning();
        Ini(std::string("[Hydrology]\n") + line + "\n");
        EXPECT_EQ(LNDTuning().rainFallFactor, 0.01f) << line;
        EXPECT_EQ(LNDTuning().maxSedimentPerUnitWater, 5.0f) << line;
        EXPECT_EQ(LNDTuning().minHydrErosionRate, 0.02f) << line;
        Start(8, 8);
        terrain->SetSeaLevel(10.0f);
        for (int32 z = 0; z <= 8; ++z)
            for (int32 x = 0; x <= 8; ++x)
                Alt(x, z) = 20.0f + 12.0f * float(x);
        water->ResetWaterToSeaLevel(terrain->CityRect());
        const std::vector<float> before = Altitudes();
        terrain->DoWaterErosion(terrain->CityRect(), 10);
        EXPECT_NE(Altitudes(), before) << line;
    }
}

// Numbers in the ini file beyond what a float holds, one tunable at a time: each either is refused
// or leaves erosion with altitudes that are numbers, wind erosion included.
TEST_F(Erosion, TunablesPastTheFloatsNeverLeaveAnAltitudeThatIsNotANumber) {
    const char* lines[] = {
        "[Hydrology]\nRainFallFactor=1e40\n",
        "[Hydrology]\nMaxSedimentPerUnitWater=1e40\n",
        "[Hydrology]\nMinErosionRate=1e40\nMaxErosionRate=1e40\n",
        "[Hydrology]\nMinErosionRate=-1e40\nMaxErosionRate=-1e40\n",
        "[Hydrology]\nDepositRate=1e40\n",
        "[Hydrology]\nHydrErosionRateRampBegin=1e40\nHydrErosionRateRampEnd=-1e40\n",
        "[Hydrology]\nHydrErosionRateRampBegin=90\nHydrErosionRateRampEnd=90\n",
        "[WindErosion]\nErosionFactor=1e40\nTalusAngle=4294967295\n",
        "[WindErosion]\nErosionFactor=-1e40\n",
    };
    for (const char* text : lines) {
        LNDResetTuning();
        Ini(text);
        Start(16, 16);
        for (int32 z = 0; z <= 16; ++z)
            for (int32 x = 0; x <= 16; ++x)
                Alt(x, z) = 20.0f + 9.0f * float((x * 7 + z * 3) % 11);
        water->ResetWaterToSeaLevel(terrain->CityRect());
        terrain->DoErosion(0, false);
        terrain->DoWindErosion(3);
        for (float a : Altitudes())
            ASSERT_TRUE(std::isfinite(a)) << text << a;
    }
}
