// The simulators of a fixture city run side by side on its clock: the same seeds and the same
// inputs give the same city, bit for bit, however often it is run.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "occupants/vx9_occupant_interface.h"
#include "sim/land_value/vx9_land_value_simulator.h"
#include "sim/sim_city.h"
#include "sim/weather/vx9_weather_simulator.h"

using simtest::Record;

namespace {

// A map's bytes, row by row.
template <typename T> std::vector<uint8> MapBytes(const std::vector<std::vector<T>>& rows) {
    std::vector<uint8> out;
    for (const auto& row : rows)
        out.insert(out.end(), reinterpret_cast<const uint8*>(row.data()),
                   reinterpret_cast<const uint8*>(row.data() + row.size()));
    return out;
}

class SimulatorsTogether : public simtest::SimCity {
protected:
    static constexpr uint32 kFirstDay = 2451545; // 1 January 2000, every new city's first day

    // What the simulators hold after `days` days of a 32 x 32 city with a sea along one edge and a
    // ridge, a building arriving half way (the land value runs a second pass for it).
    std::vector<std::vector<uint8>> Run(uint32 days) {
        StartCity(32);
        Sea(0, 0, 6, 33);
        for (int32 z = 4; z < 28; ++z)
            terrain->Vertex(terrain->GetVertIndex(20, z)).altitude = 190.0f;
        terrain->FindMinAndMaxHeights();
        cJNAutoRefCount<cVX9WeatherSimulator> weather(new cVX9WeatherSimulator);
        cJNAutoRefCount<cVX9LandValueSimulator> landValue(new cVX9LandValueSimulator);
        EXPECT_TRUE(weather->Init());
        EXPECT_TRUE(landValue->Init());
        weather->DoPostCityInit();
        RunDays(days / 2);
        cJNAutoRefCount<cJNMessage2Standard> arrived(new cJNMessage2Standard);
        arrived->SetType(kVX9MsgOccupantInserted);
        server->MessagePost(arrived, false);
        RunDays(days - days / 2);
        std::vector<std::vector<uint8>> held = {
            Record(*weather), Record(*landValue), MapBytes(*landValue->GetTotalLandValueMap()->GetGridData()),
            MapBytes(*landValue->GetIntrinsicLandValueMap()->GetGridData()),
            MapBytes(*landValue->GetSlopeMap()->GetGridData())};
        EXPECT_EQ(scheduler->GetSimDateNumber(), kFirstDay + days);
        EXPECT_EQ(landValue->PassStep(), cVX9LandValueSimulator::kStepComplete);
        weather->Shutdown();
        landValue->Shutdown();
        StopScheduler();
        return held;
    }
};

TEST_F(SimulatorsTogether, TwentyFourMonthsTwiceGiveBitIdenticalRecords) {
    const auto first = Run(731);
    const auto second = Run(731);
    EXPECT_EQ(first, second);
    // The land was valued: the sea's edge stands apart from the rest.
    ASSERT_EQ(first.size(), 5u);
    const std::vector<uint8>& total = first[2];
    ASSERT_FALSE(total.empty());
    EXPECT_NE(std::count(total.begin(), total.end(), total.front()), std::ptrdiff_t(total.size()))
        << "a land value map of one value throughout";
}

} // namespace
