#include <gtest/gtest.h>

#include <vector>

#include "city/simulator/vx9_simulator_interface.h"
#include "framework/messages/jn_message2_standard.h"
#include "occupants/vx9_occupant_interface.h"
#include "sim/land_value/land_value_seams.h"
#include "sim/land_value/vx9_land_value_simulator.h"
#include "sim/sim_city.h"

using simtest::ReadRecord;
using simtest::Record;

namespace {

class LandValueTest : public simtest::SimCity {
protected:
    ~LandValueTest() override {
        for (auto& sim : made)
            sim->Shutdown();
        VX9SetLandValueSources(nullptr);
    }
    cJNAutoRefCount<cVX9LandValueSimulator> Made() {
        cJNAutoRefCount<cVX9LandValueSimulator> sim(new cVX9LandValueSimulator);
        made.push_back(sim);
        return sim;
    }
    // Runs the pass to its end, `ms` granted a call; the number of calls.
    static int32 RunPass(cVX9LandValueSimulator& sim, uint32 ms) {
        int32 calls = 0;
        while (sim.PassStep() != cVX9LandValueSimulator::kStepComplete && calls < 1000000) {
            sim.DoIdle(ms);
            ++calls;
        }
        return calls;
    }
    static std::vector<uint8> Row(const cIVX9SimGrid<uint8>* map, int32 tz) {
        std::vector<uint8> out;
        for (int32 tx = 0; tx < map->GetTractCountX(); ++tx)
            out.push_back(map->GetTractValue(tx, tz));
        return out;
    }
    void Send(cIKWMessageTarget2* target, uint32 type) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(type);
        target->DoMessage(message);
    }
    std::vector<cJNAutoRefCount<cVX9LandValueSimulator>> made;
};

TEST_F(LandValueTest, ThresholdsAndDesirabilityClamps) {
    StartCity(8);
    auto sim = Made();
    ASSERT_TRUE(sim->Init());
    const struct {
        uint8 value;
        int32 type;
    } types[] = {{0, 1}, {49, 1}, {50, 2}, {74, 2}, {75, 3}, {255, 3}};
    for (const auto& c : types) {
        sim->GetTotalLandValueMap()->SetTractValue(0, 0, c.value);
        EXPECT_EQ(sim->GetLandValueType(1, 1), c.type) << int(c.value);
    }
    const struct {
        uint8 value;
        float weight;
        int16 d;
        uint8 expected;
    } adds[] = {{100, 1.0f, 20, 120}, {10, 1.0f, -50, 1}, {10, 1.0f, -10, 1}, {250, 2.0f, 100, 255},
                {100, 0.5f, -3, 98}, {100, 1e30f, 32767, 255}};
    for (const auto& c : adds)
        EXPECT_EQ(sim->AddDesirability(c.value, c.weight, c.d), c.expected) << int(c.value) << " " << c.d;
}

TEST_F(LandValueTest, WaterRaisesTheLandBesideItAndStandsWithoutAnAltitudeCurve) {
    StartCity(32);
    Sea(0, 0, 8, 33); // tracts 0 to 2 of every row are water
    auto sim = Made();
    ASSERT_TRUE(sim->Init());
    RunPass(*sim, 1000);
    // Land base 20; next to water +80, then +60, +40, +20; water keeps 0.
    const std::vector<uint8> expected = {0, 0, 0, 100, 80, 60, 40, 20, 20, 20, 20, 20, 20, 20, 20, 20};
    EXPECT_EQ(Row(sim->GetTotalLandValueMap(), 5), expected);
    // Without the altitude curve the intrinsic map is this pass's land and water values.
    EXPECT_EQ(Row(sim->GetIntrinsicLandValueMap(), 5), expected);
    // No zoned land: the average counts every land tract.
    EXPECT_EQ(sim->GetAverageLandValue(), (100 + 80 + 60 + 40 + 20 * 9) / 13);
    EXPECT_FLOAT_EQ(sim->GetModeAltitude(), 100.0f);
}

TEST_F(LandValueTest, ANegativeAltitudeEffectSaturatesInsteadOfWrapping) {
    StoreExemplar({kExemplarTypeID, kVX9LandValueTuningGroup, kVX9LandValueTuningInstance},
                  "0x47E2C320:{\"Altitude\"}=Float32:4:{0,-40,200,-40}\n", 1);
    StartCity(16);
    auto sim = Made();
    ASSERT_TRUE(sim->Init());
    RunPass(*sim, 1000);
    EXPECT_EQ(sim->GetIntrinsicLandValueMap()->GetTractValue(3, 3), 20);
}

TEST_F(LandValueTest, APassEndsEqualHoweverTheGrantIsSplit) {
    StartCity(32);
    Sea(0, 0, 12, 20);
    for (int32 x = 20; x < 30; ++x)
        terrain->Vertex(terrain->GetVertIndex(x, 25)).altitude = 180.0f;
    terrain->FindMinAndMaxHeights();
    auto whole = Made();
    ASSERT_TRUE(whole->Init());
    const int32 wholeCalls = RunPass(*whole, 1000);
    auto split = Made();
    ASSERT_TRUE(split->Init());
    // The fake clock stands still: a grant of 0 ms stops every timed step at its first check.
    const int32 splitCalls = RunPass(*split, 0);
    EXPECT_GT(splitCalls, wholeCalls);
    EXPECT_EQ(*split->GetTotalLandValueMap()->GetGridData(), *whole->GetTotalLandValueMap()->GetGridData());
    EXPECT_EQ(*split->GetIntrinsicLandValueMap()->GetGridData(), *whole->GetIntrinsicLandValueMap()->GetGridData());
    EXPECT_EQ(split->GetAverageLandValue(), whole->GetAverageLandValue());
    EXPECT_EQ(split->GetModeAltitude(), whole->GetModeAltitude());
}

TEST_F(LandValueTest, ChangesWaitForTheMonthAfterThePassEnds) {
    StartCity(16);
    auto sim = Made();
    ASSERT_TRUE(sim->Init());
    sim->DoIdle(1000);
    Send(sim.get(), kVX9MsgOccupantInserted);
    EXPECT_TRUE(sim->IsDirty());
    Send(sim.get(), kVX9MsgSimulatorMonth); // the running pass goes on
    EXPECT_NE(sim->PassStep(), 0);
    RunPass(*sim, 1000);
    Send(sim.get(), kVX9MsgSimulatorMonth);
    EXPECT_EQ(sim->PassStep(), 0);
    EXPECT_FALSE(sim->IsDirty());
}

// The simulator waits for the city to be founded, but its one-time begin message must not hold the
// date of a city not yet founded meanwhile.
TEST_F(LandValueTest, TheDateMovesBeforeTheCityIsFoundedAndThePassRunsAfter) {
    StartCity(16);
    scheduler->SetCityEstablished(false);
    auto sim = Made();
    ASSERT_TRUE(sim->Init());
    const uint32 start = scheduler->GetSimDateNumber();
    RunDays(3);
    EXPECT_EQ(scheduler->GetSimDateNumber(), start + 3);
    EXPECT_EQ(sim->PassStep(), 0) << "the pass ran before the city was founded";
    scheduler->SetCityEstablished(true);
    RunDays(2);
    EXPECT_EQ(scheduler->GetSimDateNumber(), start + 5);
    EXPECT_NE(sim->PassStep(), 0);
}

TEST_F(LandValueTest, ASavedCityKeepsTheMapsAndOtherVersionsAreRefused) {
    StartCity(16);
    Sea(0, 0, 6, 17);
    auto sim = Made();
    ASSERT_TRUE(sim->Init());
    RunPass(*sim, 1000);

    auto face = SavedAndLoaded<cIVX9LandValueSimulator>(static_cast<cIKWSerializable*>(sim.get()),
                                                        kIVX9LandValueSimulatorIID);
    ASSERT_TRUE(face);
    auto* loaded = static_cast<cVX9LandValueSimulator*>(face.get());
    made.emplace_back(loaded);
    ASSERT_TRUE(loaded->Init());
    EXPECT_EQ(*loaded->GetTotalLandValueMap()->GetGridData(), *sim->GetTotalLandValueMap()->GetGridData());
    EXPECT_EQ(*loaded->GetIntrinsicLandValueMap()->GetGridData(), *sim->GetIntrinsicLandValueMap()->GetGridData());
    EXPECT_EQ(loaded->GetAverageLandValue(), sim->GetAverageLandValue());
    EXPECT_FLOAT_EQ(loaded->AverageAltitude(), sim->AverageAltitude());
    // The loaded city goes on as the saved one would: its pass ended and nothing changed since, so
    // no new pass starts at the month.
    EXPECT_EQ(loaded->PassStep(), cVX9LandValueSimulator::kStepComplete);
    Send(loaded, kVX9MsgSimulatorMonth);
    EXPECT_EQ(loaded->PassStep(), cVX9LandValueSimulator::kStepComplete);

    // Saved with a change waiting: the month after the load starts the pass.
    Send(sim.get(), kVX9MsgOccupantInserted);
    auto dirtyFace = SavedAndLoaded<cIVX9LandValueSimulator>(static_cast<cIKWSerializable*>(sim.get()),
                                                             kIVX9LandValueSimulatorIID);
    ASSERT_TRUE(dirtyFace);
    auto* dirty = static_cast<cVX9LandValueSimulator*>(dirtyFace.get());
    made.emplace_back(dirty);
    ASSERT_TRUE(dirty->Init());
    EXPECT_TRUE(dirty->IsDirty());
    EXPECT_EQ(dirty->PassStep(), cVX9LandValueSimulator::kStepComplete);
    Send(dirty, kVX9MsgSimulatorMonth);
    EXPECT_EQ(dirty->PassStep(), 0);

    // The version is read first and only version 1 is taken; the simulator stays as constructed.
    for (uint8 version : {0, 2, 255}) {
        const std::vector<uint8> other = {version, 0, 0, 0, 0, 0};
        auto refused = Made();
        EXPECT_FALSE(ReadRecord(*refused, other)) << int(version);
        EXPECT_EQ(refused->GetTotalLandValueMap(), nullptr);
        ASSERT_TRUE(refused->Init());
        EXPECT_EQ(refused->GetTotalLandValueMap()->GetTractValue(2, 2), 0);
    }
}

// Maps loaded over other tracts than the city's (a file of another city, or a damaged one) are not
// worked on as they are: the pass copies whole maps into maps sized from the city. They are made
// again for the city, and a pass starts to fill them.
TEST_F(LandValueTest, LoadedMapsOfAnotherCitySizeAreMadeAgainForTheCity) {
    StartCity(16);
    auto sim = Made();
    ASSERT_TRUE(sim->Init());
    RunPass(*sim, 1000);
    auto face = SavedAndLoaded<cIVX9LandValueSimulator>(static_cast<cIKWSerializable*>(sim.get()),
                                                        kIVX9LandValueSimulatorIID);
    ASSERT_TRUE(face);
    auto* loaded = static_cast<cVX9LandValueSimulator*>(face.get());
    made.emplace_back(loaded);
    ASSERT_EQ(loaded->GetTotalLandValueMap()->GetTractCountX(), 8);
    StopScheduler();
    StartCity(32);
    ASSERT_TRUE(loaded->Init());
    for (const cIVX9SimGrid<uint8>* map : {loaded->GetTotalLandValueMap(), loaded->GetIntrinsicLandValueMap()}) {
        EXPECT_EQ(map->GetTractCountX(), 16);
        EXPECT_EQ(map->GetTractCountZ(), 16);
    }
    EXPECT_EQ(loaded->PassStep(), 0);
    RunPass(*loaded, 1000);
    EXPECT_EQ(loaded->GetLandValue(31, 31), sim->GetLandValue(15, 15)) << "the same flat land, valued alike";
}

// A developer whose desirability map adds to the land value; types apply in ascending order.
class Developers final : public cIVX9LandValueSources {
public:
    const cIVX9SimGrid<int16>* GetDesirabilityMap(uint32 type) override { return type == 0x1010 ? map : nullptr; }
    bool GetAreaSlope(const cJNRect&, float& slope) override {
        slope = 0.25f;
        return true;
    }
    cIVX9SimGrid<int16>* map = nullptr;
};

TEST_F(LandValueTest, DeveloperDesirabilityAddsByItsWeight) {
    StoreExemplar({kExemplarTypeID, kVX9LandValueTuningGroup, kVX9LandValueTuningInstance},
                  "0x47E2C330:{\"Types\"}=Uint32:2:{0x1010,0x2020}\n0x47E2C331:{\"Weights\"}=Float32:2:{0.5,9}\n", 2);
    StartCity(16);
    cJNAutoRefCount<cVX9SimGrid<int16>> desirability(new cVX9SimGrid<int16>(0x49b9e605));
    desirability->Init();
    desirability->SetTractSize(1); // finer than the land value tracts: 2 x 2 summed, shifted twice
    desirability->SetTractValues(40);
    Developers developers;
    developers.map = desirability;
    VX9SetLandValueSources(&developers);
    auto sim = Made();
    ASSERT_TRUE(sim->Init());
    RunPass(*sim, 1000);
    EXPECT_EQ(sim->GetTotalLandValueMap()->GetTractValue(4, 4), 20 + 20);
    EXPECT_FLOAT_EQ(sim->GetSlopeMap()->GetTractValue(0, 0), 0.25f);
    desirability->Shutdown();
}

} // namespace
