// The simulators of a fixture city run side by side on its clock: the same seeds and the same
// inputs give the same city, bit for bit, however often it is run.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/flora/vx9_static_flora_data.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/vx9_occupant_interface.h"
#include "sim/flora/vx9_flora_simulator.h"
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

// Every plant's type, place, dates and state, in the manager's order.
std::vector<uint8> PlantBytes(cVX9OccupantManager* occupants) {
    tVX9OccupantList plants;
    occupants->GetOccupantsByOccupantManagerCells(plants, nullptr, nullptr, kVX9OccupantTypeFlora, 1u << 20);
    std::vector<uint8> out;
    for (cIVX9Occupant* plant : plants) {
        cJNMemOStream stream;
        EXPECT_TRUE(static_cast<cVX9FloraOccupant*>(plant)->Write(stream));
        out.insert(out.end(), stream.GetData(), stream.GetData() + stream.GetSize());
    }
    occupants->ReleaseOccupantList(plants);
    return out;
}

class SimulatorsTogether : public simtest::SimCity {
protected:
    static constexpr uint32 kFirstDay = 2451545; // 1 January 2000, every new city's first day

    // What the simulators hold after `days` days of a 32 x 32 city with a sea along one edge and a
    // ridge, a building arriving half way (the land value runs a second pass for it), and flora
    // sown (the sowing forced on in the founded city) and growing by the moisture.
    std::vector<std::vector<uint8>> Run(uint32 days) {
        StartCity(32);
        Sea(0, 0, 6, 33);
        for (int32 z = 4; z < 28; ++z)
            terrain->Vertex(terrain->GetVertIndex(20, z)).altitude = 190.0f;
        terrain->FindMinAndMaxHeights();
        cJNAutoRefCount<cVX9WeatherSimulator> weather(new cVX9WeatherSimulator);
        cJNAutoRefCount<cVX9LandValueSimulator> landValue(new cVX9LandValueSimulator);
        cVX9OccupantManager* occupants = new cVX9OccupantManager;
        occupants->AddRef();
        occupants->SetCitySize(32 * 16.0f, 32 * 16.0f);
        occupants->Init();
        QP::spOccupantManager = occupants;
        cJNAutoRefCount<cVX9FloraSimulator> flora(new cVX9FloraSimulator);
        QP::spFloraSim = flora.get();
        QP::spWeatherSim = weather.get();
        auto* tree = new cVX9StaticFloraData;
        tree->Attach();
        tree->Values().type = 0x4A000001;
        tree->Values().sproutingFactor = 1.0f;
        for (int32 band = 0; band < 16; ++band)
            for (int32 column = 0; column < 16; ++column)
                tree->Values().preferences[band][column] = uint8(std::min(255, 60 + 12 * column + 4 * band));
        EXPECT_TRUE(flora->Types().Add(tree));
        tree->Detach();
        EXPECT_TRUE(weather->Init());
        EXPECT_TRUE(landValue->Init());
        EXPECT_TRUE(flora->Init());
        EXPECT_TRUE(flora->DoFloraCheat("Greenwood propogation"));
        EXPECT_TRUE(flora->DoFloraCheat("Greenwood blast 4 30 60"));
        weather->DoPostCityInit();
        RunDays(days / 2);
        cJNAutoRefCount<cJNMessage2Standard> arrived(new cJNMessage2Standard);
        arrived->SetType(kVX9MsgOccupantInserted);
        server->MessagePost(arrived, false);
        RunDays(days - days / 2);
        std::vector<std::vector<uint8>> held = {
            Record(*weather), Record(*landValue), MapBytes(*landValue->GetTotalLandValueMap()->GetGridData()),
            MapBytes(*landValue->GetIntrinsicLandValueMap()->GetGridData()),
            MapBytes(*landValue->GetSlopeMap()->GetGridData()), Record(*flora), PlantBytes(occupants)};
        EXPECT_EQ(scheduler->GetSimDateNumber(), kFirstDay + days);
        EXPECT_EQ(landValue->PassStep(), cVX9LandValueSimulator::kStepComplete);
        weather->Shutdown();
        landValue->Shutdown();
        flora->Shutdown();
        occupants->Shutdown();
        server->OnTick(0);
        QP::spOccupantManager = nullptr;
        QP::spFloraSim = nullptr;
        QP::spWeatherSim = nullptr;
        occupants->Release();
        StopScheduler();
        return held;
    }
};

TEST_F(SimulatorsTogether, TwentyFourMonthsTwiceGiveBitIdenticalRecords) {
    // Ten days into the third year: the plants' arrivals make the land value due every month, and
    // by then the pass that the new month started has ended.
    const auto first = Run(741);
    const auto second = Run(741);
    EXPECT_EQ(first, second);
    // The land was valued: the sea's edge stands apart from the rest.
    ASSERT_EQ(first.size(), 7u);
    EXPECT_GT(first[6].size(), 0u) << "no flora grew";
    const std::vector<uint8>& total = first[2];
    ASSERT_FALSE(total.empty());
    EXPECT_NE(std::count(total.begin(), total.end(), total.front()), std::ptrdiff_t(total.size()))
        << "a land value map of one value throughout";
}

} // namespace
